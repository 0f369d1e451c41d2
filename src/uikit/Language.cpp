/*
 * Makes Spanish (Spain) the default locale, then loads Qt's qtbase Spanish catalogue from Qt's
 * translations directory and installs it; the application object owns the translator.
 */
#include "uikit/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace mercalo::uikit {

bool speakSpanish(QCoreApplication &app)
{
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    QLocale::setDefault(spanish);
    auto *translator = new QTranslator(&app);
    if (!translator->load(spanish, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The locale stays Spanish even when the catalogue fails to load.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace mercalo::uikit
