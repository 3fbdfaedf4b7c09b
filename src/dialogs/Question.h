#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

// One answer to a question: the standard button that carries it, whose role decides where it
// stands, what Escape and closing the box choose, and what callers compare with; and the verb on it.
struct QuestionAnswer
{
    QMessageBox::StandardButton button;
    QString text;
};

// Asks a question in a modal box answered by doing something, each button saying what it does
// ("Close Steam and apply", "Cancel"), and returns the button chosen; Escape and the box's close
// button choose the one with the reject or no role. With NoButton as the default, the toolkit
// picks it.
QMessageBox::StandardButton askQuestion(QWidget *parent, const QString &title, const QString &question,
                                        const QList<QuestionAnswer> &answers,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// A question with one action: Yes carries the action's verb and No says "Cancel". True for Yes.
bool confirmAction(QWidget *parent, const QString &title, const QString &question, const QString &action);
