#include "app/MainWindow.h"

void MainWindow::apply() {}
