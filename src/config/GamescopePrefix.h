#pragma once

#include <QString>

// The library path for the tarviksurge-gamescope build: TARVIKSURGE_GAMESCOPE_PREFIX when it is set
// and not empty, else the trimmed content of ~/.config/tarviksurge/gamescope-prefix, else empty.
QString readGamescopePrefix();

// Where the prefix holds a character that no launch line carries: a single or a double quote, a
// backslash or a control character. The line gives the path to the shell in single quotes, which
// nothing inside can close or escape; -1 when the prefix is usable. Lines are built without an
// unusable prefix.
qsizetype unusablePrefixCharacter(const QString &prefix);
