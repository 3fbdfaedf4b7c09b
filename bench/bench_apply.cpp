// Apply of 50 pending games on a heavy user's library (4 MB localconfig.vdf, 600 installed games),
// Steam not running, against the least any Apply must do to that file: one backup, one read, one
// pass that reads every value back, and one atomic save. Also times the in-memory edit of the 50
// games and the writing of the account's memory on their own, to show their shares.
//   bench_apply [runs]
// With --profile: 500 managed games follow one profile, and each run edits the profile (in its
// dialog) before Apply, so that all 500 lines are pending; against the same floor.
//   bench_apply --profile [runs]

#include "app/MainWindow.h"
#include "config/AccountMemory.h"
#include "config/ProfileFile.h"
#include "dialogs/ProfileDialogs.h"
#include "steam/LocalConfigReader.h"
#include "steam/LocalConfigWriter.h"
#include "support/LargeSteamFixture.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include "BenchStats.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

void removeBackups(const QString &config)
{
    QDir dir = QFileInfo(config).absoluteDir();
    for (const QString &name : localConfigBackups(config))
        dir.remove(name);
}

// The floor: one backup, one read, one read-back pass and one atomic save of the file.
// One Apply by its button, its questions answered with OK: how long it took. *boxes counts the
// questions; *applied stays true while every Apply says it applied everything.
double timedApply(QPushButton *applyButton, const QLabel *status, int *boxes, bool *applied)
{
    QList<SeenBox> seen;
    answerNextBox(QMessageBox::Ok, &seen);
    QElapsedTimer timer;
    timer.start();
    applyButton->click();
    const double ms = msSince(timer);
    stopAnsweringBoxes();
    *boxes += int(seen.size());
    *applied = *applied && status->text() == QStringLiteral("Changes applied.");
    return ms;
}

double floorOnce(const QString &config)
{
    QElapsedTimer timer;
    timer.start();
    backupLocalConfig(config);
    const std::optional<QString> text = readLocalConfigForEdit(config);
    const qsizetype values = text ? indexLaunchOptions(*text).size() : 0;
    const bool saved = text && values > 0 && saveLocalConfig(config, *text);
    const double ms = msSince(timer);
    if (!saved)
        std::fprintf(stderr, "the floor's save failed\n");
    removeBackups(config);
    return ms;
}

int profileRuns(const HostPaths &host, const QString &config, int runs)
{
    GameConfig quality;
    quality.upscaling = false;
    if (!ProfileFile().write({{QStringLiteral("bench"), QStringLiteral("Bench"), quality}})) {
        std::fprintf(stderr, "cannot write the profiles\n");
        return 1;
    }
    MainWindow window(host);
    window.show();
    auto *view = window.findChild<QListView *>(QStringLiteral("gameList"));
    QAbstractItemModel *list = view->model();
    auto *status = window.findChild<QLabel *>(QStringLiteral("statusLabel"));
    auto *applyButton = window.findChild<QPushButton *>(QStringLiteral("applyButton"));
    auto *editButton = window.findChild<QPushButton *>(QStringLiteral("editProfileButton"));
    auto *follow = window.findChild<QComboBox *>(QStringLiteral("selectionProfileCombo"));
    const int followers = 500;
    if (list->rowCount() < followers) {
        std::fprintf(stderr, "only %d games\n", list->rowCount());
        return 1;
    }
    // 500 games checked and, selected together, made to follow the profile; applied untimed.
    for (int i = 0; i < followers; ++i)
        list->setData(list->index(i, 0), Qt::Checked, Qt::CheckStateRole);
    view->setCurrentIndex(list->index(0, 0));
    view->selectionModel()->select(QItemSelection(list->index(0, 0), list->index(followers - 1, 0)),
                                   QItemSelectionModel::ClearAndSelect);
    follow->setCurrentIndex(1);
    emit follow->activated(1);
    answerNextBox(QMessageBox::Ok);
    applyButton->click();
    stopAnsweringBoxes();
    removeBackups(config);
    view->setCurrentIndex(list->index(0, 0));

    QList<double> applySamples;
    QList<double> floorSamples;
    int boxes = 0;
    bool allApplied = true;
    for (int run = 0; run < runs; ++run) {
        // The profile's hold-back goes to 2 frames and back: every follower's line changes.
        whenModalShows<ProfileEditDialog>(&window, [run](ProfileEditDialog *dialog) {
            dialog->findChild<QComboBox *>(QStringLiteral("holdBackCombo"))
                ->setCurrentIndex(run % 2 == 0 ? 1 : 0);
            dialog->accept();
        });
        editButton->click();
        if (status->text() != QStringLiteral("%1 game(s) with pending changes.").arg(followers) &&
            status->text() != QStringLiteral("%1 games with pending changes.").arg(followers))
            std::fprintf(stderr, "run %d: %s\n", run, qPrintable(status->text()));
        applySamples.append(timedApply(applyButton, status, &boxes, &allApplied));
        removeBackups(config);
        floorSamples.append(floorOnce(config));
    }
    const double apply = median(applySamples);
    const double floor = median(floorSamples);
    std::printf("localconfig.vdf: %.1f MB, %lld games listed, %d follow the edited profile, %d runs\n",
                QFileInfo(config).size() / 1e6, static_cast<long long>(list->rowCount()), followers, runs);
    std::printf("Apply after editing the profile: median %.1f ms (min %.1f, max %.1f)%s\n", apply,
                *std::min_element(applySamples.cbegin(), applySamples.cend()),
                *std::max_element(applySamples.cbegin(), applySamples.cend()),
                allApplied ? "" : "  [NOT ALL RUNS APPLIED]");
    std::printf("floor (backup + read + read-back pass + atomic save): median %.1f ms\n", floor);
    std::printf("Apply / floor: %.2f\n", floor > 0 ? apply / floor : 0.0);
    std::printf("message boxes seen: %d\n", boxes);
    return allApplied && boxes == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    const bool profile = argc > 1 && QByteArray(argv[1]) == "--profile";
    const int runArg = profile ? 2 : 1;
    const int runs = argc > runArg ? std::max(1, std::atoi(argv[runArg])) : 9;

    QTemporaryDir fixtures;
    const HostPaths host = writeFakeMachine(fixtures.path());
    const QString config = writeLargeSteamFixture(testHome());
    if (config.isEmpty()) {
        std::fprintf(stderr, "cannot write the fixture\n");
        return 1;
    }

    if (profile)
        return profileRuns(host, config, runs);

    MainWindow window(host);
    QAbstractItemModel *list = window.findChild<QListView *>(QStringLiteral("gameList"))->model();
    auto *status = window.findChild<QLabel *>(QStringLiteral("statusLabel"));
    auto *applyButton = window.findChild<QPushButton *>(QStringLiteral("applyButton"));
    QList<QPersistentModelIndex> chosen;
    for (int i = 0; i < list->rowCount() && chosen.size() < 50; ++i) {
        if (list->index(i, 0).data(Qt::CheckStateRole).toInt() == Qt::Unchecked)
            chosen.append(list->index(i, 0));
    }
    if (chosen.size() < 50) {
        std::fprintf(stderr, "only %lld unchecked games\n", static_cast<long long>(chosen.size()));
        return 1;
    }

    // The fixture has managed games whose lines the window would write anew: apply those first,
    // untimed, so that every timed run has exactly the 50 chosen games pending.
    answerNextBox(QMessageBox::Ok);
    applyButton->click();
    stopAnsweringBoxes();
    removeBackups(config);

    // Each run checks the 50 games, or unchecks them again (their own options go back): 50 pending
    // either way. Steam is not running, so no box should come; any box is answered and counted.
    const QString account = QFileInfo(config).dir().absolutePath().section(QLatin1Char('/'), -2, -2);
    const AccountMemory memory = AccountMemoryFiles().read(account).value_or(AccountMemory());
    // The memory saved alone goes to a folder of its own: written over the window's file, it would
    // be another program's change that the window's next Apply reads and merges.
    QTemporaryDir memoryDir;
    const AccountMemoryFiles memoryFiles(memoryDir.path());
    QList<double> applySamples;
    QList<double> floorSamples;
    QList<double> editSamples;
    QList<double> storeSamples;
    int boxes = 0;
    bool allApplied = true;
    for (int run = 0; run < runs; ++run) {
        const bool checking = run % 2 == 0;
        for (const QPersistentModelIndex &item : std::as_const(chosen))
            list->setData(item, checking ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        if (status->text() != QStringLiteral("50 game(s) with pending changes."))
            std::fprintf(stderr, "run %d: %s\n", run, qPrintable(status->text()));
        const QString before = readLocalConfigForEdit(config).value_or(QString());

        applySamples.append(timedApply(applyButton, status, &boxes, &allApplied));
        removeBackups(config);
        QElapsedTimer timer;

        // The same 50 edits on the same text, alone.
        const QHash<QString, QString> after =
            indexLaunchOptions(readLocalConfigForEdit(config).value_or(QString()));
        QList<LaunchOptionsChange> changes;
        for (const QPersistentModelIndex &item : std::as_const(chosen)) {
            const QString id = item.data(Qt::UserRole).toString();
            changes.append({id, after.value(id)});
        }
        timer.start();
        const LaunchOptionsBatch batch = editLaunchOptionsBatch(before, changes);
        editSamples.append(msSince(timer));
        if (!batch.failures.isEmpty())
            std::fprintf(stderr, "run %d: %lld edits refused\n", run,
                         static_cast<long long>(batch.failures.size()));

        // As much as Apply writes of the tool's own: a record for every listed game in the account's
        // memory, written out (the window saves its own records again at the next run).
        {
            timer.start();
            AccountMemory written = memory;
            for (int i = 0; i < list->rowCount(); ++i) {
                const QString id = list->index(i, 0).data(Qt::UserRole).toString();
                written.setRecord(id, GameConfig());
            }
            if (!memoryFiles.write(account, written))
                std::fprintf(stderr, "run %d: the account's memory was not written\n", run);
            storeSamples.append(msSince(timer));
        }

        // The floor, on the same file in the same run.
        timer.start();
        backupLocalConfig(config);
        const std::optional<QString> text = readLocalConfigForEdit(config);
        const qsizetype values = text ? indexLaunchOptions(*text).size() : 0;
        const bool saved = text && values > 0 && saveLocalConfig(config, *text);
        floorSamples.append(msSince(timer));
        if (!saved)
            std::fprintf(stderr, "run %d: the floor's save failed\n", run);
        removeBackups(config);
    }

    const double apply = median(applySamples);
    const double floor = median(floorSamples);
    const double edit = median(editSamples);
    std::printf("localconfig.vdf: %.1f MB, %lld games listed, 50 pending per run, %d runs\n",
                QFileInfo(config).size() / 1e6, static_cast<long long>(list->rowCount()), runs);
    std::printf("Apply of 50 games: median %.1f ms (min %.1f, max %.1f)%s\n", apply,
                *std::min_element(applySamples.cbegin(), applySamples.cend()),
                *std::max_element(applySamples.cbegin(), applySamples.cend()),
                allApplied ? "" : "  [NOT ALL RUNS APPLIED]");
    std::printf("floor (backup + read + read-back pass + atomic save): median %.1f ms\n", floor);
    std::printf("Apply / floor: %.2f\n", floor > 0 ? apply / floor : 0.0);
    std::printf("in-memory edit of the 50 games alone: median %.1f ms (%.0f %% of Apply)\n", edit,
                apply > 0 ? 100.0 * edit / apply : 0.0);
    std::printf("Apply without that edit / floor: %.2f\n", floor > 0 ? (apply - edit) / floor : 0.0);
    std::printf("saving the %lld records to the account's memory alone: median %.1f ms\n",
                static_cast<long long>(list->rowCount()), median(storeSamples));
    std::printf("message boxes seen: %d\n", boxes);
    return allApplied && boxes == 0 ? 0 : 1;
}
