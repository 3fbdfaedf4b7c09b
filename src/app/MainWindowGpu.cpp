#include "app/MainWindow.h"

void MainWindow::setupGpuPanel() {}
