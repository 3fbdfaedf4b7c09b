#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

class GameLibrary;
class QLabel;
class QToolButton;
struct CompositorHelp;

// "This tarviksurge-gamescope" and, when its help named one, its version: the compositor as the
// window names it.
QString compositorName(const CompositorHelp &help);

// The warning strip above the GPU panel, in the manner of a KDE message widget: a tinted, framed
// band with an icon, the text, and what to do in its tooltip. It says when the compositor that
// managed games start is missing, cannot be read or lacks options their lines use, what the lines
// lose by leaving out options it does not list, and when the gamescope library prefix cannot be used; "Check
// again" looks for the compositor again. Hidden while all is well.
class CompositorStrip : public QFrame
{
    Q_OBJECT

public:
    explicit CompositorStrip(GameLibrary &library, QWidget *parent = nullptr);
    ~CompositorStrip() override;

    // The strip's controls, in the order Tab goes through them.
    QList<QWidget *> tabOrder() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Looks the compositor up on PATH again and reads its options when the program changed (or
    // could not be read last time).
    void checkCompositor();
    void showCompositorState();
    // Adds the strip's line and advice about the options the lines leave out, if any.
    void showLeftOutOptions(QStringList &lines, QStringList &advice) const;

    GameLibrary &library;
    QLabel *iconLabel = nullptr;
    QLabel *textLabel = nullptr;
    QToolButton *againButton = nullptr;
};
