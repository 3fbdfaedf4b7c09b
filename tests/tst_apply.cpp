#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "probe/GpuProbe.h"
#include "support/SteamClientFixture.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

const QString userOptions = QStringLiteral("WINEDLLOVERRIDES=\\\"dinput8=n,b\\\" %command%");
const QString closeQuestion =
    QStringLiteral("Steam stores launch options in a file it rewrites on exit, so it must be closed to apply "
                   "changes.\n\nClose Steam now? (It will be restarted afterwards.)");
const QString restartQuestion = QStringLiteral("Changes applied. Restart Steam now?");

QListWidgetItem *itemFor(MainWindow &window, const QString &appId)
{
    auto *list = window.findChild<QListWidget *>("gameList");
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toString() == appId)
            return list->item(i);
    }
    return nullptr;
}

void check(MainWindow &window, const QString &appId, bool on)
{
    itemFor(window, appId)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QString status(MainWindow &window)
{
    return window.findChild<QLabel *>("statusLabel")->text();
}

void clickApply(MainWindow &window)
{
    window.findChild<QPushButton *>("applyButton")->click();
}

QStringList backups(const QString &config)
{
    const QFileInfo info(config);
    return QDir(info.absolutePath()).entryList({info.fileName() + ".bak-tarvik-*"}, QDir::Files);
}

QStringList settingsKeys()
{
    QSettings settings("TarvikSurge", "TarvikSurge");
    return settings.allKeys();
}

// The LaunchOptions value of one app as Debian's python3-vdf reads the file (escapes undone).
QString vdfValue(const QString &path, const QString &appId)
{
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c",
                  "import sys, vdf\n"
                  "d = vdf.load(open(sys.argv[1], encoding='utf-8'))\n"
                  "apps = d['UserLocalConfigStore']['Software']['Valve']['Steam']['apps']\n"
                  "sys.stdout.write(apps[sys.argv[2]].get('LaunchOptions', '<none>'))\n",
                  path, appId});
    if (!python.waitForFinished(20000) || python.exitCode() != 0)
        return QStringLiteral("<python failed: %1>").arg(QString::fromUtf8(python.readAllStandardError()));
    return QString::fromUtf8(python.readAllStandardOutput());
}

} // namespace

class TestApply : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    HostPaths host;
    QList<GpuInfo> probed;

    QString built(const GameConfig &config)
    {
        return LaunchOptionsCodec::build(config, probed[0], probed[1], QString(), QString(), 144);
    }

private slots:
    void initTestCase()
    {
        writeFakeXrandr(fixtures.path() + "/bin", "144.00");
        qputenv("PATH", QFile::encodeName(fixtures.path()) + "/bin:" + qgetenv("PATH"));
        host = {writeDrmTree(fixtures.path() + "/sys", twoGpus()), {writePciIds(fixtures.path())}};
        probed = probeGpus(host.drmDir, host.pciIdsFiles);
        QCOMPARE(probed.size(), 2);
    }

    void init() { resetHome(); }
    void cleanup() { QCOMPARE(visibleTopLevelWidgets(), QWidgetList()); }

    void withoutLocalConfig()
    {
        QFile::remove(writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}}));
        MainWindow window(host);
        check(window, "10", true);
        QList<SeenBox> seen;
        answerNextBox(QMessageBox::Ok, &seen);
        clickApply(window);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("TarvikSurge"));
        QCOMPARE(seen[0].text, QStringLiteral("Could not find Steam's localconfig.vdf."));
        QCOMPARE(seen[0].icon, QMessageBox::Warning);
        QCOMPARE(seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(settingsKeys(), QStringList());
    }

    void nothingPendingDoesNothing()
    {
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", userOptions}});
        const QByteArray before = readFileBytes(config);
        MainWindow window(host);
        QList<SeenBox> seen;
        answerNextBox(QMessageBox::Ok, &seen);
        window.findChild<QPushButton *>("applyButton")->setEnabled(true);
        clickApply(window);
        QTest::qWait(100);
        QCOMPARE(seen.size(), 0);
        QCOMPARE(readFileBytes(config), before);
        QCOMPARE(backups(config), QStringList());
        QCOMPARE(settingsKeys(), QStringList());
        stopAnsweringBoxes();
    }

    void steamNotRunning()
    {
        const QString config =
            writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}, {"20", "Beta", userOptions}});
        const QByteArray before = readFileBytes(config);
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit); // installed, not started
        MainWindow window(host);
        check(window, "10", true);
        check(window, "20", true);
        QCOMPARE(status(window), "2 game(s) with pending changes. Steam must close briefly to apply.");
        QList<SeenBox> seen;
        answerNextBox(QMessageBox::No, &seen);
        clickApply(window);

        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].text, restartQuestion);
        QCOMPARE(seen[0].icon, QMessageBox::Question);
        QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(steam.calls(), QStringList());

        const QStringList copies = backups(config);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readFileBytes(QFileInfo(config).absolutePath() + "/" + copies[0]), before);
        QCOMPARE(vdfValue(config, "10"), built(GameConfig()));
        QCOMPARE(vdfValue(config, "20"), built(GameConfig()));
        QCOMPARE(status(window), "No pending changes.");

        QSettings settings("TarvikSurge", "TarvikSurge");
        QCOMPARE(settings.value("original/20").toString(), userOptions);
        QVERIFY(!settings.contains("original/10")); // it had no options of its own
        for (const QString id : {"10", "20"}) {
            settings.beginGroup("config/" + id);
            QCOMPARE(settings.childKeys().size(), 13);
            QCOMPARE(settings.value("framegen"), QVariant(true));
            QCOMPARE(settings.value("renderW"), QVariant(1280));
            settings.endGroup();
        }
    }

    void steamRunning_data()
    {
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("restart");
        QTest::newRow("closed and restarted") << true << true;
        QTest::newRow("closed, not restarted") << true << false;
        QTest::newRow("user keeps Steam open") << false << false;
    }

    void steamRunning()
    {
        QFETCH(bool, close);
        QFETCH(bool, restart);
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", userOptions}});
        const QByteArray before = readFileBytes(config);
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit, 1000);
        QVERIFY(steam.start());
        MainWindow window(host);
        check(window, "10", true);

        QString progressLabel;
        bool progressWindowModal = false;
        auto *watch = new QTimer(&window);
        connect(watch, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->isVisible()) {
                    progressLabel = p->labelText();
                    progressWindowModal = p->windowModality() == Qt::WindowModal;
                }
            }
        });
        watch->start(50);

        QList<SeenBox> seen;
        if (close)
            answerBoxes({QMessageBox::Yes, restart ? QMessageBox::Yes : QMessageBox::No}, &seen);
        else
            answerNextBox(QMessageBox::No, &seen);
        clickApply(window);
        watch->stop();

        QVERIFY(seen.size() >= 1);
        QCOMPARE(seen[0].text, closeQuestion);
        QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        if (!close) {
            QCOMPARE(seen.size(), 1);
            QCOMPARE(readFileBytes(config), before);
            QCOMPARE(backups(config), QStringList());
            QCOMPARE(settingsKeys(), QStringList());
            QCOMPARE(steam.calls(), QStringList());
            QVERIFY(steam.running());
            return;
        }
        QCOMPARE(progressLabel, QStringLiteral("Waiting for Steam to close\u2026"));
        QVERIFY(progressWindowModal);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1].text, restartQuestion);
        QCOMPARE(vdfValue(config, "10"), built(GameConfig()));
        QCOMPARE(backups(config).size(), 1);
        const QStringList expectedCalls = restart ? QStringList{"-shutdown", ""} : QStringList{"-shutdown"};
        QTRY_COMPARE(steam.calls(), expectedCalls);
    }

    void backupImpossible()
    {
        // A directory where the file should be: it is found, but cannot be copied (even by root).
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        QFile::remove(config);
        QDir().mkpath(config);
        MainWindow window(host);
        check(window, "10", true);
        QList<SeenBox> seen;
        answerNextBox(QMessageBox::Ok, &seen);
        clickApply(window);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].text,
                 QStringLiteral("Could not write a backup of Steam's config; nothing was changed."));
        QCOMPARE(seen[0].icon, QMessageBox::Warning);
        QCOMPARE(settingsKeys(), QStringList());
        QCOMPARE(status(window), "1 game(s) with pending changes. Steam must close briefly to apply.");
    }

    void oneWriteFails()
    {
        QString text = localConfigText({{"10", "Alpha", std::nullopt}});
        // App 20's block has no key at all, so the writer cannot tell how to indent a new entry.
        text.replace("\t\t\t\t\t\"10\"\n", "\t\t\t\t\t\"20\"\n\t\t\t\t\t{\n\t\t\t\t\t}\n\t\t\t\t\t\"10\"\n");
        const QString config =
            writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}, {"20", "Beta", std::nullopt}});
        QVERIFY(writeTree(QFileInfo(config).absolutePath(), {{QFileInfo(config).fileName(), text}}));
        MainWindow window(host);
        check(window, "10", true);
        check(window, "20", true);
        QList<SeenBox> seen;
        answerBoxes({QMessageBox::Ok, QMessageBox::No}, &seen);
        clickApply(window);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].text,
                 QStringLiteral("Some changes failed:\n20: cannot determine indentation for 20"));
        QCOMPARE(seen[0].icon, QMessageBox::Warning);
        QCOMPARE(seen[1].text, restartQuestion);
        QCOMPARE(vdfValue(config, "10"), built(GameConfig()));
        QSettings settings("TarvikSurge", "TarvikSurge");
        QVERIFY(settings.contains("config/10/framegen"));
        QVERIFY(settings.contains("config/20/framegen"));
        QCOMPARE(status(window), "1 game(s) with pending changes. Steam must close briefly to apply.");
    }

    // One user's whole story: their own options go in, the tool's line replaces them, comes back
    // checked after a restart, and unchecking puts Steam's file back byte for byte.
    void userStory()
    {
        const QString config = writeSteamFixture(
            testHome(), {{"440", "Team Fortress 2", userOptions}, {"570", "Dota 2", std::nullopt}});
        const QByteArray original = readFileBytes(config);
        {
            MainWindow window(host);
            check(window, "440", true);
            answerNextBox(QMessageBox::No);
            clickApply(window);
            QCOMPARE(vdfValue(config, "440"), built(GameConfig()));
            QCOMPARE(vdfValue(config, "570"), QStringLiteral("<none>"));
        }
        {
            MainWindow window(host);
            QListWidgetItem *item = itemFor(window, "440");
            QCOMPARE(item->checkState(), Qt::Checked);
            QCOMPARE(status(window), "No pending changes.");
            check(window, "440", false);
            QCOMPARE(window.findChild<QLabel *>("noteLabel")->text(), userOptions);
            answerNextBox(QMessageBox::No);
            clickApply(window);
            QCOMPARE(status(window), "No pending changes.");
        }
        QCOMPARE(readFileBytes(config), original);
        QCOMPARE(vdfValue(config, "440"), QStringLiteral("WINEDLLOVERRIDES=\"dinput8=n,b\" %command%"));
        QCOMPARE(backups(config).size(), 2);
    }
};

TARVIK_TEST_MAIN(TestApply)
#include "tst_apply.moc"
