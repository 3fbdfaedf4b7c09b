#pragma once

// Driving the real window in tests: its widgets found by their object names, its games by app id,
// and Steam's file as an independent parser reads it.

#include "app/MainWindow.h"
#include "records/GpuInfo.h"
#include "support/TestSupport.h"

#include <QIcon>
#include <QMap>
#include <QModelIndex>
#include <QString>
#include <QStringList>

class GameLibrary;
class QComboBox;
class QListView;

// The machine most window tests run on, under `root`: the two GPUs of twoGpus() with a pci.ids, and
// first on PATH for the rest of the test program an xrandr reporting a 1920x1080 display at `rate`
// and a stand-in compositor that accepts every option the lines use.
HostPaths writeFakeMachine(const QString &root, const QString &rate = QStringLiteral("144.00"));

// The GPUs of that machine alone: root/sys with the two GPUs of twoGpus(), and root/pci.ids.
HostPaths writeFakeGpus(const QString &root);

// Those GPUs written under `root` and found by the probe, as a library on that machine gets them.
QList<GpuInfo> probeFakeGpus(const QString &root);

// Its display alone: root/bin/xrandr reporting `rate`, first on PATH for the rest of the test program.
void putFakeXrandrOnPath(const QString &root, const QString &rate = QStringLiteral("144.00"));

// Its compositor alone: root/compositor/tarviksurge-gamescope, the stand-in of writeFakeCompositor
// for `build`, first on PATH for the rest of the test program.
void putFakeCompositorOnPath(const QString &root, const QString &build = QStringLiteral("3.16.4"));

// The status line's count of pending games, worded as the window words it: it asks to close Steam
// only while Steam runs.
QString pendingStatus(int games, bool steamRunning = false);

// The question Apply (or a restore) asks before it closes a running Steam.
QString closeSteamQuestion();

// What the copy estimate adds when the frames may not fit through the link, after its figures.
QString copyBudgetAdvice();

// The texts of a combo box's entries, in order.
QStringList comboTexts(QComboBox *combo);

// Fills a library as the window fills it at start-up, for a pane tested without the window: the
// host's GPUs, the display's mode as xrandr on PATH reports it, the gamescope prefix, the Steam tree
// of the test home and the compositor on PATH.
void fillLibrary(GameLibrary &library, const HostPaths &host);

// The game's row in the model of all listed games behind the window's list, shown or hidden by
// the search; invalid when it is not listed.
QModelIndex gameIndex(MainWindow &window, const QString &appId);

// The rows the window's list shows, each as its app id, in order.
QStringList shownGames(MainWindow &window);

// A MainWindow on fixture hardware, with the steps tests take on it.
// A tooltip as the user reads it: rich text as its plain text, with the lines it is broken into.
QString shownText(const QString &toolTip);
// The tooltip that a plain text is shown as (see wrappedToolTip), as the user reads it.
QString shownToolTip(const QString &plain);

struct TestWindow
{
    explicit TestWindow(const HostPaths &host) : window(host) {}
    MainWindow window;

    template <typename T>
    T *get(const char *name)
    {
        return window.findChild<T *>(QLatin1String(name));
    }
    QListView *list();
    QModelIndex item(const QString &appId) { return gameIndex(window, appId); }
    Qt::CheckState checkState(const QString &appId);
    bool checked(const QString &appId) { return checkState(appId) == Qt::Checked; }
    QString toolTip(const QString &appId); // as shown: plain, in the lines it is broken into
    QIcon icon(const QString &appId);
    void setChecked(const QString &appId, bool on);
    void select(const QString &appId);
    QString current();     // the app id of the current row; empty for none
    int currentRow();      // among the rows shown; -1 for none
    QString currentName(); // the name in the current row
    int rows();            // the rows shown
    QString note();        // the launch line under the settings
    QString status();      // the status line
    void apply();          // a click on Apply
    void refresh();        // a click on Refresh
};

// Every app's LaunchOptions value in localconfig.vdf as Debian's python3-vdf reads the file
// (escapes undone), "<none>" for an app block without one; empty when the file does not parse.
QMap<QString, QString> vdfLaunchOptions(const QString &path);
