#include "support/WindowDriver.h"

#include "app/LaunchLineView.h"
#include "app/ToolTips.h"
#include "config/GamescopePrefix.h"
#include "library/GameLibrary.h"
#include "probe/CompositorProbe.h"
#include "probe/GpuProbe.h"
#include "probe/HostEnvironment.h"
#include "probe/RefreshRate.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTextDocument>

QString pendingStatus(int games, bool steamRunning)
{
    // Zero returns before the Steam sentence, so a running Steam changes nothing when no game is
    // pending.
    if (games == 0)
        return QStringLiteral("No pending changes.");
    const QString count = games == 1 ? QStringLiteral("1 game with pending changes.")
                                     : QStringLiteral("%1 games with pending changes.").arg(games);
    return steamRunning ? count + QStringLiteral(" Steam must close briefly to apply.") : count;
}

QString closeSteamQuestion()
{
    return QStringLiteral(
        "Steam stores launch options in a file it rewrites on exit, so it must be closed to "
        "apply changes.\n\nClose Steam now? You can start it again when the changes are "
        "written.");
}

QString copyBudgetAdvice()
{
    // Starts with the full stop that ends the sentence of figures, so it is appended to them
    // without a separator.
    return QStringLiteral(
        ". The link may not keep up, so frames can come late or be dropped. A lower frame cap "
        "or render resolution helps, or rendering on the display GPU.");
}

QStringList comboTexts(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

void fillLibrary(GameLibrary &library, const HostPaths &host)
{
    library.setGamescopePrefix(readGamescopePrefix());
    const DisplayMode display = probeDisplayMode();
    library.setRefreshRate(display.refreshHz);
    library.setDisplaySize(display.width, display.height);
    library.setGpus(probeGpus(host.drmDir, host.pciIdsFiles));
    library.rescan();
    library.setCompositor(probeCompositor(environmentEntries(), std::nullopt));
}

QModelIndex gameIndex(MainWindow &window, const QString &appId)
{
    // The scan runs on the source model, so a game hidden by the search is still found. The index
    // returned belongs to that model and must go through mapFromSource before the list view can
    // use it.
    const auto *filter = qobject_cast<QSortFilterProxyModel *>(
        window.findChild<QListView *>(QStringLiteral("gameList"))->model());
    const QAbstractItemModel *games = filter->sourceModel();
    for (int row = 0; row < games->rowCount(); ++row) {
        const QModelIndex index = games->index(row, 0);
        if (index.data(Qt::UserRole).toString() == appId)
            return index;
    }
    return {};
}

QStringList shownGames(MainWindow &window)
{
    const QAbstractItemModel *shown = window.findChild<QListView *>(QStringLiteral("gameList"))->model();
    QStringList ids;
    for (int row = 0; row < shown->rowCount(); ++row)
        ids << shown->index(row, 0).data(Qt::UserRole).toString();
    return ids;
}

QListView *TestWindow::list()
{
    return get<QListView>("gameList");
}

Qt::CheckState TestWindow::checkState(const QString &appId)
{
    // A game that is not listed has an invalid index, whose empty data converts to 0 and so reads
    // as Unchecked.
    return static_cast<Qt::CheckState>(item(appId).data(Qt::CheckStateRole).toInt());
}

QString TestWindow::toolTip(const QString &appId)
{
    return shownText(item(appId).data(Qt::ToolTipRole).toString());
}

QString shownText(const QString &toolTip)
{
    // Plain text is returned untouched because setHtml would collapse its line breaks and runs of
    // spaces.
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

QString shownToolTip(const QString &plain)
{
    return shownText(wrappedToolTip(plain));
}

QIcon TestWindow::icon(const QString &appId)
{
    return item(appId).data(Qt::DecorationRole).value<QIcon>();
}

void TestWindow::setChecked(const QString &appId, bool on)
{
    // Writes to the source model, so a game hidden by the search can be checked too. An index
    // hands out its model as const, hence the cast. The game must be listed, since an invalid
    // index has no model.
    const QModelIndex index = item(appId);
    const_cast<QAbstractItemModel *>(index.model())
        ->setData(index, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TestWindow::select(const QString &appId)
{
    // A game hidden by the search maps to an invalid index and so cannot be made current; clear
    // the search first.
    const auto *filter = qobject_cast<QSortFilterProxyModel *>(list()->model());
    list()->setCurrentIndex(filter->mapFromSource(item(appId)));
}

QString TestWindow::current()
{
    return list()->currentIndex().data(Qt::UserRole).toString();
}

int TestWindow::currentRow()
{
    const QModelIndex index = list()->currentIndex();
    return index.isValid() ? index.row() : -1;
}

QString TestWindow::currentName()
{
    return list()->currentIndex().data(Qt::DisplayRole).toString();
}

int TestWindow::rows()
{
    return list()->model()->rowCount();
}

QString TestWindow::note()
{
    return get<LaunchLineView>("noteLabel")->line();
}

QString TestWindow::status()
{
    return get<QLabel>("statusLabel")->text();
}

void TestWindow::apply()
{
    // click() does nothing on a disabled button, just as for a user.
    get<QPushButton>("applyButton")->click();
}

void TestWindow::refresh()
{
    get<QPushButton>("refreshButton")->click();
}

QMap<QString, QString> vdfLaunchOptions(const QString &path)
{
    // The script looks keys up in exactly this letter case. A file that spells a block
    // differently, such as "valve", raises KeyError and ends in the warning and the empty map
    // below.
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import sys, json, vdf\n"
             "d = vdf.load(open(sys.argv[1], encoding='utf-8'))\n"
             "apps = d['UserLocalConfigStore']['Software']['Valve']['Steam']['apps']\n"
             "json.dump({k: v.get('LaunchOptions', '<none>') for k, v in apps.items()}, sys.stdout)\n"),
         path});
    // Also true when python3 could not be started. The warning tells this empty result from that
    // of a file whose "apps" block is empty.
    if (!python.waitForFinished(20000) || python.exitCode() != 0) {
        qWarning("python3-vdf failed: %s", python.readAllStandardError().constData());
        return {};
    }
    QMap<QString, QString> values;
    const QJsonObject object = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        values.insert(it.key(), it.value().toString());
    return values;
}

HostPaths writeFakeGpus(const QString &root)
{
    return {writeDrmTree(root + QStringLiteral("/sys"), twoGpus()), {writePciIds(root)}};
}

QList<GpuInfo> probeFakeGpus(const QString &root)
{
    const HostPaths host = writeFakeGpus(root);
    return probeGpus(host.drmDir, host.pciIdsFiles);
}

void putFakeXrandrOnPath(const QString &root, const QString &rate)
{
    writeFakeXrandr(root + QStringLiteral("/bin"), rate);
    // The old PATH is kept behind the new folder because the fake xrandr itself runs cat. With
    // repeated calls the latest folder wins.
    qputenv("PATH", QFile::encodeName(root) + "/bin:" + qgetenv("PATH"));
}

void putFakeCompositorOnPath(const QString &root, const QString &build)
{
    writeFakeCompositor(root + QStringLiteral("/compositor"), build);
    qputenv("PATH", QFile::encodeName(root) + "/compositor:" + qgetenv("PATH"));
}

HostPaths writeFakeMachine(const QString &root, const QString &rate)
{
    // The two programs are found through PATH alone; the value returned covers just the GPU files.
    putFakeXrandrOnPath(root, rate);
    putFakeCompositorOnPath(root);
    return writeFakeGpus(root);
}
