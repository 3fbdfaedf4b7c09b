#pragma once

#include <QString>

// Tooltips read as short lines. Qt shows a plain-text tooltip as one line however long it is (one
// of the window's was 2,300 pixels wide), so the application shows every plain text of more than
// about 60 characters a line as rich text broken into such lines. Texts stay plain where they are
// set, and rich texts are shown as they are.

inline constexpr int toolTipLineLength = 60;

// The text as rich text of lines of at most `width` characters, broken at blanks; its own line
// breaks stay, and a word longer than a line (a path) stays whole. No markup is read from the text
// and its blanks are kept. A text whose lines all fit comes back unchanged, unless Qt would take it
// for rich text (a game's name can begin with a tag): then it comes back escaped as well.
QString wrappedToolTip(const QString &text, int width = toolTipLineLength);

// Installs, once, the application's filter that shows every plain-text tooltip wrapped: those of
// widgets and those that item views take from their models.
void installToolTipWrapping();
