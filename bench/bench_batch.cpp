// Times what Apply does to localconfig.vdf on a large Steam installation (a 4 MB file with 3,000
// app blocks): one editLaunchOptionsBatch of 50 games (as text, and as the file's bytes, the form
// Apply saves) against one single editLaunchOptions, one indexLaunchOptions pass (the plan), and
// readLocalConfigForEdit plus saveLocalConfig (the file's read and atomic save). Usage: bench_batch [runs]

#include "steam/LocalConfigReader.h"
#include "steam/LocalConfigWriter.h"
#include "support/LargeSteamFixture.h"
#include "support/VdfFixtures.h"

#include "BenchStats.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// What Apply writes: the managed line for most games, the user's own line given back for some.
QList<LaunchOptionsChange> applyChanges(const QString &text)
{
    static const QRegularExpression appKey(QStringLiteral("\n\t\t\t\t\t\"(\\d+)\"\n"));
    QStringList ids;
    for (auto it = appKey.globalMatch(text); it.hasNext();)
        ids.append(it.next().captured(1));
    const QHash<QString, QString> options = indexLaunchOptions(text);
    QList<LaunchOptionsChange> changes;
    const QString managed = QStringLiteral(
        "TARVIKSURGE=1 tarviksurge-gamescope -w 1280 -h 720 -W 2560 -H 1440 -F fsr -r 120 -- %command%");
    // 45 games spread over the file, with and without launch options, and 5 that have no block yet.
    for (int i = 0; i < 45; ++i) {
        const QString &id = ids[qsizetype(i) * ids.size() / 45];
        changes.append({id, i % 9 == 4 ? QStringLiteral("gamemoderun %command%") : managed});
    }
    for (int i = 0; i < 5; ++i)
        changes.append({QString::number(3900000 + i), managed});
    qsizetype withOptions = 0;
    for (const LaunchOptionsChange &change : std::as_const(changes))
        withOptions += options.contains(change.appId) ? 1 : 0;
    std::printf("changes: %lld (%lld replace a value, %lld insert an entry, 5 insert a block)\n",
                static_cast<long long>(changes.size()), static_cast<long long>(withOptions),
                static_cast<long long>(changes.size() - 5 - withOptions));
    return changes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 21;
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarvik-bench-batch-XXXXXX"));
    const QString path = home.isValid() ? writeLargeSteamFixture(home.path()) : QString();
    if (path.isEmpty()) {
        std::fprintf(stderr, "cannot write the fixture\n");
        return 1;
    }
    QString error;
    const std::optional<QString> read = readLocalConfigForEdit(path, &error);
    if (!read) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString text = *read;
    const QList<LaunchOptionsChange> changes = applyChanges(text);

    // The batch must give what the changes give one after the other.
    const LaunchOptionsBatch sequential = editsInTurn(text, changes);
    const LaunchOptionsBatch batch = editLaunchOptionsBatch(text, changes);
    if (batch.text != sequential.text || batch.failures.size() != sequential.failures.size() ||
        !batch.failures.isEmpty()) {
        std::fprintf(stderr, "the batch differs from the edits one after the other\n");
        return 1;
    }

    qsizetype sink = 0;
    // A single edit costs more the further into the file its game lies: the median over the games.
    std::vector<double> singles;
    for (const LaunchOptionsChange &change : changes) {
        QElapsedTimer timer;
        timer.start();
        sink += editLaunchOptions(text, change.appId, change.launchOptions)->size();
        singles.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double single = median(singles);
    const double batched = medianMs(runs, [&] { sink += editLaunchOptionsBatch(text, changes).text.size(); });
    const double batchedBytes =
        medianMs(runs, [&] { sink += editLaunchOptionsBatch(text, changes, BatchText::Utf8).utf8.size(); });
    const double index = medianMs(runs, [&] { sink += indexLaunchOptions(text).size(); });
    const double readTime = medianMs(runs, [&] { sink += readLocalConfigForEdit(path)->size(); });
    const QString target = home.filePath(QStringLiteral("saved.vdf"));
    const double save = medianMs(runs, [&] { sink += saveLocalConfig(target, batch.text) ? 1 : 0; });
    const QByteArray bytes = batch.text.toUtf8();
    const double saveBytes = medianMs(runs, [&] { sink += saveLocalConfigUtf8(target, bytes) ? 1 : 0; });

    std::printf("localconfig.vdf: %.1f MB, %lld characters\n", QFileInfo(path).size() / 1e6,
                static_cast<long long>(text.size()));
    std::printf("medians over %d runs:\n", runs);
    std::printf("  editLaunchOptions, one game (median):  %8.2f ms\n", single);
    std::printf("  editLaunchOptionsBatch, %lld games:      %8.2f ms (%.2f single edits)\n",
                static_cast<long long>(changes.size()), batched, batched / single);
    std::printf("  the same, as the file's UTF-8 bytes:   %8.2f ms\n", batchedBytes);
    std::printf("  indexLaunchOptions:                    %8.2f ms\n", index);
    std::printf("  readLocalConfigForEdit:                %8.2f ms\n", readTime);
    std::printf("  saveLocalConfig:                       %8.2f ms\n", save);
    std::printf("  saveLocalConfigUtf8 of those bytes:    %8.2f ms\n", saveBytes);
    return sink > 0 ? 0 : 1;
}
