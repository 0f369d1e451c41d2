#pragma once
// A test program whose cases run twice: on SQLite, then on PostgreSQL (a server of its own, see
// PgServer.h). The shops the cases make (TestShop) follow the round; a case that differs by
// engine asks its shop (isPostgres()).
#include "support/TestShop.h"

#include <QCoreApplication>
#include <QtTest>

namespace mercalo::test {

template <typename TestClass>
int runOnBothEngines(int argc, char **argv)
{
    TestClass tc;
    int failures = 0;
    for (Engine engine : {Engine::Sqlite, Engine::Postgres}) {
        setCurrentEngine(engine);
        qInfo("==== %s", engine == Engine::Sqlite ? "SQLite" : "PostgreSQL");
        failures += QTest::qExec(&tc, argc, argv);
    }
    setCurrentEngine(Engine::Sqlite);
    return failures;
}

} // namespace mercalo::test

#define MERCALO_TEST_MAIN_BOTH_ENGINES(TestClass)                                                                      \
    int main(int argc, char *argv[])                                                                                    \
    {                                                                                                                   \
        QCoreApplication app(argc, argv);                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                      \
        return mercalo::test::runOnBothEngines<TestClass>(argc, argv);                                                  \
    }

// The same for a test program with windows or printing (the test file includes <QApplication>).
#define MERCALO_TEST_GUI_MAIN_BOTH_ENGINES(TestClass)                                                                  \
    int main(int argc, char *argv[])                                                                                    \
    {                                                                                                                   \
        QApplication app(argc, argv);                                                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                      \
        return mercalo::test::runOnBothEngines<TestClass>(argc, argv);                                                  \
    }
