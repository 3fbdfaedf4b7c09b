#include "steam/VdfText.h"

#include "steam/LocalConfigReader.h"

#include <QRegularExpression>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

VdfToken nextVdfToken(QStringView text, qsizetype from)
{
    const qsizetype n = text.size();
    qsizetype i = from;
    while (i < n && isVdfSpace(text[i]))
        ++i;
    if (i >= n)
        return {VdfToken::End, n, n};
    const QChar c = text[i];
    if (c == u'"')
        return {VdfToken::String, i, quotedStringEnd(text, i + 1, n)};
    if (c == u'{')
        return {VdfToken::Open, i, i + 1};
    if (c == u'}')
        return {VdfToken::Close, i, i + 1};
    qsizetype end = i;
    while (end < n && !isVdfSpace(text[end]) && text[end] != u'"' && text[end] != u'{' && text[end] != u'}')
        ++end;
    return {VdfToken::Bare, i, end};
}

bool equalsAnyCase(QStringView text, QLatin1StringView word)
{
    if (text.size() != word.size())
        return false;
    // The equal sizes make i valid in both texts. The cast to uchar keeps a Latin-1 byte above 127
    // from becoming negative and widening to a wrong code unit.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (foldAsciiCase(text[i].unicode()) != foldAsciiCase(char16_t(uchar(word[i].toLatin1()))))
            return false;
    }
    return true;
}

QStringView appKeyBefore(QStringView text, qsizetype brace)
{
    // Walks backwards from the brace. In "440" { the brace is at 6 and the closing quote at 4; the
    // digits end at the opening quote at 0, and the view covers 1 to 3. An empty key "" is
    // refused, since its quotes are adjacent.
    qsizetype i = brace - 1;
    while (i >= 0 && isVdfSpace(text[i]))
        --i;
    if (i < 0 || text[i] != u'"')
        return {};
    const qsizetype closingQuote = i--;
    while (i >= 0 && text[i].unicode() >= u'0' && text[i].unicode() <= u'9')
        --i;
    if (i < 0 || text[i] != u'"' || i + 1 == closingQuote)
        return {};
    return text.mid(i + 1, closingQuote - i - 1);
}

bool bracesHarmless(QStringView string)
{
    int depth = 0;
    for (qsizetype i = 1; i + 1 < string.size(); ++i) {
        if (string[i] == u'{') {
            ++depth;
            if (!appKeyBefore(string, i).isEmpty())
                return false;
        } else if (string[i] == u'}' && --depth < 0) {
            return false;
        }
    }
    return depth == 0;
}

const char16_t *nextBrace(const char16_t *p, const char16_t *end)
{
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi16(u'{');
    const __m128i close = _mm_set1_epi16(u'}');
    // Eight code units fill one 16-byte register; the loop runs only while that many remain, so no
    // load reads past the end.
    for (; end - p >= 8; p += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chunk, open), _mm_cmpeq_epi16(chunk, close)));
        // The mask has two bits for each code unit, hence the division: a brace at offset 3 sets
        // bits 6 and 7, the lowest set bit is 6, and 6 / 2 is 3. The lowest bit also belongs to
        // the earliest brace.
        if (mask)
            return p + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    // Takes the last seven or fewer code units, or the whole range where SSE2 is not available.
    for (; p < end; ++p) {
        if (*p == u'{' || *p == u'}')
            return p;
    }
    return end;
}

BraceCount countBraces(QStringView text)
{
    BraceCount count;
    for (const QChar c : text) {
        count.opening += c == u'{';
        count.closing += c == u'}';
    }
    return count;
}

QString anyCasePattern(QLatin1StringView word)
{
    QString pattern;
    for (const char c : word) {
        const QChar q = QLatin1Char(c);
        // "Apps" becomes [Aa][Pp][Pp][Ss]; other characters are escaped so that they stand for
        // themselves in the pattern.
        if (q.isLetter())
            pattern += QLatin1Char('[') + q.toUpper() + q.toLower() + QLatin1Char(']');
        else
            pattern += QRegularExpression::escape(QString(q));
    }
    return pattern;
}

QString decodedUtf8Stretch(QByteArrayView bytes)
{
    static constexpr QByteArrayView bom("\xef\xbb\xbf");
    qsizetype marks = 0;
    while (bytes.sliced(marks * bom.size()).startsWith(bom))
        ++marks;
    if (marks == 0)
        return bytes.isEmpty() ? QStringLiteral("") : QString::fromUtf8(bytes);
    return QString(marks, QChar(0xfeff)) + QString::fromUtf8(bytes.sliced(marks * bom.size()));
}

QString unescapedVdfValue(QStringView stored)
{
    if (!stored.contains(u'\\'))
        return stored.toString();
    QString shown;
    shown.reserve(stored.size());
    const qsizetype n = stored.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = stored[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 >= n) {
            shown += c;
            continue;
        }
        // Stepping onto the escaped character consumes it, so a doubled backslash followed by n
        // gives one backslash and an n, not a line break.
        const QChar e = stored[++i];
        if (e == u'n')
            shown += u'\n';
        else if (e == u't')
            shown += u'\t';
        else if (e == u'\\' || e == u'"')
            shown += e;
        else
            shown += stored.mid(i - 1, 2);
    }
    return shown;
}

QString escapedVdfValue(QStringView shown)
{
    // Most lines hold neither character, and are copied whole rather than a character at a time.
    const auto escaped = [](QChar c) {
        return c == u'\\' || c == u'"';
    };
    const auto first = std::find_if(shown.begin(), shown.end(), escaped);
    if (first == shown.end())
        return shown.toString();
    QString stored;
    stored.reserve(shown.size() + 8);
    // Everything before the first character to escape is copied in one piece; the loop then starts
    // at that character.
    stored.append(QStringView(shown.begin(), first));
    for (auto it = first; it != shown.end(); ++it) {
        if (escaped(*it))
            stored += u'\\';
        stored += *it;
    }
    return stored;
}
