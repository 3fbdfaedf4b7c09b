#pragma once

#include "records/GameConfig.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

struct MachineFacts;

// A game's settings by the names the command line gives them, each with its value as text:
//   upscaling=on|off  render=WIDTHxHEIGHT  output=WIDTHxHEIGHT  framegen=on|off  method=mcfi|lsfg
//   holdback=1|2  cap=auto|off|FPS  pacing=off|balanced|aggressive  interpolate=on|off
//   overlay=on|off  hdr=on|off  mangohud=on|off  own=TEXT
// Each value that settingFields() gives is one that applySetting() takes back.

// The names, in the order settingFields() lists them.
QStringList settingNames();

// Every setting of the record with its value, in the order of settingNames().
QList<std::pair<QString, QString>> settingFields(const GameConfig &config);

// Why applySetting refused an assignment.
struct SettingRefusal
{
    enum class Kind {
        None,
        Malformed,   // not NAME=VALUE, an unknown name, or a value that setting never takes
        Unavailable, // a value this machine cannot run (LSFG without Lossless Scaling, ...)
    };
    Kind kind = Kind::None;
    QString message;

    explicit operator bool() const { return kind != Kind::None; }
};

// Sets one "NAME=VALUE" on the record, held to the rules of the window's editors (see
// library/SettingRules.h) on this machine; `lsfgAvailable` says whether Lossless Scaling was found.
// On refusal the record is left as it was.
SettingRefusal applySetting(GameConfig &config, const QString &assignment, const MachineFacts &machine,
                            bool lsfgAvailable);
