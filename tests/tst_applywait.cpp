#include "app/MainWindow.h"
#include "support/SteamClientFixture.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

// A Steam that ignores the shutdown request: Apply waits its full 90 seconds, then gives up
// without a backup or a write.
class TestApplyWait : public QObject
{
    Q_OBJECT

private slots:
    void steamDoesNotExit()
    {
        QTemporaryDir fixtures;
        writeFakeXrandr(fixtures.path() + "/bin", "60.00");
        ScopedPath path(fixtures.path() + "/bin");
        const HostPaths host{writeDrmTree(fixtures.path() + "/sys", twoGpus()),
                             {writePciIds(fixtures.path())}};
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        const QByteArray before = readFileBytes(config);
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Ignore);
        QVERIFY(steam.start());

        MainWindow window(host);
        auto *list = window.findChild<QListWidget *>("gameList");
        list->item(0)->setCheckState(Qt::Checked);
        QList<SeenBox> seen;
        answerBoxes({QMessageBox::Yes, QMessageBox::Ok}, &seen);
        QElapsedTimer clock;
        clock.start();
        window.findChild<QPushButton *>("applyButton")->click();
        const qint64 waited = clock.elapsed();

        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1].text, QStringLiteral("Steam did not exit; nothing was changed."));
        QCOMPARE(seen[1].icon, QMessageBox::Warning);
        QVERIFY2(waited >= 89000, qPrintable(QString::number(waited)));
        QCOMPARE(steam.calls(), QStringList{"-shutdown"});
        QVERIFY(steam.running());
        QCOMPARE(readFileBytes(config), before);
        QCOMPARE(QDir(QFileInfo(config).absolutePath()).entryList(QDir::Files),
                 QStringList{"localconfig.vdf"});
        QCOMPARE(QSettings("TarvikSurge", "TarvikSurge").allKeys(), QStringList());
    }
};

TARVIK_TEST_MAIN(TestApplyWait)
#include "tst_applywait.moc"
