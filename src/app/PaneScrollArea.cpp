#include "app/PaneScrollArea.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

PaneScrollArea::PaneScrollArea(QWidget *pane, QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    // Tab goes to the pane's controls, not to the area around them; the area scrolls to the one
    // that has the focus.
    setFocusPolicy(Qt::NoFocus);
    setWidget(pane);
    // The pane is drawn on the window's background, as it would be without the area.
    pane->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    pane->installEventFilter(this);
}

PaneScrollArea::~PaneScrollArea() = default;

int PaneScrollArea::scrollBarWidth() const
{
    return verticalScrollBar()->sizeHint().width();
}

// Unlike QScrollArea's, not bounded to a few dozen lines of text: the pane's own hint, at whose
// width its layout is as tall as it asks.
QSize PaneScrollArea::sizeHint() const
{
    const QWidget *pane = widget();
    if (!pane)
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    const QSize hint = pane->sizeHint();
    const int height = pane->hasHeightForWidth() ? std::max(hint.height(), pane->heightForWidth(hint.width()))
                                                 : hint.height();
    return {hint.width() + scrollBarWidth() + frame, height + frame};
}

// As narrow as the pane allows beside a scroll bar, and as low as the pane's layout can be with each
// text that wraps on one line: what needs more height than that at the width given scrolls.
QSize PaneScrollArea::minimumSizeHint() const
{
    const QWidget *pane = widget();
    if (!pane)
        return QScrollArea::minimumSizeHint();
    const int frame = 2 * frameWidth();
    const QSize minimum = pane->minimumSizeHint();
    return {minimum.width() + scrollBarWidth() + frame, minimum.height() + frame};
}

// When the pane's layout changes what it needs (a longer launch line, a note shown), the area
// gives it its new height, and tells its own layout of its new hints.
bool PaneScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    return QScrollArea::eventFilter(watched, event);
}
