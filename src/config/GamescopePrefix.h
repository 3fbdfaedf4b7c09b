#pragma once

#include <QString>

// The library path for the tarviksurge-gamescope build: TARVIKSURGE_GAMESCOPE_PREFIX when it is set
// and not empty, else the trimmed content of ~/.config/tarviksurge/gamescope-prefix, else empty.
QString readGamescopePrefix();
