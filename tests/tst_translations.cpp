#include "app/Translations.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// One message of a .ts file: its translation, or for a counted text its forms, and the type of
// the translation ("unfinished", "vanished", ...; empty when finished).
struct Message
{
    bool numerus = false;
    // Filled from numerusform elements only; the wording of a plain translation is not kept, so an
    // uncounted message has an empty list.
    QStringList forms;
    QString type;
};

// context -> source text -> message, or an empty map when the file cannot be read.
using Messages = QMap<QString, QMap<QString, Message>>;

// Reads in one pass. The context and source variables keep the last value seen, so a message is
// filed correctly only because the context's name comes before its messages and the source before
// the message's end tag.
Messages readTs(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Messages messages;
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    Message message;
    // atEnd() is also true after a parse error, so malformed XML ends the loop; the check after it
    // tells the two cases apart.
    while (!xml.atEnd()) {
        xml.readNext();
        // readElementText() reads on to the matching end tag, so of the elements handled here only
        // message and translation still deliver their end tags to the loop.
        if (xml.isStartElement()) {
            if (xml.name() == u"name")
                context = xml.readElementText();
            else if (xml.name() == u"message")
                message = {xml.attributes().value(QLatin1String("numerus")) == u"yes", {}, {}};
            else if (xml.name() == u"source")
                source = xml.readElementText();
            else if (xml.name() == u"translation")
                message.type = xml.attributes().value(QLatin1String("type")).toString();
            else if (xml.name() == u"numerusform")
                message.forms << xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == u"message") {
            // Stored at the end tag, when type and forms are complete. insert() replaces an equal
            // key, so of two messages with the same context and source the later one stays.
            messages[context].insert(source, message);
        }
    }
    // An error drops what was already gathered, so a file cut short cannot pass for a smaller
    // complete one.
    return xml.hasError() ? Messages() : messages;
}

// The counted texts of a file, as "context: source".
QStringList countedTexts(const Messages &messages)
{
    QStringList texts;
    // QMap iterates in key order, so lists from two files are equal when they hold the same
    // counted texts, however the files order them.
    for (auto context = messages.cbegin(); context != messages.cend(); ++context) {
        for (auto it = context->cbegin(); it != context->cend(); ++it) {
            if (it->numerus)
                texts << context.key() + QStringLiteral(": ") + it.key();
        }
    }
    return texts;
}

// The default of -1 is for texts without a count. With a count, Qt fills in %n even when it finds
// no translation: a missing entry reads "3 game(s) differ", and the "(s)" gives it away.
QString translate(const char *context, const char *text, int n = -1)
{
    return QCoreApplication::translate(context, text, nullptr, n);
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    // The English file, which the test main installs as the program does, gives each counted text
    // its singular for 1 and its plural otherwise, 0 included.
    void englishPlurals_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        const struct
        {
            const char *context;
            const char *text;
            const char *one;
            const char *many; // "#" stands for the number
        } texts[] = {
            {"StatusLine", "%n game(s) with pending changes. Steam must close briefly to apply.",
             "1 game with pending changes. Steam must close briefly to apply.",
             "# games with pending changes. Steam must close briefly to apply."},
            {"GameListPane", "Copy the settings of %1 to %n other managed game(s)?",
             "Copy the settings of %1 to 1 other managed game?",
             "Copy the settings of %1 to # other managed games?"},
            {"ApplyFlow", "Changes applied to %1 of %n game(s).", "Changes applied to %1 of 1 game.",
             "Changes applied to %1 of # games."},
            {"ApplyFlow", "The launch options of %n game(s) change to those in the backup.",
             "The launch options of 1 game change to those in the backup.",
             "The launch options of # games change to those in the backup."},
            {"GameListPane",
             "No installed games were found in %n Steam libraries.\n\nInstall a game in Steam, then press "
             "Refresh.",
             "No installed games were found in 1 Steam library.\n\nInstall a game in Steam, then press "
             "Refresh.",
             "No installed games were found in # Steam libraries.\n\nInstall a game in Steam, then press "
             "Refresh."},
            {"BackupsDialog", "%n game(s) differ", "1 game differs", "# games differ"},
            {"BackupsDialog",
             "The launch options of %n game(s) differ from the current file. Restore puts back those of the "
             "games checked below and leaves everything else in Steam's file as it is.",
             "The launch options of 1 game differ from the current file. Restore puts back those of the "
             "games "
             "checked below and leaves everything else in Steam's file as it is.",
             "The launch options of # games differ from the current file. Restore puts back those of the "
             "games "
             "checked below and leaves everything else in Steam's file as it is."},
            {"ApplyFlow", "Restore the launch options of %n game(s) from the backup of %1?",
             "Restore the launch options of 1 game from the backup of %1?",
             "Restore the launch options of # games from the backup of %1?"},
            {"BackupsDialog", "Remove the %n selected backup(s)? They cannot be brought back.",
             "Remove the 1 selected backup? It cannot be brought back.",
             "Remove the # selected backups? They cannot be brought back."},
        };
        for (const auto &text : texts) {
            for (const int n : {0, 1, 2}) {
                const QString expected = n == 1
                                             ? QString::fromUtf8(text.one)
                                             : QString::fromUtf8(text.many).replace(u'#', QString::number(n));
                QTest::addRow("%.40s… %d", text.text, n) << text.context << text.text << n << expected;
            }
        }
    }

    void englishPlurals()
    {
        QFETCH(QString, context);
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, expected);
        // The temporary byte arrays live until the whole comparison has been evaluated, so the
        // pointers stay valid during the call.
        QCOMPARE(translate(context.toUtf8().constData(), text.toUtf8().constData(), n), expected);
    }

    // The file for the first of the locale's languages that has one goes over the English file;
    // what it lacks still reads in English, plurals included. A later call replaces the files.
    void localeChoosesTheFile_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::addRow("German") << QStringLiteral("de_DE") << QStringLiteral("de");
        // The directory has no file for de_AT, so the plain language has to be tried as well.
        QTest::addRow("German, by language only") << QStringLiteral("de_AT") << QStringLiteral("de");
        QTest::addRow("English") << QStringLiteral("en_US") << QStringLiteral("en");
        QTest::addRow("no file for French") << QStringLiteral("fr_FR") << QStringLiteral("en");
        QTest::addRow("C") << QStringLiteral("C") << QStringLiteral("en");
    }

    void localeChoosesTheFile()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QStringLiteral(":/i18n/tarviksurge_en.qm"), dir.filePath("tarviksurge_en.qm")));
        QVERIFY(QFile::copy(QStringLiteral(TARVIK_TEST_TRANSLATIONS "/tarviksurge_de.qm"),
                            dir.filePath("tarviksurge_de.qm")));
        const auto restore =
            qScopeGuard([] { installTranslations(QLocale(QLocale::English, QLocale::UnitedStates)); });

        QCOMPARE(installTranslations(QLocale(locale), dir.path()), language);
        const bool german = language == "de";
        QCOMPARE(translate("StatusLine", "No pending changes."),
                 german ? "Keine ausstehenden Änderungen." : "No pending changes.");
        QCOMPARE(translate("BackupsDialog", "%n game(s) differ", 1),
                 german ? "1 Spiel weicht ab" : "1 game differs");
        QCOMPARE(translate("BackupsDialog", "%n game(s) differ", 3),
                 german ? "3 Spiele weichen ab" : "3 games differ");
        QCOMPARE(
            translate("StatusLine", "%n game(s) with pending changes. Steam must close briefly to apply.", 1),
            "1 game with pending changes. Steam must close briefly to apply.");

        // Back to the built-in files: nothing of the German file is left.
        installTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(translate("StatusLine", "No pending changes."), "No pending changes.");
        QCOMPARE(translate("BackupsDialog", "%n game(s) differ", 3), "3 games differ");
    }

    // lupdate finds every text without a warning, and the English file gives each counted text of
    // the template, and nothing else, a finished singular and plural.
    void template_()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath("tarviksurge.ts");
        QProcess cmake;
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        cmake.start(QStringLiteral(TARVIK_CMAKE),
                    {QStringLiteral("-DLUPDATE=" TARVIK_LUPDATE),
                     QStringLiteral("-DSOURCE_DIR=" TARVIK_SOURCE_DIR), "-DOUTPUT=" + output,
                     QStringLiteral("-P"),
                     QStringLiteral(TARVIK_SOURCE_DIR "/cmake/TranslationTemplate.cmake")});
        QVERIFY(cmake.waitForFinished(60000));
        const QByteArray messages = cmake.readAll();
        QVERIFY2(cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0, messages.constData());

        const Messages found = readTs(output);
        // Texts of each kind of place: window and dialogs with their own context, free functions
        // with a fixed one, texts joined from several string literals.
        const QList<std::pair<QString, QString>> expected = {
            {"StatusLine", "&Apply"},
            {"GameListPane", "Use these settings for &all managed games"},
            {"GameListPane",
             "Steam was not found.\n\nTarvikSurge looked for it in:\n%1\n\nInstall Steam from "
             "your distribution's packages, start it and log in once, then press Refresh."},
            {"AdvancedDialog", "Advanced settings"},
            {"BackupsDialog", "(none)"},
            {"CopyBudget", "Frames copied between GPUs: about %1 of %2 GB/s (%3 %)"},
            {"PcieLink", "link unknown"},
            {"LocalConfigWriter", "cannot determine indentation for %1"},
            {"LocalConfigBackups", "not valid UTF-8"},
        };
        for (const auto &[context, text] : expected)
            QVERIFY2(found.value(context).contains(text), qPrintable(context + ": " + text));

        const Messages english = readTs(QStringLiteral(TARVIK_SOURCE_DIR "/translations/tarviksurge_en.ts"));
        QVERIFY(!english.isEmpty());
        QCOMPARE(countedTexts(english), countedTexts(found));
        for (auto context = english.cbegin(); context != english.cend(); ++context) {
            for (auto it = context->cbegin(); it != context->cend(); ++it) {
                const QString where = context.key() + ": " + it.key();
                QVERIFY2(it->numerus, qPrintable(where));
                QVERIFY2(it->type.isEmpty(), qPrintable(where + " is " + it->type));
                QCOMPARE(it->forms.size(), 2);
                for (const QString &form : it->forms) {
                    QVERIFY2(form.contains(QLatin1String("%n")) && !form.contains(QLatin1String("(s)")),
                             qPrintable(where + " -> " + form));
                }
            }
        }
    }
};

TARVIK_TEST_MAIN(TestTranslations)
#include "tst_translations.moc"
