/*
 * Reads the text once from left to right, keeping two pieces of state: the stack of open block
 * keys and at most one key that waits for its partner. The next token completes that key into a
 * pair, while an opening brace turns it into the name of a block.
 */
#include "steam/SteamKeyValues.h"

#include <optional>

namespace {

bool isBareWordEnd(QChar c)
{
    return c.isSpace() || c == u'"' || c == u'{' || c == u'}';
}

} // namespace

QList<KeyValuePair> keyValuePairs(QStringView text)
{
    QList<KeyValuePair> pairs;
    QStringList blocks;
    std::optional<QString> key; // a key read, waiting for its value or its block
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
            while (i < n && text[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'{') {
            // A brace without a key still pushes an empty name, so that its closing brace does not
            // pop the block around it.
            blocks.append(key.value_or(QString()));
            key.reset();
            ++i;
            continue;
        }
        if (c == u'}') {
            if (!blocks.isEmpty())
                blocks.removeLast();
            // A key left without a value is dropped; if kept, it would pair with the first token
            // after the block.
            key.reset();
            ++i;
            continue;
        }
        // The waiting key is kept, so "a" [x] "b" still pairs a with b; an unclosed bracket
        // swallows the rest of the text.
        if (c == u'[') {
            const qsizetype close = text.indexOf(u']', i);
            i = close < 0 ? n : close + 1;
            continue;
        }

        QString token;
        if (c == u'"') {
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                const QChar d = text[j];
                if (d == u'"') {
                    closed = true;
                    break;
                }
                // The escaped character is consumed together with its backslash, or the quote in
                // a\"b would end the string. An unknown escape such as \q keeps both characters.
                if (d == u'\\' && j + 1 < n) {
                    const QChar e = text[j + 1];
                    if (e == u'n')
                        token += u'\n';
                    else if (e == u't')
                        token += u'\t';
                    else if (e == u'\\' || e == u'"')
                        token += e;
                    else
                        token += QStringView(text).mid(j, 2);
                    j += 2;
                    continue;
                }
                token += d;
                ++j;
            }
            if (!closed)
                break;
            i = j + 1;
        } else {
            qsizetype j = i;
            while (j < n && !isBareWordEnd(text[j]))
                ++j;
            token = text.mid(i, j - i).toString();
            i = j;
        }

        if (key) {
            pairs.append({blocks, *key, token});
            key.reset();
        } else {
            key = token;
        }
    }
    return pairs;
}
