#pragma once

#include <QList>
#include <QObject>
#include <QString>

class ApplyJob;
struct ApplyFailure;
class GameLibrary;
class QWidget;
class SteamControl;
struct ApplyOutcome;
struct LeftOutOwnOptions;
struct RestoreRequest;

// Apply and the restores of a backup as the user goes through them: the question before lines
// that will not start, closing Steam (its question, and the wait with its countdown), running the
// ApplyJob, what came of it, and the offer to start again the Steam it closed. Also the question on
// closing the window with edits not applied. It has no widgets of its own beyond its questions,
// which belong to `window` (a restore's to the Backups dialog).
class ApplyFlow : public QObject
{
    Q_OBJECT

public:
    ApplyFlow(GameLibrary &library, SteamControl &steam, QWidget *window);
    ~ApplyFlow() override;

    // How long closing Steam waits for it to exit before giving up (90 seconds unless changed).
    void setSteamExitTimeout(int seconds);
    // An Apply or a restore is under way (its waits run the event loop).
    bool isBusy() const { return busy; }

    // Writes every pending change into Steam's file.
    void apply();
    // Puts back what the user chose from a backup, asking its questions over `dialog`.
    void restore(const RestoreRequest &request, QWidget *dialog);
    // Whether the window may close now: at once without edits that Apply would write, of the
    // account shown or of another; otherwise as the user answers, with the other accounts' edits
    // counted. Applying writes the account shown and closes only once every change is in Steam's
    // file and no other account's edits wait; the question can also show the next account that
    // has some.
    bool mayClose();

signals:
    // What a run did, for the status line; an empty message gives the status line back to the
    // pending summary.
    void statusMessage(const QString &message);
    // A run ended, however it ended: whether Steam runs may have changed.
    void finished();

private:
    enum class SteamStop {
        NotRunning, // Steam was not running
        Closed,     // this call closed it
        Declined,   // the user chose not to close it
        Cancelled,  // the user cancelled the wait
        Failed,     // it could not be closed; the user has been told
    };
    // `action` is the verb of the question's button, such as "Close Steam and apply".
    SteamStop closeSteamForWriting(ApplyJob &job, const QString &action);
    // Before Apply writes lines that will not start (the compositor is missing, or lacks options
    // they use): asks whether to write them anyway. True to go on.
    bool confirmLinesThatWillNotStart();
    // Before Apply writes managed lines without the games' own options, which the lines cannot
    // carry: names each game and why, and asks whether to write them without. True to go on.
    bool confirmOwnOptionsLeftOut(const QList<LeftOutOwnOptions> &games);
    // Runs the job with the games the user agreed to write without their own options, asking
    // about any more that Steam's file brings; stops with OwnOptionsLeftOut when the user cancels.
    ApplyOutcome applyAsAgreed(ApplyJob &job, QList<LeftOutOwnOptions> agreed);
    void showApplyOutcome(ApplyJob &job, const ApplyOutcome &outcome, bool closedSteam);
    // The changes the edit of Steam's file refused, one line each, in a box over `parent`; nothing
    // when there are none.
    void warnOfFailures(const QList<ApplyFailure> &failures, QWidget *parent);

    GameLibrary &library;
    SteamControl &steam;
    QWidget *window;
    int steamExitTimeoutSeconds = 90;
    bool busy = false;
};
