#pragma once

#include <QHash>
#include <QString>
#include <QTextDocument>
#include <QTextEdit>

class QMimeData;

// A launch-options line to read, select and copy. It wraps only at its blanks, so that
// "tarviksurge-gamescope" or "LD_LIBRARY_PATH=/opt/..." never splits across lines (a word longer
// than the width still breaks), and a selection copies exactly the characters of the line. Its
// height follows its width; an empty line shows the placeholder text.
class LaunchLineView : public QTextEdit
{
    Q_OBJECT

public:
    explicit LaunchLineView(QWidget *parent = nullptr);
    ~LaunchLineView() override;

    void setLine(const QString &line);
    const QString &line() const { return shown; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The line's index of a position in the text shown.
    int lineIndex(int shownPosition) const;
    // Sets up `measure` for the text and font shown now.
    void remeasure();

    QString shown;
    // A copy of the text, laid out at the widths the layout asks about other than the view's own,
    // and the heights found.
    mutable QTextDocument measure;
    mutable bool measureStale = true;
    mutable QHash<int, int> heights;
};
