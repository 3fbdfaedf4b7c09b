#include "app/ApplyFlow.h"

#include "app/CompositorStrip.h"
#include "app/PaneSupport.h"
#include "dialogs/BackupsDialog.h"
#include "dialogs/Question.h"
#include "library/ApplyJob.h"
#include "library/GameLibrary.h"
#include "steam/LocalConfigBackups.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>

#include <algorithm>
#include <memory>

ApplyFlow::ApplyFlow(GameLibrary &library, SteamControl &steam, QWidget *window)
    : QObject(window), library(library), steam(steam), window(window)
{}

ApplyFlow::~ApplyFlow() = default;

void ApplyFlow::setSteamExitTimeout(int seconds)
{
    steamExitTimeoutSeconds = seconds;
}

void ApplyFlow::apply()
{
    // Closing Steam runs the event loop while it waits; whatever gets through then must not start
    // a second Apply inside this one.
    if (busy)
        return;
    busy = true;
    // Whatever happened, the status line then says whether applying needs Steam closed.
    const auto done = qScopeGuard([this] {
        busy = false;
        emit finished();
    });

    ApplyJob job(library, steam);
    if (job.localConfigPath().isEmpty()) {
        QMessageBox::warning(window, boxTitle, tr("Could not find Steam's localconfig.vdf."),
                             QMessageBox::Ok);
        return;
    }
    if (!job.hasPendingChanges())
        return;
    if (!confirmLinesThatWillNotStart()) {
        emit statusMessage(tr("Apply cancelled; nothing was changed."));
        return;
    }
    QList<LeftOutOwnOptions> agreed = library.leftOutOwnOptions(library.pendingChanges());
    if (!agreed.isEmpty() && !confirmOwnOptionsLeftOut(agreed)) {
        emit statusMessage(tr("Apply cancelled; nothing was changed."));
        return;
    }

    // Steam rewrites localconfig.vdf when it exits, so it must be gone before the file is read.
    switch (closeSteamForWriting(job, tr("Close Steam and &apply"))) {
    case SteamStop::NotRunning:
        showApplyOutcome(job, applyAsAgreed(job, agreed), false);
        return;
    case SteamStop::Closed:
        showApplyOutcome(job, applyAsAgreed(job, agreed), true);
        return;
    case SteamStop::Cancelled:
        emit statusMessage(tr("Apply cancelled; nothing was changed."));
        return;
    case SteamStop::Declined:
    case SteamStop::Failed:
        return;
    }
}

// Steam's file, as Steam left it, may hold own options the line cannot carry that the user was not
// asked about: the run stops before writing, the user is asked, and it runs again.
ApplyOutcome ApplyFlow::applyAsAgreed(ApplyJob &job, QList<LeftOutOwnOptions> agreed)
{
    ApplyOutcome outcome = job.apply(agreed);
    while (outcome.result == ApplyOutcome::Result::OwnOptionsLeftOut &&
           confirmOwnOptionsLeftOut(outcome.leftOut)) {
        agreed += outcome.leftOut;
        outcome = job.apply(agreed);
    }
    return outcome;
}

// Tells the user how the run ended. The list already shows what the file holds; a run that did
// something also says so on the status line, and offers to start the Steam it closed.
void ApplyFlow::showApplyOutcome(ApplyJob &job, const ApplyOutcome &outcome, bool closedSteam)
{
    using Result = ApplyOutcome::Result;
    const auto finish = [&](const QString &said) {
        emit statusMessage(said);
        if (said.isEmpty())
            return;
        //: %1 is what the run did, such as "Changes applied."
        if (closedSteam &&
            confirmAction(window, boxTitle, tr("%1 Restart Steam now?").arg(said), tr("&Restart Steam")))
            job.startSteam();
    };
    const auto warn = [&](const QString &message) {
        QMessageBox::warning(window, boxTitle, message, QMessageBox::Ok);
        finish({});
    };

    switch (outcome.result) {
    case Result::ReadFailed:
        QMessageBox::warning(
            window, boxTitle,
            tr("Could not read Steam's localconfig.vdf; nothing was changed.\n%1").arg(outcome.error),
            QMessageBox::Ok);
        return;
    case Result::AlreadyThere:
        finish(tr("Steam's file already holds these launch options; nothing was changed."));
        return;
    case Result::OwnOptionsLeftOut:
        finish(tr("Apply cancelled; nothing was changed."));
        return;
    case Result::BackupFailed:
        warn(tr("Could not write a backup of Steam's config; nothing was changed."));
        return;
    case Result::SettingsNotSaved:
        warn(tr("Could not save TarvikSurge's settings; nothing was changed.\n%1").arg(outcome.error));
        return;
    case Result::AllRefused:
        warnOfFailures(outcome.failures, window);
        finish({});
        return;
    case Result::SteamStartedAgain:
        warn(tr("Steam was started again; nothing was changed."));
        return;
    case Result::SaveFailed:
        warn(tr("Could not write Steam's localconfig.vdf; nothing was changed.\n%1").arg(outcome.error));
        return;
    case Result::Applied:
        warnOfFailures(outcome.failures, window);
        finish(outcome.failures.isEmpty()
                   ? tr("Changes applied.")
                   : tr("Changes applied to %1 of %n game(s).", nullptr, int(outcome.planned))
                         .arg(outcome.applied));
        return;
    }
}

void ApplyFlow::warnOfFailures(const QList<ApplyFailure> &failures, QWidget *parent)
{
    if (failures.isEmpty())
        return;
    QStringList lines;
    for (const ApplyFailure &failure : failures) {
        //: One refused change: the game's name, its app id and why.
        lines << tr("%1 (%2): %3").arg(failure.name, failure.appId, failure.reason);
    }
    QMessageBox::warning(parent, boxTitle, tr("Some changes failed:\n%1").arg(lines.join(QLatin1Char('\n'))),
                         QMessageBox::Ok);
}

ApplyFlow::SteamStop ApplyFlow::closeSteamForWriting(ApplyJob &job, const QString &action)
{
    if (!job.steamRunning())
        return SteamStop::NotRunning;
    if (!confirmAction(
            window, boxTitle,
            tr("Steam stores launch options in a file it rewrites on exit, so it must be closed to "
               "apply changes.\n\nClose Steam now? You can start it again when the changes are "
               "written."),
            action))
        return SteamStop::Declined;

    // The wait has a limit; the label counts down to it.
    const auto waitText = [](int secondsLeft) {
        return tr("Waiting for Steam to close\u2026\nGiving up in %n second(s).", nullptr, secondsLeft);
    };
    auto progress =
        std::make_unique<QProgressDialog>(waitText(steamExitTimeoutSeconds), tr("Cancel"), 0, 0, window);
    progress->setWindowModality(Qt::WindowModal);
    // The Cancel button, Escape and the window's close button all end the wait; a dialog hidden
    // any other way would give the window back while the wait goes on.
    bool cancelled = false;
    connect(progress.get(), &QProgressDialog::canceled, this, [&cancelled] { cancelled = true; });
    connect(progress.get(), &QDialog::rejected, this, [&cancelled] { cancelled = true; });
    progress->show();
    QElapsedTimer waited;
    waited.start();
    const SteamShutdown result = job.closeSteam(steamExitTimeoutSeconds, [&] {
        const qint64 leftMs = qint64(steamExitTimeoutSeconds) * 1000 - waited.elapsed();
        progress->setLabelText(waitText(int(std::max<qint64>((leftMs + 999) / 1000, 0))));
        QCoreApplication::processEvents();
        return !cancelled;
    });
    progress.reset();

    switch (result) {
    case SteamShutdown::Exited:
        return SteamStop::Closed;
    case SteamShutdown::Cancelled:
        return SteamStop::Cancelled;
    case SteamShutdown::NotStarted:
        QMessageBox::warning(
            window, boxTitle,
            tr("Could not run \u201Csteam -shutdown\u201D. Close Steam yourself, then apply again."),
            QMessageBox::Ok);
        return SteamStop::Failed;
    case SteamShutdown::TimedOut:
        break;
    }
    QMessageBox::warning(window, boxTitle, tr("Steam did not exit; nothing was changed."), QMessageBox::Ok);
    return SteamStop::Failed;
}

bool ApplyFlow::confirmLinesThatWillNotStart()
{
    const StartProblem problem = library.startProblem(library.pendingChanges());
    if (!problem.any())
        return true;
    const int lines = int(problem.lines);
    const QString text =
        problem.compositorMissing
            ? tr("tarviksurge-gamescope was not found on PATH, so %n game(s) whose launch line Apply "
                 "writes will not start until it is installed.",
                 nullptr, lines)
            //: %1 is "This tarviksurge-gamescope" with its version when known, %2 a list of options.
            : tr("%1 does not accept %2, so %n game(s) whose launch line Apply writes will not start with "
                 "it.",
                 nullptr, lines)
                  .arg(compositorName(library.machine().compositor.help),
                       problem.lackingOptions.join(QStringLiteral(", ")));
    QMessageBox box(QMessageBox::Warning, boxTitle, text, QMessageBox::Ok | QMessageBox::Cancel, window);
    box.setInformativeText(tr("Write the launch lines anyway?"));
    box.button(QMessageBox::Ok)->setText(tr("&Write anyway"));
    box.button(QMessageBox::Cancel)->setText(tr("&Cancel"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

bool ApplyFlow::confirmOwnOptionsLeftOut(const QList<LeftOutOwnOptions> &games)
{
    QStringList lines;
    for (const LeftOutOwnOptions &game : games) {
        //: One game whose own options the line leaves out: its name and why.
        lines << tr("%1: %2").arg(game.name, game.reason);
    }
    QMessageBox box(QMessageBox::Warning, boxTitle,
                    tr("The launch line of %n game(s) cannot carry their own options, so Apply would "
                       "write it without any:",
                       nullptr, int(games.size())) +
                        QLatin1Char('\n') + lines.join(QLatin1Char('\n')),
                    QMessageBox::Ok | QMessageBox::Cancel, window);
    box.setInformativeText(tr("Write the launch lines without them?"));
    box.button(QMessageBox::Ok)->setText(tr("&Write without them"));
    box.button(QMessageBox::Cancel)->setText(tr("&Cancel"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

bool ApplyFlow::mayClose()
{
    const QList<WaitingEdits> waiting = library.otherAccountsEdits();
    const bool shownEdits = library.hasPendingEdits();
    if (!shownEdits && waiting.isEmpty())
        return true;
    if (waiting.isEmpty()) {
        const int count = int(library.pendingCount());
        const auto answer = askQuestion(window, boxTitle,
                                        tr("Apply the changes to %n game(s) before closing?", nullptr, count),
                                        {{QMessageBox::Save, tr("&Apply")},
                                         {QMessageBox::Discard, tr("&Discard")},
                                         {QMessageBox::Cancel, tr("&Cancel")}},
                                        QMessageBox::Save);
        switch (answer) {
        case QMessageBox::Save:
            apply();
            return library.pendingCount() == 0;
        case QMessageBox::Discard:
            return true;
        default:
            return false;
        }
    }

    // Edits of other accounts wait in this window only: closing without a word would lose them.
    // Apply writes the account shown; the others are applied once their account is shown.
    QStringList others;
    for (const WaitingEdits &account : waiting) {
        //: One other account's edits in the question on closing: %1 is the account's name.
        others << tr("\u2026 and %n game(s) of %1", nullptr, int(account.games)).arg(account.accountName);
    }
    const WaitingEdits &next = waiting.first();
    QString question;
    QList<QuestionAnswer> answers;
    if (shownEdits) {
        question =
            tr("Apply the changes to %n game(s) before closing?", nullptr, int(library.pendingCount())) +
            QLatin1Char('\n') + others.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
            tr("Apply writes the changes of the account shown only; the window then stays open "
               "for the others.");
        answers << QuestionAnswer{QMessageBox::Save, tr("&Apply")};
    } else {
        question = tr("The changes to %n game(s) of %1 are not applied.", nullptr, int(next.games))
                       .arg(next.accountName);
        if (waiting.size() > 1)
            question += QLatin1Char('\n') + QStringList(others.mid(1)).join(QLatin1Char('\n'));
        question += QStringLiteral("\n\n") + tr("Show the account to apply them, or close and discard them.");
    }
    // An ampersand of the name is the name's own, not an access key.
    const QString shownName = QString(next.accountName).replace(QLatin1Char('&'), QStringLiteral("&&"));
    //: The button that shows another account's games: %1 is the account's name.
    answers << QuestionAnswer{QMessageBox::Open, tr("&Show %1").arg(shownName)}
            << QuestionAnswer{QMessageBox::Discard, tr("&Discard")}
            << QuestionAnswer{QMessageBox::Cancel, tr("&Cancel")};
    switch (askQuestion(window, boxTitle, question, answers,
                        shownEdits ? QMessageBox::Save : QMessageBox::Open)) {
    case QMessageBox::Save: {
        apply();
        if (library.pendingCount() == 0) {
            qsizetype games = 0;
            for (const WaitingEdits &account : waiting)
                games += account.games;
            emit statusMessage(tr("Changes applied to the account shown; other accounts still have "
                                  "changes to %n game(s) that are not applied.",
                                  nullptr, int(games)));
        }
        return false;
    }
    case QMessageBox::Open:
        library.chooseAccount(next.accountId);
        return false;
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

// A restore: after a question, with Steam closed as for Apply, the current file copied into a new
// backup first. The window then shows what the file now holds: records and check marks are read
// again as at start-up, so edits not applied are dropped.
void ApplyFlow::restore(const RestoreRequest &request, QWidget *dialog)
{
    // Like Apply, a restore waits for Steam with the event loop running; neither may start inside
    // the other.
    if (busy)
        return;
    busy = true;
    const auto done = qScopeGuard([this] {
        busy = false;
        emit finished();
    });

    // A question and, under it, one sentence after the other.
    const LocalConfigBackup &backup = request.backup;
    const QString madeAt = backupTimeText(backup.madeAt);
    QString question;
    QStringList sentences;
    if (request.wholeFile) {
        question = tr("Restore the whole file from %1?").arg(madeAt);
        sentences << tr("Every other setting Steam saved since then goes back too, play time and "
                        "last-played dates included.");
        sentences << (backup.differences.isEmpty()
                          ? tr("Its launch options are the same as in the current file.")
                          : tr("The launch options of %n game(s) change to those in the backup.", nullptr,
                               int(backup.differences.size())));
    } else {
        question = tr("Restore the launch options of %n game(s) from the backup of %1?", nullptr,
                      int(request.appIds.size()))
                       .arg(madeAt);
        sentences << tr("Nothing else in Steam's file changes.");
    }
    sentences << tr("The current file is backed up first.");
    if (library.pendingCount() > 0)
        sentences << tr("Changes you have not applied are discarded.");
    if (!confirmAction(dialog, boxTitle, question + QStringLiteral("\n\n") + sentences.join(QLatin1Char(' ')),
                       tr("&Restore")))
        return;

    // Steam would write its own copy of the file over the restored one when it exits.
    ApplyJob job(library, steam);
    const SteamStop stop = closeSteamForWriting(job, tr("Close Steam and &restore"));
    switch (stop) {
    case SteamStop::NotRunning:
    case SteamStop::Closed:
        break;
    case SteamStop::Declined:
    case SteamStop::Cancelled:
        emit statusMessage(tr("Restore cancelled; nothing was changed."));
        return;
    case SteamStop::Failed:
        emit statusMessage(tr("The backup was not restored; nothing was changed."));
        return;
    }

    const RestoreOutcome outcome =
        request.wholeFile ? job.restoreWholeFile(backup) : job.restore(backup, request.appIds);
    const auto warn = [dialog](const QString &message) {
        QMessageBox::warning(dialog, boxTitle, message, QMessageBox::Ok);
    };
    switch (outcome.result) {
    case RestoreOutcome::Result::SteamStartedAgain:
        warn(tr("Steam was started again; nothing was changed."));
        emit statusMessage(tr("The backup was not restored; nothing was changed."));
        return;
    case RestoreOutcome::Result::Failed:
        warn(tr("Could not restore the backup; Steam's file was not changed.\n\n%1").arg(outcome.error));
        emit statusMessage(tr("The backup was not restored; nothing was changed."));
        break;
    case RestoreOutcome::Result::SettingsNotSaved:
        warn(tr("Could not save TarvikSurge's settings; nothing was changed.\n%1").arg(outcome.error));
        emit statusMessage(tr("The backup was not restored; nothing was changed."));
        break;
    case RestoreOutcome::Result::AlreadyThere:
        emit statusMessage(tr("Steam's file already holds these launch options; nothing was changed."));
        break;
    case RestoreOutcome::Result::AllRefused:
    case RestoreOutcome::Result::Restored:
        warnOfFailures(outcome.failures, dialog);
        emit statusMessage(outcome.result == RestoreOutcome::Result::Restored
                               ? tr("Backup restored.")
                               : tr("The backup was not restored; nothing was changed."));
        break;
    }
    const bool restored = outcome.result == RestoreOutcome::Result::Restored;
    if (stop == SteamStop::Closed &&
        confirmAction(dialog, boxTitle,
                      restored ? tr("Backup restored. Restart Steam now?") : tr("Restart Steam now?"),
                      tr("&Restart Steam")))
        job.startSteam();
}
