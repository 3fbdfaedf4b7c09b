/*
 * Shows a line of text in a read-only edit whose height follows its width. setLine() keeps the
 * plain line in `shown` and gives the document a copy with word joiners added, so positions in the
 * two differ, and lineIndex() maps them back when a selection is copied. Heights come from the
 * view's own layout or from the second document `measure`, and are cached by width. A change of
 * text or font has to go through remeasure(), or the old heights stay in use.
 */
#include "app/LaunchLineView.h"

#include <QEvent>
#include <QMimeData>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {

// U+2060 WORD JOINER: no line break on either side of it, and nothing drawn.
constexpr char16_t wordJoiner = u'\u2060';

// The line with a word joiner at each place where a line may break other than after a blank.
QString withBreaksAtBlanksOnly(const QString &line)
{
    QString shown;
    shown.reserve(line.size() + line.size() / 4);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
    qsizetype from = 0;
    for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < line.size(); at = breaks.toNextBoundary()) {
        shown += QStringView(line).mid(from, at - from);
        // In "a-b c" the breaks are at 2 and 4: the one after the hyphen gets a joiner, the one
        // after the blank stays.
        if (!line.at(at - 1).isSpace())
            shown += QChar(wordJoiner);
        from = at;
    }
    shown += QStringView(line).mid(from);
    return shown;
}

} // namespace

LaunchLineView::LaunchLineView(QWidget *parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTabChangesFocus(true);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    // Without scroll bars, text beyond the widget's height is out of sight, so the layout has to
    // honour heightForWidth().
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    remeasure();
}

LaunchLineView::~LaunchLineView() = default;

void LaunchLineView::setLine(const QString &line)
{
    // Setting the same text again would reset the cursor and lose the user's selection.
    if (line == shown)
        return;
    shown = line;
    setPlainText(withBreaksAtBlanksOnly(line));
    remeasure();
}

void LaunchLineView::remeasure()
{
    // Only marks the copy as old; heightForWidth() refills it when it next needs it.
    measureStale = true;
    heights.clear();
    updateGeometry();
}

int LaunchLineView::heightForWidth(int width) const
{
    if (const auto known = heights.constFind(width); known != heights.cend())
        return *known;
    const QMargins margins = contentsMargins() + viewportMargins();
    const int textWidth = std::max(1, width - margins.left() - margins.right());
    qreal textHeight = 0;
    // An empty line is measured in the other branch, since the view's document does not contain
    // the placeholder.
    if (!shown.isEmpty() && textWidth == viewport()->width() && document()->textWidth() == textWidth) {
        // The width it has now, at which the view has laid the text out already.
        textHeight = document()->size().height();
    } else {
        if (measureStale) {
            measure.setDefaultFont(font());
            measure.setDocumentMargin(document()->documentMargin());
            measure.setDefaultTextOption(document()->defaultTextOption());
            // The text with its joiners, so that it wraps here exactly as in the view.
            measure.setPlainText(shown.isEmpty() ? placeholderText() : toPlainText());
            measureStale = false;
        }
        measure.setTextWidth(textWidth);
        textHeight = measure.size().height();
    }
    // Rounded up, as 33.2 cut to 33 would clip the last line.
    const int height = int(std::ceil(textHeight)) + margins.top() + margins.bottom();
    if (heights.size() > 16)
        heights.clear();
    heights.insert(width, height);
    return height;
}

// As a label that wraps: the hint is the height at a comfortable width, the minimum one line as
// wide as the longest word; the layout asks heightForWidth() for the width it gives.
QSize LaunchLineView::sizeHint() const
{
    const int width = fontMetrics().averageCharWidth() * 40;
    return {width, heightForWidth(width)};
}

QSize LaunchLineView::minimumSizeHint() const
{
    // Between 10 and 40 average characters, so a long path cannot force the window wide; the width
    // passed for the height is too large to wrap at.
    int longest = fontMetrics().averageCharWidth() * 10;
    for (const QString &word : shown.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longest = std::max(longest, fontMetrics().horizontalAdvance(word));
    const QMargins margins = contentsMargins() + viewportMargins();
    return {std::min(longest, fontMetrics().averageCharWidth() * 40) + margins.left() + margins.right(),
            heightForWidth(QWIDGETSIZE_MAX)};
}

int LaunchLineView::lineIndex(int shownPosition) const
{
    // Joiners do not count: with one after the hyphen of "a-b", shown position 3 is index 2.
    const QString text = toPlainText();
    int index = 0;
    for (int i = 0; i < shownPosition && i < text.size(); ++i) {
        if (text.at(i) != QChar(wordJoiner))
            ++index;
    }
    return index;
}

QMimeData *LaunchLineView::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    const int from = lineIndex(cursor.selectionStart());
    const int to = lineIndex(cursor.selectionEnd());
    auto *data = new QMimeData;
    // Cut from the plain line, so no joiner reaches the clipboard.
    data->setText(shown.mid(from, to - from));
    return data;
}

void LaunchLineView::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // Asks for a new layout only on a mismatch, so a settled size causes no further passes.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

void LaunchLineView::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        remeasure();
}
