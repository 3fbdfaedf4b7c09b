#include "steam/LocalConfigWriter.h"
#include "support/TestSupport.h"
#include "support/VdfFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

// Writes generated files through writeLaunchOptions and lets python3-vdf compare each file before
// and after the edit (tests/localconfig_agreement.py).
class TestLocalConfigAgreement : public QObject
{
    Q_OBJECT

private slots:
    void independentParserAgrees()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QJsonArray cases;
        for (quint32 seed = 1; seed <= 1500; ++seed) {
            const VdfEditCase c = randomVdfEditCase(seed);
            const QString before = QStringLiteral("case-%1.before.vdf").arg(seed);
            const QString after = QStringLiteral("case-%1.vdf").arg(seed);
            QVERIFY(writeTree(dir.path(), {{before, c.text}, {after, c.text}}));
            if (!writeLaunchOptions(dir.filePath(after), c.appId, c.launchOptions, false))
                continue;
            cases.append(QJsonObject{
                {"before", before}, {"after", after}, {"appid", c.appId}, {"value", c.launchOptions}});
        }
        QVERIFY(!cases.isEmpty());
        QFile list(dir.filePath(QStringLiteral("cases.json")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(QJsonDocument(cases).toJson());
        list.close();

        QProcess python;
        python.setProcessChannelMode(QProcess::MergedChannels);
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(TARVIK_SOURCE_DIR "/tests/localconfig_agreement.py"), dir.path()});
        QVERIFY2(python.waitForFinished(240000), "python3 did not finish");
        const QByteArray output = python.readAll();
        qInfo("%s", output.trimmed().constData());
        QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0, output.constData());
    }
};

TARVIK_TEST_MAIN(TestLocalConfigAgreement)
#include "localconfig_agreement.moc"
