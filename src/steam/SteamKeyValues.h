#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// One "key" "value" pair of a Steam key-value text, with the keys of the blocks around it.
struct KeyValuePair
{
    QStringList blocks; // keys of the enclosing blocks, outermost first
    QString key;
    QString value;

    bool operator==(const KeyValuePair &) const = default;
};

// Every pair whose value is a string, in text order; blocks are walked, not returned. Keys and
// values are quoted (a backslash escapes the next character; \n, \t, \\ and \" are undone) or
// bare words; "//" starts a comment up to the end of the line, and a bracketed condition after
// a token is passed over. A stray closing brace is ignored, and a text cut off inside a string
// ends with the pairs before it.
QList<KeyValuePair> keyValuePairs(QStringView text);
