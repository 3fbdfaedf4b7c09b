// The window's size, place and split, remembered from one start to the next.

#include "app/MainWindow.h"
#include "config/GameConfigStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>

#include <algorithm>
#include <utility>

namespace {

const QString geometryKey = QStringLiteral("window/geometry");
const QString splitterKey = QStringLiteral("window/splitter");

// Whether the rectangle lies within the available area of one screen.
bool fitsAScreen(const QRect &rect)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(),
                       [&](const QScreen *screen) { return screen->availableGeometry().contains(rect); });
}

} // namespace

void MainWindow::saveWindowState() const
{
    QSettings settings(settingsStoreName, settingsStoreName);
    settings.setValue(geometryKey, saveGeometry());
    settings.setValue(splitterKey, listSplitter->saveState());
    settings.sync();
}

void MainWindow::restoreWindowState()
{
    const QSettings settings(settingsStoreName, settingsStoreName);
    const QByteArray geometry = settings.value(geometryKey).toByteArray();
    // Qt moves a saved place that lies off the screens back onto one and refuses a geometry saved
    // on a screen of quite another size; a window that still does not fit, or that would be smaller
    // than its contents allow (a damaged record), starts afresh. The normal geometry is the one a
    // maximised window returns to.
    const auto usable = [this] {
        const QRect normal = normalGeometry();
        const QSize minimum = minimumSizeHint();
        return normal.width() >= minimum.width() && normal.height() >= minimum.height() &&
               fitsAScreen(normal);
    };
    if (geometry.isEmpty() || !restoreGeometry(geometry) || !usable())
        placeAsAtFirstStart();
    const QByteArray split = settings.value(splitterKey).toByteArray();
    if (!split.isEmpty() && listSplitter->restoreState(split))
        keepSplit(split);
}

// The saved sizes are the list's and the settings' shares of the width the window had. The window's
// first width is another (a maximised window is laid out at its normal size before the desktop
// maximises it), and a splitter gives a change of width to its panes by their stretch, so the
// shares are put back at each new width, until the user moves the split.
void MainWindow::keepSplit(const QByteArray &split)
{
    class SplitKeeper : public QObject
    {
    public:
        SplitKeeper(QSplitter *splitter, QByteArray split) : QObject(splitter), split(std::move(split))
        {
            connect(splitter, &QSplitter::splitterMoved, this, &QObject::deleteLater);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Resize) {
                static_cast<QSplitter *>(watched)->restoreState(split);
            }
            return false;
        }

    private:
        QByteArray split;
    };
    listSplitter->installEventFilter(new SplitKeeper(listSplitter, split));
}

void MainWindow::placeAsAtFirstStart()
{
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown) {
        resize(minimumSizeHint());
        return;
    }
    const QRect available = shown->availableGeometry();
    // The minimum size leaves the wrapped launch line no room; the size hint is what the contents
    // need to be read.
    const QSize minimum = minimumSizeHint().expandedTo(sizeHint());
    const QSize wanted = available.size() * 2 / 3;
    const QSize size(std::min(std::max(wanted.width(), minimum.width()), available.width()),
                     std::min(std::max(wanted.height(), minimum.height()), available.height()));
    resize(size);
    move(available.center() - QPoint(size.width() / 2, size.height() / 2));
}
