#pragma once

#include "records/GameEntry.h"

#include <QList>
#include <QStringList>

// The steamapps directories of all Steam libraries, the root's own first.
QStringList steamLibraryFolders();

// Every installed game except Steam's own tools and Lossless Scaling, sorted by name.
QList<GameEntry> scanInstalledGames();
