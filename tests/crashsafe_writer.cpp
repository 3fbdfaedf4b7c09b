// The child of tst_crashsafe: writes localconfig.vdf again and again through the tool's own write
// path, with backups, until it is killed (or, given a count, until it has written that often).
//
//   crashsafe_writer PATH [WRITES]
//
// Each write makes the next generation of the file. The generation counter lives in the launch
// options of one app; the other apps edited, the length of their lines and whether the write goes
// through writeLaunchOptions or through a backup and a batch edit, as Apply writes, all follow from
// the generation, so that consecutive versions differ in size and in place. Before each write the
// child prints "will <generation> <SHA-1 of the bytes it is about to write> <ms> alone|batch",
// after it "wrote <generation> <ms>" (milliseconds since it started), each line at once.

#include "steam/LocalConfigReader.h"
#include "steam/LocalConfigWriter.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

const QString counterApp = QStringLiteral("200000");

int generationOf(const QString &text)
{
    static const QRegularExpression counter(QStringLiteral("^TARVIKSURGE=1 crash-test generation (\\d+) "));
    const QRegularExpressionMatch match = counter.match(readLaunchOptions(text, counterApp));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Apps with launch options, apps without, and one without a block until a write adds it.
QList<LaunchOptionsChange> changesFor(int generation)
{
    static const QStringList others{QStringLiteral("200170"), QStringLiteral("200340"), QStringLiteral("10"),
                                    QStringLiteral("140"), QStringLiteral("777777")};
    QList<LaunchOptionsChange> changes{
        {counterApp, QStringLiteral("TARVIKSURGE=1 crash-test generation %1 %command%").arg(generation)}};
    for (int i = 0; i < 2; ++i) {
        const QString &app = others[(generation * (i + 2)) % others.size()];
        changes.append({app, QStringLiteral("-novid %1 %command%").arg(QString(generation % 97, u'x'))});
    }
    return changes;
}

QByteArray sha1(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex();
}

void say(const QByteArray &line)
{
    const QByteArray text = line + '\n';
    if (::write(STDOUT_FILENO, text.constData(), size_t(text.size())) != text.size())
        std::exit(10);
}

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "crashsafe_writer: %s\n", qPrintable(what));
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        fail(QStringLiteral("usage: crashsafe_writer PATH [WRITES]"));
    QElapsedTimer clock;
    clock.start();
    const QString path = QString::fromLocal8Bit(argv[1]);
    const long writes = argc > 2 ? std::strtol(argv[2], nullptr, 10) : -1;

    QString error;
    std::optional<QString> text = readLocalConfigForEdit(path, &error);
    if (!text)
        fail(error);
    for (long done = 0; writes < 0 || done < writes; ++done) {
        const int generation = generationOf(*text) + 1;
        const QList<LaunchOptionsChange> changes = changesFor(generation);
        const QByteArray number = QByteArray::number(generation);
        if (generation % 3 == 0) {
            // One app through writeLaunchOptions, which reads the file, makes its own backup and
            // saves. The file holds what this child wrote last, so the result is known beforehand.
            text = editLaunchOptions(*text, changes.first().appId, changes.first().launchOptions, &error);
            if (!text)
                fail(error);
            say("will " + number + ' ' + sha1(*text) + ' ' + QByteArray::number(clock.elapsed()) + " alone");
            if (!writeLaunchOptions(path, changes.first().appId, changes.first().launchOptions, true, &error))
                fail(error);
        } else {
            // As Apply writes: one backup, then the file read, edited for every app and saved.
            if (backupLocalConfig(path).isEmpty())
                fail(QStringLiteral("no backup"));
            const std::optional<QString> current = readLocalConfigForEdit(path, &error);
            if (!current)
                fail(error);
            const LaunchOptionsBatch batch = editLaunchOptionsBatch(*current, changes);
            if (!batch.failures.isEmpty())
                fail(batch.failures.first().second);
            text = batch.text;
            say("will " + number + ' ' + sha1(*text) + ' ' + QByteArray::number(clock.elapsed()) + " batch");
            if (!saveLocalConfig(path, *text, &error))
                fail(error);
        }
        say("wrote " + number + ' ' + QByteArray::number(clock.elapsed()));
    }
    return 0;
}
