#pragma once
// The locale a test process was started in, as the C library applies it: a test that is meant
// to run under a Spanish or German locale must fail, not pass quietly under C, on a machine
// where that locale was never generated.
#include <QByteArray>
#include <QString>

#include <clocale>

namespace mercalo::testing {

// The locale name that decides LC_NUMERIC for this process, from the environment.
inline QByteArray numericLocaleAsked()
{
    for (const char *var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QByteArray v = qgetenv(var);
        if (!v.isEmpty()) return v;
    }
    return "C";
}

// Empty when the C library really uses the asked locale's decimal separator; otherwise why not.
// QCoreApplication has already called setlocale(LC_ALL, "") by the time a test slot runs.
inline QString numericLocaleProblem()
{
    const QByteArray asked = numericLocaleAsked();
    const bool commaLocale = asked.startsWith("es_") || asked.startsWith("de_") || asked.startsWith("fr_");
    const char expected = commaLocale ? ',' : '.';
    const char actual = std::localeconv()->decimal_point[0];
    if (actual == expected) return {};
    return QStringLiteral("locale %1 asked, but the C library's decimal point is '%2': generate it (scripts/install-deps)")
        .arg(QString::fromLatin1(asked), QChar::fromLatin1(actual));
}

} // namespace mercalo::testing
