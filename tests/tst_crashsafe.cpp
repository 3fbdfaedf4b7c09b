// Writes of localconfig.vdf killed with SIGKILL at random moments: after every kill the file holds
// exactly the bytes of one complete version, every backup is a complete version, and nothing of
// the writer's is left beside the file but, at most, a complete version under QSaveFile's
// temporary name (see killedWritesLeaveWholeFiles).

#include "support/LargeSteamFixture.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include <signal.h>

namespace {

QByteArray sha1(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// What the child said before it died: each "will <generation> <sha1> <ms> alone|batch" and
// "wrote <generation> <ms>".
struct ChildLine
{
    bool announce = false; // "will": about to write the version with this hash
    int generation = 0;
    QByteArray hash;
    qint64 ms = 0;
    bool alone = false; // written through writeLaunchOptions, else through the batch edit
};

QList<ChildLine> parseChildOutput(const QByteArray &output)
{
    QList<ChildLine> lines;
    for (const QByteArray &raw : output.split('\n')) {
        const QList<QByteArray> words = raw.split(' ');
        if (words.size() == 5 && words[0] == "will")
            lines.append({true, words[1].toInt(), words[2], words[3].toLongLong(), words[4] == "alone"});
        else if (words.size() == 3 && words[0] == "wrote")
            lines.append({false, words[1].toInt(), {}, words[2].toLongLong(), false});
    }
    return lines;
}

QString writerPath()
{
    return QStringLiteral(TARVIK_CRASHSAFE_WRITER);
}

// One fixture installation with its writer: the versions its file has had, and what the last run
// of the child left.
class Lane
{
public:
    explicit Lane(const QString &path)
        : path(path), dir(QFileInfo(path).dir()), name(QFileInfo(path).fileName()),
          saveFileTemporary(QLatin1Char('^') + QRegularExpression::escape(name) +
                            QStringLiteral("\\.[A-Za-z]{6}$")),
          current(readFileBytes(path)), versions{sha1(current)}
    {}

    const QString path;
    int backups = 0;
    int leftovers = 0;

    // After a run of the child that printed `lines`: the file is one of the versions it may hold,
    // every backup is a complete version, and nothing else of the writer's lies beside it. Checked
    // backups and leftovers are removed, so that hundreds of runs do not fill the disk. Empty when
    // all is well, else what is wrong.
    QByteArray check(const QList<ChildLine> &lines)
    {
        QSet<QByteArray> possible;
        if (lines.isEmpty()) {
            possible.insert(sha1(current)); // killed before its first write
        } else if (!lines.last().announce) {
            possible.insert(lines[lines.size() - 2].hash); // its last write is complete
        } else {
            possible.insert(lines.last().hash); // killed while saving: before or after
            possible.insert(lines.size() >= 3 ? lines[lines.size() - 3].hash : sha1(current));
        }
        for (const ChildLine &line : lines) {
            if (line.announce)
                versions.insert(line.hash);
        }
        current = readFileBytes(path);
        if (!possible.contains(sha1(current)))
            return "localconfig.vdf holds no complete version (" + QByteArray::number(current.size()) +
                   " bytes)";
        const QStringList entries =
            dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QString &entry : entries) {
            if (entry == name)
                continue;
            const QString file = dir.filePath(entry);
            const QByteArray bytes = readFileBytes(file);
            if (entry.startsWith(name + QStringLiteral(".bak-tarvik-"))) {
                if (!versions.contains(sha1(bytes)))
                    return "backup " + entry.toUtf8() + " is no complete version";
                ++backups;
            } else if (saveFileTemporary.match(entry).hasMatch()) {
                if (!versions.contains(sha1(bytes)))
                    return "the writer left a partial file " + entry.toUtf8();
                ++leftovers;
            } else {
                return "unexpected file " + entry.toUtf8();
            }
            if (!QFile::remove(file))
                return "cannot remove " + entry.toUtf8();
        }
        return {};
    }

    // The running child, and when to kill it: at a moment after its start, or a moment after it
    // announced a given write.
    std::unique_ptr<QProcess> child;
    QByteArray output;
    QElapsedTimer clock; // since the child's start, or since the awaited announcement
    qint64 killAt = -1;  // microseconds on that clock; -1 while the announcement is awaited
    int awaitedWrite = 0;
    double delayAfterWrite = 0; // a fraction of how long that kind of write takes after its announcement

private:
    const QDir dir;
    const QString name;
    const QRegularExpression saveFileTemporary;
    QByteArray current;
    QSet<QByteArray> versions; // every complete version written or about to be
};

} // namespace

class TestCrashSafe : public QObject
{
    Q_OBJECT

private slots:
    // Children write the large fixture's localconfig.vdf (4 MB, 3,000 app blocks) in a loop,
    // through writeLaunchOptions with its backup or through a backup and a batch edit, and are
    // killed at seeded random moments. Half the kills fall anywhere in the child's first writes:
    // while it starts, reads, backs up, edits, saves, or between writes. The other half fall just
    // after the child announced a write, while it saves (and, through writeLaunchOptions, reads,
    // backs up and saves), the few milliseconds in which the file and its backups change. A few
    // fixtures are written at once, each by its own child, to make a few hundred kills in well under
    // a minute in an optimized build; the sanitizer build, ten times slower, makes fewer.
    //
    // QSaveFile on Linux writes into an unnamed file (O_TMPFILE) in the file's directory, so a kill
    // while it writes leaves nothing behind. To replace the file it links that inode under a
    // temporary name (the file's name, a dot and six letters) and renames it over the file; a kill
    // between the two leaves that name holding the complete new version, which Steam never reads.
    // Backups (QFile::copy) are linked under their final name only once complete. Where the file
    // system has no O_TMPFILE, QSaveFile writes under the temporary name from the start and a kill
    // leaves a partial file there: this test then fails.
    void killedWritesLeaveWholeFiles()
    {
        const int laneCount = qBound(2, QThread::idealThreadCount() / 2, 4);
        std::vector<std::unique_ptr<Lane>> lanes;
        for (int i = 0; i < laneCount; ++i) {
            const QString path = writeLargeSteamFixture(testHome() + QStringLiteral("/lane%1").arg(i));
            QVERIFY(!path.isEmpty());
            lanes.push_back(std::make_unique<Lane>(path));
        }

        // Three writes without a kill give the moments to aim at: when the first write ends, how
        // long a write takes, and how long from its announcement to its end, for a write through
        // writeLaunchOptions (one of the three) and for one through the batch edit.
        QProcess calibration;
        calibration.start(writerPath(), {lanes[0]->path, QStringLiteral("3")});
        QVERIFY(calibration.waitForFinished(120000));
        QVERIFY2(calibration.exitStatus() == QProcess::NormalExit && calibration.exitCode() == 0,
                 calibration.readAllStandardError().constData());
        const QList<ChildLine> calibrated = parseChildOutput(calibration.readAllStandardOutput());
        QCOMPARE(calibrated.size(), 6);
        const QByteArray calibrationProblem = lanes[0]->check(calibrated);
        QVERIFY2(calibrationProblem.isEmpty(), calibrationProblem.constData());
        const qint64 perWrite = std::max<qint64>(1, (calibrated[5].ms - calibrated[1].ms) / 2);
        qint64 savingAlone = 1;
        qint64 savingBatch = 1;
        for (int i = 0; i < 6; i += 2) {
            qint64 &saving = calibrated[i].alone ? savingAlone : savingBatch;
            saving = std::max(saving, calibrated[i + 1].ms - calibrated[i].ms);
        }

        const quint32 seed = qEnvironmentVariableIsSet("TARVIK_CRASHSAFE_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("TARVIK_CRASHSAFE_SEED"))
                                 : 20241218u;
        std::mt19937 rng(seed);
        std::uniform_int_distribution<qint64> anyMoment(0, (calibrated[1].ms + perWrite * 3 / 2) * 1000);
        std::uniform_real_distribution<double> afterAnnouncement(0.0, 1.2);
        std::uniform_int_distribution<int> write(1, 2);
        std::bernoulli_distribution aimed(0.5);

        constexpr int maxKills = 300;
        constexpr qint64 budgetMs = 40000;
        int kills = 0;
        int beforeFirstWrite = 0;
        int whileSaving = 0;
        int betweenWrites = 0;
        int writes = 0;
        QElapsedTimer budget;
        budget.start();
        while (kills < maxKills && budget.elapsed() < budgetMs) {
            bool killed = false;
            for (const auto &lane : lanes) {
                if (!lane->child) {
                    lane->child = std::make_unique<QProcess>();
                    lane->output.clear();
                    lane->child->start(writerPath(), {lane->path});
                    lane->clock.start();
                    if (aimed(rng)) {
                        lane->killAt = -1;
                        lane->awaitedWrite = write(rng);
                        lane->delayAfterWrite = afterAnnouncement(rng);
                    } else {
                        lane->killAt = anyMoment(rng);
                    }
                    QVERIFY(lane->child->waitForStarted());
                }
                lane->child->waitForReadyRead(0);
                lane->output += lane->child->readAllStandardOutput();
                QVERIFY2(lane->child->state() == QProcess::Running,
                         lane->child->readAllStandardError().constData());
                if (lane->killAt < 0) {
                    int announced = 0;
                    for (const ChildLine &line : parseChildOutput(lane->output)) {
                        if (line.announce && ++announced == lane->awaitedWrite) {
                            lane->clock.start();
                            lane->killAt = qint64(lane->delayAfterWrite * 1000 *
                                                  double(line.alone ? savingAlone : savingBatch));
                            break;
                        }
                    }
                }
                if (lane->killAt < 0 || lane->clock.nsecsElapsed() / 1000 < lane->killAt)
                    continue;

                QCOMPARE(::kill(pid_t(lane->child->processId()), SIGKILL), 0);
                QVERIFY(lane->child->waitForFinished(10000));
                const QByteArray errors = lane->child->readAllStandardError();
                QVERIFY2(errors.isEmpty(), errors.constData());
                const QList<ChildLine> lines =
                    parseChildOutput(lane->output + lane->child->readAllStandardOutput());
                lane->child.reset();
                ++kills;
                killed = true;
                if (lines.isEmpty())
                    ++beforeFirstWrite;
                else if (lines.last().announce)
                    ++whileSaving;
                else
                    ++betweenWrites;
                for (const ChildLine &line : lines)
                    writes += line.announce ? 0 : 1;
                const QByteArray problem = lane->check(lines);
                QVERIFY2(problem.isEmpty(),
                         QByteArray("kill " + QByteArray::number(kills) + " (" + lane->path.toUtf8() +
                                    ", seed " + QByteArray::number(seed) + "): " + problem)
                             .constData());
            }
            if (!killed)
                QThread::usleep(200);
        }
        for (const auto &lane : lanes) {
            if (lane->child) {
                lane->child->kill();
                lane->child->waitForFinished();
            }
        }
        int backups = 0;
        int leftovers = 0;
        for (const auto &lane : lanes) {
            backups += lane->backups;
            leftovers += lane->leftovers;
        }
        qInfo("%d kills in %lld ms with %d writers (seed %u, one write %lld ms): %d before the first write, "
              "%d while saving, %d between writes; %d writes completed, %d backups checked, %d complete "
              "leftovers under QSaveFile's temporary name",
              kills, budget.elapsed(), laneCount, seed, perWrite, beforeFirstWrite, whileSaving,
              betweenWrites, writes, backups, leftovers);
        QVERIFY2(kills >= 40, "too few kills in the time given");
        QVERIFY2(whileSaving >= 10, "too few kills landed while the file was being saved");
    }
};

TARVIK_TEST_MAIN(TestCrashSafe)
#include "tst_crashsafe.moc"
