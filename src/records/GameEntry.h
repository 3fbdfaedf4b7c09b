#pragma once

#include <QString>

// One installed game as the library scan finds it.
struct GameEntry
{
    QString appId;         // Steam app id, decimal digits
    QString name;          // display name from the app manifest
    QString iconPath;      // absolute path of an icon image, or empty
    QString launchOptions; // current launch options in localconfig.vdf, or empty

    bool operator==(const GameEntry &) const = default;
};
