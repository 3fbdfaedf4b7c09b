/*
 * Breaks long plain-text tooltips into short lines by catching tooltip events for the whole
 * application. The filter finds the text that the widget or item view would show, passes it to
 * wrappedToolTip(), and shows the result itself only when that differs; other events go on to
 * their usual handling.
 */
#include "app/ToolTips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStringList>
#include <QTextDocument>
#include <QToolTip>

namespace {

class ToolTipWrapper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const auto *help = static_cast<QHelpEvent *>(event);
        QString text;
        QRect area;
        auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget());
        // An item view's tooltip event arrives at its viewport, whose parent is the view;
        // help->pos() is then in the coordinates indexAt() expects.
        if (view && view->viewport() == widget) {
            const QModelIndex index = view->indexAt(help->pos());
            if (!index.isValid())
                return false;
            text = index.data(Qt::ToolTipRole).toString();
            area = view->visualRect(index);
        } else {
            text = widget->toolTip();
            area = widget->rect();
        }
        if (text.isEmpty() || Qt::mightBeRichText(text))
            return false;
        const QString wrapped = wrappedToolTip(text);
        if (wrapped == text)
            return false;
        QToolTip::showText(help->globalPos(), wrapped, widget, area, widget->toolTipDuration());
        // Stops the event here, or the widget would go on to show its own unwrapped text.
        return true;
    }
};

} // namespace

QString wrappedToolTip(const QString &text, int width)
{
    bool fits = true;
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        qsizetype start = 0;
        // With width 10, "aaaa bbbb cccc" is cut at the blank at 9; "cccc", from 10 on, fits.
        while (line.size() - start > width) {
            // The last blank that ends a line of at most `width` characters; else the first one
            // after, which ends a word too long for any line.
            qsizetype cut = line.lastIndexOf(QLatin1Char(' '), start + width);
            if (cut <= start)
                cut = line.indexOf(QLatin1Char(' '), start + width);
            // No blank is left, so the rest stays one line; if nothing was cut before, fits stays
            // true.
            if (cut < 0)
                break;
            fits = false;
            lines << line.mid(start, cut - start);
            start = cut + 1;
        }
        lines << line.mid(start);
    }
    if (fits && !Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + lines.join(QLatin1Char('\n')).toHtmlEscaped() +
           QStringLiteral("</p>");
}

void installToolTipWrapping()
{
    const QString name = QStringLiteral("toolTipWrapper");
    // The object name marks an earlier installation.
    if (!qApp || qApp->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *wrapper = new ToolTipWrapper(qApp);
    wrapper->setObjectName(name);
    qApp->installEventFilter(wrapper);
}
