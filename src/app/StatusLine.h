#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class ApplyFlow;
class GameLibrary;
class QLabel;
class QPushButton;
class SteamControl;

// The line at the bottom of the window: how many games Apply would change (and whether Steam must
// close for it), or what the last action did; and its buttons: Backups…, Refresh, Discard, Apply.
// Apply and the restores of the Backups dialog run through the ApplyFlow.
class StatusLine : public QWidget
{
    Q_OBJECT

public:
    StatusLine(GameLibrary &library, SteamControl &steam, ApplyFlow &flow, QWidget *parent = nullptr);
    ~StatusLine() override;

    // A message in place of the pending summary, until the next change; an empty one brings the
    // summary back.
    void showMessage(const QString &message);
    // The line's buttons, in the order Tab goes through them.
    QList<QWidget *> tabOrder() const;

private:
    void updatePendingSummary();
    // Lists the games again (GameLibrary::rescan) and looks for mangoapp again.
    void refresh();
    // Looks again whether Steam runs, and brings the summary along.
    void checkSteamRunning();
    // The account shown (in the tooltip), and whether it has a file whose backups can be listed.
    void showSteamScan();
    void discardEdits();
    void openBackups();

    GameLibrary &library;
    SteamControl &steam;
    ApplyFlow &flow;
    bool steamRunning = false;      // as last seen: at start-up, when its pid file or process changed,
                                    // on activation, after Apply or a restore
    bool statusShowsSummary = true; // the line shows the pending summary, not a message

    QLabel *statusLabel = nullptr;
    QPushButton *backupsButton = nullptr;
    QPushButton *refreshButton = nullptr;
    QPushButton *discardButton = nullptr;
    QPushButton *applyButton = nullptr;
};
