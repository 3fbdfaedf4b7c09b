#pragma once

#include "records/GameConfig.h"

#include <QString>

// Settings that several games follow: a record without own options, under a name the user chose.
// Games refer to it by its id, which stays when the name changes, so that a renamed profile keeps
// its followers in every account.
struct Profile
{
    QString id;          // fixed when the profile is made; never shown
    QString name;        // what the user calls it; unique among the profiles
    GameConfig settings; // its ownOptions are always empty: own options belong to a game

    bool operator==(const Profile &) const = default;
};
