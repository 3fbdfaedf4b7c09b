#pragma once

#include <QString>

// Canonical path of the Steam root under the home directory (the first of ~/.steam/steam and
// ~/.local/share/Steam that holds "steamapps"), or empty when Steam is not installed.
QString steamRoot();

// localconfig.vdf of the Steam account used most recently, or empty.
QString steamLocalConfigPath();
