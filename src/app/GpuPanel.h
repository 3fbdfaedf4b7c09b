#pragma once

#include <QGroupBox>
#include <QList>
#include <QString>

class GameLibrary;
class QComboBox;
class QLabel;

// The "GPUs" box: the compositing GPU, the choice of the rendering GPU for every managed game, a
// note on GPUs of the same model, and the estimate of what copying a game's frames between the two
// costs. That estimate is about the current game, so it is shown under that game's launch line:
// the settings pane places copyBudgetView() there, and this panel keeps it up to date.
class GpuPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit GpuPanel(GameLibrary &library, QWidget *parent = nullptr);
    ~GpuPanel() override;

    // Shows the GPUs the library holds and its choice of rendering GPU; once, after they were
    // probed. From then on, choosing an entry chooses that GPU in the library.
    void showGpus();
    // The game whose frames the estimate is about; empty for none.
    void showGame(const QString &appId);
    // The estimate, for the settings pane to show under the launch line.
    QLabel *copyBudgetView() const { return copyBudgetLabel; }
    // The panel's controls, in the order Tab goes through them.
    QList<QWidget *> tabOrder() const;

private:
    // The note on GPUs of the same model, which only their PCI addresses tell apart.
    void updateGpuNote();
    // The cost of copying the current game's frames between the two GPUs.
    void updateCopyBudget();

    GameLibrary &library;
    QString currentGame;

    QLabel *gpuInfoLabel = nullptr;
    QComboBox *renderGpuCombo = nullptr;
    QLabel *gpuNoteLabel = nullptr;
    QLabel *copyBudgetLabel = nullptr;
};
