#pragma once

#include "config/CompositorCheck.h"
#include "records/GameConfig.h"

#include <QString>

struct MachineFacts;

// The rules that the settings editors hold a record to, with the sentences that say why a value is
// refused, for every front end: what the window's editors cannot take, a command refuses with the
// same words.

// Reads "WIDTHxHEIGHT" (blanks around allowed, lower-case x only) within 320x200 to 7680x4320.
// Sets width and height only when the text is valid, and says whether it was.
bool parseResolution(const QString &text, int &width, int &height);
// The form a resolution takes, for a text parseResolution refuses.
QString resolutionHint();
// The warning for a record that upscales from a render size larger than its output size; empty
// when it does not.
QString downscaleWarning(const GameConfig &config);

// The fixed frame-rate caps the user can set; below 1 is the automatic cap.
inline constexpr int lowestFixedCap = 20;
inline constexpr int highestFixedCap = 480;
// The range of a fixed cap, for a number outside it.
QString fixedCapHint();

// Why LSFG frame generation cannot be chosen without Lossless Scaling.
QString lsfgUnavailableText();
// Why the compositor cannot take the option; empty when it can.
QString compositorOptionProblem(OptionSupport support, const QString &option);
// Why HDR output cannot be turned on on this machine; empty when it can.
QString hdrProblem(const MachineFacts &machine);
// Why MangoHud's overlay cannot be had without its mangoapp program.
QString mangoappMissingText();
// Why MangoHud's overlay cannot be turned on on this machine (the compositor's --mangoapp, and
// mangoapp on PATH); empty when it can.
QString mangoHudProblem(const MachineFacts &machine);

// The form in which names are compared when they are searched or matched: compatibility-decomposed,
// without combining marks, case-folded. "Pokémon", "POKEMON" and "Ｐｏｋｅｍｏｎ" all become "pokemon".
QString nameSearchKey(const QString &text);
