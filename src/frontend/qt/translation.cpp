#include "frontend/qt/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

bool InstallUiTranslation(UiLanguage language) {
    if (language == UiLanguage::Japanese) {
        // Qt's own texts (its file dialogs, the standard buttons of its message boxes) in Japanese
        // too, where the system has Qt's translations; English without them.
        static QTranslator qtTexts;
        if (qtTexts.load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qtTexts);
        return true;
    }
    // Lives as long as the application. From the program's own resources: no file beside the
    // program or in the data folder is read, so none can be missing or damaged.
    static QTranslator translator;
    if (translator.load(QStringLiteral(":/i18n/vexlora_en.qm"))) {
        QCoreApplication::installTranslator(&translator);
        return true;
    }
    std::fprintf(stderr, "vexlora: this program was built without its English translation\n");
    return false;
}
