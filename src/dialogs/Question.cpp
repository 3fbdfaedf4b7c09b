#include "dialogs/Question.h"

#include <QAbstractButton>
#include <QCoreApplication>

QMessageBox::StandardButton askQuestion(QWidget *parent, const QString &title, const QString &question,
                                        const QList<QuestionAnswer> &answers,
                                        QMessageBox::StandardButton defaultButton)
{
    // The answers merge into one set of flags, so each needs its own standard button: two sharing
    // Yes would give one button with the later text.
    QMessageBox::StandardButtons buttons;
    for (const QuestionAnswer &answer : answers)
        buttons |= answer.button;
    QMessageBox box(QMessageBox::Question, title, question, buttons, parent);
    for (const QuestionAnswer &answer : answers) {
        // The button exists only once the box is built from the flags, so its text is replaced
        // here.
        if (QAbstractButton *button = box.button(answer.button))
            button->setText(answer.text);
    }
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    box.exec();
    return box.standardButton(box.clickedButton());
}

bool confirmAction(QWidget *parent, const QString &title, const QString &question, const QString &action)
{
    return askQuestion(parent, title, question,
                       {{QMessageBox::Yes, action},
                        {QMessageBox::No, QCoreApplication::translate("Question", "&Cancel")}}) ==
           QMessageBox::Yes;
}
