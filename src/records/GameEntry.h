#pragma once

#include <QString>

// One installed game as the library scan finds it, or one of the account's non-Steam shortcuts.
struct GameEntry
{
    QString appId;         // Steam app id, decimal digits; for a shortcut its shortcutKey()
    QString name;          // display name from the app manifest (a shortcut's AppName)
    QString iconPath;      // absolute path of an icon image, or empty
    QString launchOptions; // current launch options in localconfig.vdf, or empty; a shortcut's
                           // in the same form (Steam's text escapes), from shortcuts.vdf
    QString exe = {};      // a shortcut's Exe as stored; empty for a Steam game
    QString readOnly = {}; // why the launch options cannot be edited; empty when they can

    bool operator==(const GameEntry &) const = default;
};
