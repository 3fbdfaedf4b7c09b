#include "app/Translations.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

namespace {

// The object name of the translators installed here, so that the next call finds them.
const QString translatorName = QStringLiteral("tarviksurge-translation");

} // namespace

QString installTranslations(const QLocale &locale, const QString &directory)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return {};
    const auto previous = app->findChildren<QTranslator *>(translatorName, Qt::FindDirectChildrenOnly);
    for (QTranslator *translator : previous) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }

    // Owned by the application once installed; the translator installed last is asked first.
    const auto install = [app](std::unique_ptr<QTranslator> translator) {
        translator->setObjectName(translatorName);
        translator->setParent(app);
        QCoreApplication::installTranslator(translator.release());
    };
    QString englishFile;
    if (auto english = std::make_unique<QTranslator>();
        english->load(QStringLiteral("tarviksurge_en"), directory)) {
        englishFile = english->filePath();
        install(std::move(english));
    }
    // QTranslator tries each of the locale's languages in turn, then each without its country:
    // "de-AT" finds tarviksurge_de.qm. An English locale finds the English file again.
    auto local = std::make_unique<QTranslator>();
    if (!local->load(locale, QStringLiteral("tarviksurge"), QStringLiteral("_"), directory) ||
        local->filePath() == englishFile)
        return QStringLiteral("en");
    const QString language = local->language();
    install(std::move(local));
    return language;
}
