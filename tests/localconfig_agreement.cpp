#include "steam/LocalConfigWriter.h"
#include "support/TestSupport.h"
#include "support/VdfFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Lets python3-vdf compare each file before and after its edit (tests/localconfig_agreement.py).
void checkWithPython(const QTemporaryDir &dir, const QJsonArray &cases)
{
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

// Applies the changes one after the other, each through editLaunchOptions, writes every accepted
// step as a pair of files and lists it; returns the last text, or nothing when a file could not be
// written.
std::optional<QString> writeSteps(const QTemporaryDir &dir, const QString &name, const QString &text,
                                  const QList<LaunchOptionsChange> &changes, QJsonArray *cases)
{
    QString current = text;
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const std::optional<QString> edited =
            editLaunchOptions(current, changes[i].appId, changes[i].launchOptions);
        if (!edited)
            continue;
        const QString before = QStringLiteral("%1-%2.before.vdf").arg(name).arg(i);
        const QString after = QStringLiteral("%1-%2.vdf").arg(name).arg(i);
        if (!writeTree(dir.path(), {{before, current}, {after, *edited}}))
            return std::nullopt;
        cases->append(QJsonObject{{"before", before},
                                  {"after", after},
                                  {"appid", changes[i].appId},
                                  {"value", changes[i].launchOptions}});
        current = *edited;
    }
    return current;
}

} // namespace

class TestLocalConfigAgreement : public QObject
{
    Q_OBJECT

private slots:
    // Generated files written through writeLaunchOptions.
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
        checkWithPython(dir, cases);
    }

    // Every step of edits of a file shaped like a real one: "Apps" and mixed-case keys on Steam's
    // path, keys of launch options in several letter cases, a larger "apps" decoy in the root.
    void independentParserAgreesOnARealShapedFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QJsonArray cases;
        QList<LaunchOptionsChange> changes;
        for (const auto &[appId, options] : realShapedLaunchOptions()) {
            changes.append({appId, QStringLiteral("TARVIKSURGE=1 tarviksurge-gamescope -- %command%")});
            changes.append({appId, options.isNull() ? QStringLiteral("-novid") : options});
        }
        changes.append({QStringLiteral("440"), QString()});
        const std::optional<QString> last =
            writeSteps(dir, QStringLiteral("real"), realShapedLocalConfig(), changes, &cases);
        QVERIFY(last);
        // Every step is written, 292030's line that drops the braces of its ${HOME} and the one that
        // gives them back among them.
        QCOMPARE(cases.size(), changes.size());
        QCOMPARE(editLaunchOptionsBatch(realShapedLocalConfig(), changes).text, *last);
        checkWithPython(dir, cases);
    }

    // Every step of the edits of generated batches, and each batch gives the last step.
    void independentParserAgreesWithEveryBatchStep()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QJsonArray cases;
        for (quint32 seed = 1; seed <= 400; ++seed) {
            const VdfBatchCase c = randomVdfBatchCase(seed);
            const std::optional<QString> last =
                writeSteps(dir, QStringLiteral("batch-%1").arg(seed), c.text, c.changes, &cases);
            QVERIFY(last);
            QCOMPARE(editLaunchOptionsBatch(c.text, c.changes).text, *last);
        }
        checkWithPython(dir, cases);
    }
};

TARVIK_TEST_MAIN(TestLocalConfigAgreement)
#include "localconfig_agreement.moc"
