#pragma once

#include <QString>

// One game's choices for running it inside the gamescope compositor.
// The field names double as the keys of the accounts' memory files, which list every field once
// (the field table in config/AccountMemory.cpp).
struct GameConfig
{
    bool upscaling = true; // FSR from renderW x renderH to outputW x outputH
    int renderW = 1280;
    int renderH = 720;
    int outputW = 1920;
    int outputH = 1080;
    bool framegen = true;
    int fgbackend = 0; // 0 = MCFI (built-in), 1 = LSFG (needs Lossless Scaling)
    int holdback = 1;  // frames held back by frame generation
    bool framecap = true;
    int caphz = 0;         // below 1 means automatic: 75 % of the refresh rate
    bool renderres = true; // interpolate at render resolution
    int pacing = 0;        // presenter pacing times ten: 0 off, 22 balanced, 14 aggressive
    bool debugoverlay = false;
    bool hdr = false;      // HDR output: the compositor's --hdr-enabled, DXVK_HDR=1 for the game
    bool mangohud = false; // MangoHud's performance overlay, through the compositor's --mangoapp
    // The user's own launch options in Steam's form, "PROTON_ENABLE_NVAPI=1 gamemoderun %command%
    // -dx11": variable assignments, then wrapper commands, before %command%, the game's arguments
    // after it; a text without %command% is arguments only. Written as Steam's box shows it,
    // without the escapes of Steam's file.
    QString ownOptions;

    bool operator==(const GameConfig &) const = default;
};
