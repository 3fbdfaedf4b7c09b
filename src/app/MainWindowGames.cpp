#include "app/MainWindow.h"

void MainWindow::loadGames() {}
const GameEntry *MainWindow::currentGame() const { return nullptr; }
void MainWindow::updateGameSettings() {}
void MainWindow::showGameConfig() {}
QString MainWindow::frameCapText() const { return {}; }
void MainWindow::onControlChanged() {}
void MainWindow::onItemChanged(QListWidgetItem *) {}
void MainWindow::openAdvanced() {}
QString MainWindow::desiredLaunchOptions(const GameEntry &game) const { return game.launchOptions; }
void MainWindow::updatePendingSummary() {}
