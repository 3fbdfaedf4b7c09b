#pragma once

// Lexical pieces of Steam's key-value text that the localconfig.vdf reader and writer share.

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

// White space as the patterns' \s sees it (no Unicode properties): ASCII white space only.
inline bool isVdfSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

// One token as a VDF parser reads the text: a quoted string with backslash escapes, a brace, or a
// bare word (a run of anything else up to white space, a quote or a brace).
struct VdfToken
{
    enum Kind { End, String, Open, Close, Bare };
    Kind kind = End;
    qsizetype start = -1; // its first character (a string's opening quote)
    qsizetype end = -1;   // just past its last character; -1 for a string that never closes
};

// The first token at or after `from`, white space skipped; End at the end of the text.
VdfToken nextVdfToken(QStringView text, qsizetype from);

// Whether the text is a non-empty run of the ASCII digits 0-9 (an app id, a numbered entry).
inline bool isAsciiNumber(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    return !text.isEmpty();
}

// The ASCII letter in lower case; any other character as it is.
inline char16_t foldAsciiCase(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Whether the text equals the word, ASCII letters compared in any case (as Steam compares keys).
bool equalsAnyCase(QStringView text, QLatin1StringView word);

// When the '{' at `brace` ends a quoted decimal key followed only by white space, the key: what
// the pattern "<id>"\s*\{ sees in front of it.
QStringView appKeyBefore(QStringView text, qsizetype brace);

// Whether the braces inside a quoted string leave brace counting and a parser in agreement: they
// pair up among themselves, and none of them looks like the block of an app to the pattern
// "<id>"\s*\{. `string` starts at the string's opening quote and ends at its closing one.
bool bracesHarmless(QStringView string);

// The next '{' or '}' in [p, end), or end. Files are megabytes of text with few braces.
const char16_t *nextBrace(const char16_t *p, const char16_t *end);

// How many opening and closing braces a text holds, quoted or not.
struct BraceCount
{
    qsizetype opening = 0;
    qsizetype closing = 0;
    bool operator==(const BraceCount &) const = default;
};

BraceCount countBraces(QStringView text);

// A regular expression that matches the word with its ASCII letters in either case, and nothing
// else: a case-insensitive option would also let non-ASCII letters match by their Unicode case
// folding.
QString anyCasePattern(QLatin1StringView word);

// The text QString::fromUtf8 gives a stretch of a file's bytes that begins just after an ASCII byte
// (or at the start of a file that has no byte order mark) and ends just before one or at the end:
// that stretch of the text of the whole file. In UTF-8 an ASCII byte is never part of another
// character, also where a broken sequence stands before it (each of its bytes is one U+FFFD), so the
// stretch decodes on its own; only a byte order mark at its start, which fromUtf8 leaves out of
// what it is given, is a U+FEFF inside a file. Empty but not null for no bytes.
QString decodedUtf8Stretch(QByteArrayView bytes);

// A value of Steam's file as Steam shows it (in the launch options box, for instance): the escapes
// \" \\ \n and \t undone; a backslash before any other character stays, with that character.
QString unescapedVdfValue(QStringView stored);

// A value in the form Steam writes it into its file: '"' and '\\' escaped with a backslash, every
// other character as it is. unescapedVdfValue gives the value back.
QString escapedVdfValue(QStringView shown);
