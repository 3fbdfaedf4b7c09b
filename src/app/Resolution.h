#pragma once

#include <QString>

// Reads "WIDTHxHEIGHT" (blanks around allowed, lower-case x only) within 320x200 to 7680x4320.
// Sets width and height only when the text is valid, and says whether it was.
bool parseResolution(const QString &text, int &width, int &height);
