#pragma once

#include <QScrollArea>

class QEvent;

// Holds a pane whose texts wrap (a launch line grows with its text) and that may therefore need
// more height than the window gives it: the pane gets the area's width (never less than its own
// minimum width, with room kept for the scroll bar), and the height its layout asks for at that
// width, or the area's height when that is more. When the area is lower than that, it scrolls up
// and down; it never scrolls sideways. Its size hint is the pane's, so that a window with room
// shows the whole pane, and its minimum the pane's minimum.
class PaneScrollArea : public QScrollArea
{
public:
    explicit PaneScrollArea(QWidget *pane, QWidget *parent = nullptr);
    ~PaneScrollArea() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int scrollBarWidth() const;
};
