#include "frontend/qt/translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

QStringList TranslationFolders() {
    const QString app = QCoreApplication::applicationDirPath();
    QStringList folders{app, QDir::cleanPath(app + "/../share/vexlora/translations")};
#ifdef VL_TRANSLATIONS_DIR
    folders << QStringLiteral(VL_TRANSLATIONS_DIR);
#endif
    folders.removeDuplicates();
    return folders;
}

bool InstallUiTranslation(UiLanguage language) {
    if (language == UiLanguage::Japanese) {
        // Qt's own texts (its file dialogs, the standard buttons of its message boxes) in Japanese
        // too, where the system has Qt's translations; English without them.
        static QTranslator qtTexts;
        if (qtTexts.load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qtTexts);
        return true;
    }
    // Lives as long as the application.
    static QTranslator translator;
    for (const QString& folder : TranslationFolders()) {
        if (translator.load("vexlora_en", folder)) {
            QCoreApplication::installTranslator(&translator);
            return true;
        }
    }
    std::fprintf(stderr, "vexlora: the English translation vexlora_en.qm was not found in %s\n",
                 TranslationFolders().join(", ").toLocal8Bit().constData());
    return false;
}
