#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class GameLibrary;
class QLabel;
class QThread;
class QToolButton;
struct CompositorFacts;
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

    // When the compositor on PATH is a script whose option list was taken from what was kept, reads
    // its --help again once the window has been painted, on a thread of its own, and takes the list
    // when it differs: the build behind a wrapper can change while the wrapper stays as it was.
    void recheckAfterFirstPaint();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startRecheck();
    void takeRecheck(CompositorFacts probed);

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
    std::unique_ptr<QThread> recheck; // the background reading of the help, while it runs or ran
};
