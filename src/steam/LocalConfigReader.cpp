#include "steam/LocalConfigReader.h"

#include "steam/VdfText.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char16_t launchOptionsKey[] = u"\"LaunchOptions\"";

// The reader works on code units: the UTF-16 of a text, or the UTF-8 bytes of a file. Everything that
// gives the file its shape - quotes, braces, backslashes, white space, the ASCII letters and digits
// of the keys - is ASCII, and in UTF-8 an ASCII byte is never part of another character, also where
// a broken sequence stands in front of it: QString::fromUtf8 turns each byte of such a sequence
// into one U+FFFD and reads the next byte afresh. So the walks below find the same places in the
// bytes as in the text those bytes decode to, and a value between two quotes decodes on its own
// to what the whole text holds there.
template <typename Unit>
inline uint unitValue(Unit c)
{
    return std::make_unsigned_t<Unit>(c);
}

template <typename Unit>
inline bool isSpaceUnit(Unit c)
{
    return isVdfSpace(QChar(char16_t(unitValue(c))));
}

// The first of the given ASCII characters in [p, end), or end.
template <typename Unit, typename... Chars>
const Unit *findAnyOf(const Unit *p, const Unit *end, Chars... chars)
{
#if defined(__SSE2__)
    constexpr qsizetype lanes = 16 / qsizetype(sizeof(Unit));
    for (; end - p >= lanes; p += lanes) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i hits = _mm_setzero_si128();
        if constexpr (sizeof(Unit) == 1)
            ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(char(chars))))), ...);
        else
            ((hits = _mm_or_si128(hits, _mm_cmpeq_epi16(chunk, _mm_set1_epi16(short(chars))))), ...);
        if (const int mask = _mm_movemask_epi8(hits))
            return p + __builtin_ctz(unsigned(mask)) / int(sizeof(Unit));
    }
#endif
    for (; p < end; ++p) {
        if (((unitValue(*p) == uint(chars)) || ...))
            return p;
    }
    return end;
}

// The next '"', '{' or '}' in [p, end), or end: the characters that give a VDF text its shape.
template <typename Unit>
const Unit *nextStructural(const Unit *p, const Unit *end)
{
    return findAnyOf(p, end, '"', '{', '}');
}

template <typename Unit>
const Unit *nextBraceUnit(const Unit *p, const Unit *end)
{
    return findAnyOf(p, end, '{', '}');
}

// As quotedStringEnd, on [data, data + limit).
template <typename Unit>
qsizetype quotedEnd(const Unit *data, qsizetype from, qsizetype limit)
{
    for (qsizetype i = from; i < limit;) {
        i = findAnyOf(data + i, data + limit, '"', '\\') - data;
        if (i == limit)
            break;
        if (data[i] == '"')
            return i + 1;
        i += 2; // a backslash and the character it escapes
    }
    return -1;
}

// Index of the first occurrence of the needle (four units or more) in [h, h + size) at or after
// `from`, or -1; with `anyCase`, ASCII letters match in either case (the needle given in lower
// case). Compares two of the needle's units a register at a time: the second and the last but one,
// since the needles here begin and end with quotes, which are everywhere.
template <typename Unit>
qsizetype findUnits(const Unit *h, qsizetype size, const Unit *w, qsizetype n, qsizetype from, bool anyCase)
{
    const auto equalAt = [&](qsizetype at) {
        if (!anyCase)
            return std::equal(w, w + n, h + at);
        return std::equal(w, w + n, h + at, [](Unit a, Unit b) {
            return unitValue(a) == foldAsciiCase(char16_t(unitValue(b)));
        });
    };
    qsizetype i = from;
#if defined(__SSE2__)
    constexpr qsizetype lanes = 16 / qsizetype(sizeof(Unit));
    // A lower-case letter matches either case where its 0x20 bit is set before comparing.
    const auto foldBit = [anyCase](Unit c) {
        return anyCase && unitValue(c) >= 'a' && unitValue(c) <= 'z' ? 0x20 : 0;
    };
    const auto splat = [](int c) {
        if constexpr (sizeof(Unit) == 1)
            return _mm_set1_epi8(char(c));
        else
            return _mm_set1_epi16(short(c));
    };
    const auto equal = [](__m128i a, __m128i b) {
        if constexpr (sizeof(Unit) == 1)
            return _mm_cmpeq_epi8(a, b);
        else
            return _mm_cmpeq_epi16(a, b);
    };
    const __m128i second = splat(int(unitValue(w[1])));
    const __m128i secondFold = splat(foldBit(w[1]));
    const __m128i butLast = splat(int(unitValue(w[n - 2])));
    const __m128i butLastFold = splat(foldBit(w[n - 2]));
    for (; i + n + lanes <= size; i += lanes) {
        const __m128i a =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + 1)), secondFold);
        const __m128i b =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + n - 2)), butLastFold);
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(equal(a, second), equal(b, butLast))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            const qsizetype at = i + bit / int(sizeof(Unit));
            if (equalAt(at))
                return at;
            mask &= ~((sizeof(Unit) == 1 ? 1u : 3u) << bit);
        }
    }
#endif
    for (; i + n <= size; ++i) {
        if (equalAt(i))
            return i;
    }
    return -1;
}

// Index of the first occurrence of `needle` in `haystack` at or after `from`, or -1; with
// `anyCase`, ASCII letters match in either case (the needle given in lower case).
qsizetype findText(QStringView haystack, QStringView needle, qsizetype from, bool anyCase = false)
{
    if (needle.size() < 4 || from < 0)
        return haystack.indexOf(needle, from, anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return findUnits(haystack.utf16(), haystack.size(), needle.utf16(), needle.size(), from, anyCase);
}

// Each match of `pattern`, a literal `prefix` followed by white space and one more character, in
// text order as a global match finds them; f(start, end) returns false to stop. The pattern runs
// only on the few characters a match can cover: on the whole of a file of megabytes, every run
// would first check all of it for valid UTF-16.
template <typename F>
void forEachKeyMatch(const QString &text, QStringView prefix, const QRegularExpression &pattern, F &&f)
{
    const QStringView view(text);
    const qsizetype n = view.size();
    for (qsizetype from = 0; (from = findText(view, prefix, from)) >= 0;) {
        qsizetype windowEnd = from + prefix.size();
        while (windowEnd < n && isVdfSpace(view[windowEnd]))
            ++windowEnd;
        windowEnd = std::min(n, windowEnd + 1);
        const QRegularExpressionMatch match =
            pattern.match(view.mid(from, windowEnd - from), 0, QRegularExpression::NormalMatch,
                          QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch()) {
            ++from;
            continue;
        }
        if (!f(from, from + match.capturedEnd()))
            return;
        from += std::max<qsizetype>(match.capturedEnd(), 1);
    }
}

// The first "LaunchOptions" entry in text[open, close): the block from an app block's '{' up to,
// not including, its '}'; with `anyCase`, the key in any letter case. A value runs to the first
// double quote that no backslash escapes and is returned with its escapes as stored, so that it can
// be shown and written back unchanged.
QString launchOptionsIn(const QString &text, qsizetype open, qsizetype close, bool anyCase)
{
    static const QString valuePattern = QStringLiteral(R"re("\s*"((?:[^"\\]++|\\[\s\S])*+)")re");
    static const QRegularExpression entry(QStringLiteral("\"LaunchOptions") + valuePattern);
    static const QRegularExpression anyCaseEntry(
        QLatin1Char('"') + anyCasePattern(QLatin1StringView("LaunchOptions")) + valuePattern);
    const QStringView block = QStringView(text).mid(open, close - open);
    const QStringView key = anyCase ? QStringView(u"\"launchoptions\"") : QStringView(launchOptionsKey);
    const QRegularExpression &pattern = anyCase ? anyCaseEntry : entry;
    // The key is looked up as text; at each place it occurs, the pattern decides, run on no more
    // than the entry: the key, white space, and a quoted string up to its first unescaped quote.
    for (qsizetype from = 0; (from = findText(block, key, from, anyCase)) >= 0; ++from) {
        qsizetype quote = from + key.size();
        while (quote < block.size() && isVdfSpace(block[quote]))
            ++quote;
        if (quote >= block.size() || block[quote] != u'"')
            continue;
        const qsizetype end = quotedStringEnd(block, quote + 1, block.size());
        if (end < 0)
            continue;
        const QRegularExpressionMatch match =
            pattern.match(block.mid(from, end - from), 0, QRegularExpression::NormalMatch,
                          QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            continue;
        QString value = match.captured(1);
        if (value.isNull())
            value = QStringLiteral(""); // present but empty: not null
        return value;
    }
    return {};
}

// The place of the first "LaunchOptions" entry's value in [open, close) of the file's bytes, found
// as launchOptionsIn finds it in the text: the value's first byte and its size, or (-1, 0). Each
// test of the pattern there is made by hand, since in text that came from UTF-8 it holds wherever
// the key, white space and a closed quoted string follow each other.
std::pair<qsizetype, qsizetype> launchOptionsPlaceIn(const char *data, qsizetype open, qsizetype close,
                                                     bool anyCase)
{
    static constexpr char exact[] = "\"LaunchOptions\"";
    static constexpr char folded[] = "\"launchoptions\"";
    constexpr qsizetype keySize = qsizetype(sizeof exact) - 1;
    const char *block = data + open;
    const qsizetype size = close - open;
    for (qsizetype from = 0;
         (from = findUnits(block, size, anyCase ? folded : exact, keySize, from, anyCase)) >= 0; ++from) {
        qsizetype quote = from + keySize;
        while (quote < size && isSpaceUnit(block[quote]))
            ++quote;
        if (quote >= size || block[quote] != '"')
            continue;
        const qsizetype end = quotedEnd(block, quote + 1, size);
        if (end < 0)
            continue;
        return {open + quote + 1, end - quote - 2};
    }
    return {-1, 0};
}

// How many UTF-16 units the text has where a stretch of the file's bytes stands, as
// decodedUtf8Stretch takes one: one for each character of up to three bytes, two for one of four,
// and one for each byte of a broken sequence.
qsizetype utf16Size(QByteArrayView bytes)
{
    if (bytes.isValidUtf8()) {
        qsizetype units = 0;
        for (const char c : bytes)
            units += (uchar(c) & 0xc0) != 0x80 ? (uchar(c) >= 0xf0 ? 2 : 1) : 0;
        return units;
    }
    // Broken sequences are rare; decoding them is the one sure count. In pieces that each end with
    // an ASCII byte (so that no sequence is cut, and the next piece is a stretch too), small enough
    // to stay in the cache.
    qsizetype units = 0;
    while (!bytes.isEmpty()) {
        qsizetype cut = std::min<qsizetype>(bytes.size(), 64 * 1024);
        while (cut < bytes.size() && uchar(bytes[cut - 1]) >= 0x80)
            ++cut;
        units += decodedUtf8Stretch(bytes.first(cut)).size();
        bytes = bytes.sliced(cut);
    }
    return units;
}

// As nextVdfToken, on code units.
template <typename Unit>
VdfToken nextToken(const Unit *data, qsizetype n, qsizetype from)
{
    qsizetype i = from;
    while (i < n && isSpaceUnit(data[i]))
        ++i;
    if (i >= n)
        return {VdfToken::End, n, n};
    const uint c = unitValue(data[i]);
    if (c == '"')
        return {VdfToken::String, i, quotedEnd(data, i + 1, n)};
    if (c == '{')
        return {VdfToken::Open, i, i + 1};
    if (c == '}')
        return {VdfToken::Close, i, i + 1};
    qsizetype end = i;
    while (end < n && !isSpaceUnit(data[end]) && unitValue(data[end]) != '"' && unitValue(data[end]) != '{' &&
           unitValue(data[end]) != '}')
        ++end;
    return {VdfToken::Bare, i, end};
}

// Whether the units equal the word, ASCII letters compared in any case (as Steam compares keys).
template <typename Unit>
bool unitsEqualAnyCase(const Unit *p, qsizetype n, QLatin1StringView word)
{
    if (n != word.size())
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        if (foldAsciiCase(char16_t(unitValue(p[i]))) != foldAsciiCase(char16_t(uchar(word[i].toLatin1()))))
            return false;
    }
    return true;
}

// Just past the '}' that closes the block whose '{' lies just before `from`, as a VDF parser pairs
// braces (braces inside quoted strings do not count), or -1 when it never closes.
template <typename Unit>
qsizetype skipBlock(const Unit *data, qsizetype size, qsizetype from)
{
    const Unit *end = data + size;
    int depth = 1;
    for (const Unit *p = data + from; (p = nextStructural(p, end)) < end;) {
        if (*p == '"') {
            const qsizetype stringEnd = quotedEnd(data, p - data + 1, size);
            if (stringEnd < 0)
                return -1;
            p = data + stringEnd;
        } else if (*p++ == '{') {
            ++depth;
        } else if (--depth == 0) {
            return p - data;
        }
    }
    return -1;
}

// The '{' of Steam's own block of per-game settings, "apps" directly inside UserLocalConfigStore >
// Software > Valve > Steam, each key in any letter case, read as a VDF parser reads the text (as
// Steam and other tools see the file, whatever braces its values hold). The first such block in
// text order; -1 when there is none, or the text stops making sense as VDF before one is found.
template <typename Unit>
qsizetype steamPathAppsBrace(const Unit *data, qsizetype size)
{
    static constexpr QLatin1StringView path[] = {QLatin1StringView("UserLocalConfigStore"),
                                                 QLatin1StringView("Software"), QLatin1StringView("Valve"),
                                                 QLatin1StringView("Steam"), QLatin1StringView("apps")};
    constexpr int last = int(std::size(path)) - 1;
    int level = -1; // the innermost open block on the path; -1 outside all of them
    bool expectKey = true;
    VdfToken key; // the string just read, when it was read as a key
    for (qsizetype i = 0;;) {
        const VdfToken token = nextToken(data, size, i);
        switch (token.kind) {
        case VdfToken::End:
            return -1;
        case VdfToken::String:
            if (token.end < 0)
                return -1;
            key = expectKey ? token : VdfToken();
            expectKey = !expectKey;
            i = token.end;
            continue;
        case VdfToken::Bare:
            key = VdfToken();
            expectKey = !expectKey;
            i = token.end;
            continue;
        case VdfToken::Open:
            if (key.kind == VdfToken::String &&
                unitsEqualAnyCase(data + key.start + 1, key.end - key.start - 2, path[level + 1])) {
                if (++level == last)
                    return token.start;
                i = token.end;
            } else {
                i = skipBlock(data, size, token.end); // off the path: nothing inside it counts
                if (i < 0)
                    return -1;
            }
            break;
        case VdfToken::Close:
            if (level < 0)
                return -1; // a '}' that closes nothing
            --level;
            i = token.end;
            break;
        }
        key = VdfToken();
        expectKey = true;
    }
}

// The '}' that pairs with the '{' at `open` by brace counting (quotes not considered), or -1.
template <typename Unit>
qsizetype matchingBraceOf(const Unit *data, qsizetype size, qsizetype open)
{
    if (open < 0 || open >= size)
        return -1;
    int depth = 0;
    const Unit *end = data + size;
    for (const Unit *p = data + open; (p = nextBraceUnit(p, end)) < end; ++p) {
        if (*p == '{') {
            ++depth;
        } else if (--depth == 0) {
            return p - data;
        }
    }
    return -1;
}

// Calls f(brace) with the '{' of every match of "apps"\s*\{ in text order, as a global match of that
// pattern finds them.
template <typename Unit, typename F>
void forEachAppsKey(const Unit *data, qsizetype size, F &&f)
{
    static constexpr char16_t key16[] = u"\"apps\"";
    static constexpr char key8[] = "\"apps\"";
    constexpr qsizetype keySize = qsizetype(std::size(key8)) - 1;
    const Unit *key = nullptr;
    if constexpr (sizeof(Unit) == 1)
        key = key8;
    else
        key = key16;
    for (qsizetype from = 0; (from = findUnits(data, size, key, keySize, from, false)) >= 0;) {
        qsizetype brace = from + keySize;
        while (brace < size && isSpaceUnit(data[brace]))
            ++brace;
        if (brace >= size || data[brace] != '{') {
            ++from;
            continue;
        }
        f(brace);
        from = brace + 1;
    }
}

// The '{' of the largest block keyed exactly "apps", by brace counting, its size measured by
// span(open, close); of two of equal size the first. -1 when none closes.
template <typename Unit, typename Span>
qsizetype largestAppsBrace(const Unit *data, qsizetype size, Span &&span)
{
    qsizetype bestOpen = -1;
    qsizetype bestSpan = -1;
    forEachAppsKey(data, size, [&](qsizetype open) {
        const qsizetype close = matchingBraceOf(data, size, open);
        if (close < 0)
            return;
        const qsizetype length = span(open, close);
        if (bestOpen < 0 || length > bestSpan) {
            bestOpen = open;
            bestSpan = length;
        }
    });
    return bestOpen;
}

// When the '{' at `brace` ends a quoted decimal key followed only by white space, the key's first
// unit and its length: what the pattern "<id>"\s*\{ sees in front of it; (-1, 0) otherwise.
template <typename Unit>
std::pair<qsizetype, qsizetype> appKeyOf(const Unit *data, qsizetype brace)
{
    qsizetype i = brace - 1;
    while (i >= 0 && isSpaceUnit(data[i]))
        --i;
    if (i < 0 || data[i] != '"')
        return {-1, 0};
    const qsizetype closingQuote = i--;
    while (i >= 0 && unitValue(data[i]) >= '0' && unitValue(data[i]) <= '9')
        --i;
    if (i < 0 || data[i] != '"' || i + 1 == closingQuote)
        return {-1, 0};
    return {i + 1, closingQuote - i - 1};
}

// The index of launch options over code units: the "apps" block as locateAppsBlock chooses it (the
// size of a block given by span(open, close), in UTF-16 units as the text counts them), then each
// app block's value through valueIn(open, close, anyCase), null for none.
template <typename Unit, typename Span, typename ValueIn>
QHash<QString, QString> indexUnits(const Unit *data, qsizetype size, Span &&span, ValueIn &&valueIn)
{
    // Found by its path, or as the only block keyed "apps", the walk below finds the block's end
    // itself, which spares one pass over the file.
    qsizetype appsOpen = steamPathAppsBrace(data, size);
    const bool anyCase = appsOpen >= 0;
    if (!anyCase) {
        qsizetype candidates = 0;
        forEachAppsKey(data, size, [&](qsizetype open) {
            if (++candidates == 1)
                appsOpen = open;
        });
        if (candidates > 1)
            appsOpen = largestAppsBrace(data, size, span);
    }
    if (appsOpen < 0)
        return {};

    // One walk over the braces of the "apps" block. Each '{' is paired with its '}' on a stack,
    // which gives the same pairs as matchingBrace. A block keyed by a quoted number is the block
    // findAppBlock picks for that id when it is the first one in text order: every such key
    // inside the "apps" block also closes inside it, so the first one always counts.
    struct Open
    {
        qsizetype brace;
        QString appId; // null unless this block is the first one keyed by that id
    };
    QHash<QString, QString> index;
    QList<Open> stack{{appsOpen, QString()}};
    QSet<QString> seen;
    const Unit *end = data + size;
    for (const Unit *p = data + appsOpen + 1; (p = nextBraceUnit(p, end)) < end; ++p) {
        const qsizetype i = p - data;
        if (*p == '{') {
            QString appId;
            const auto [keyStart, keySize] = appKeyOf(data, i);
            if (keyStart >= 0) {
                QString id(keySize, Qt::Uninitialized);
                std::transform(data + keyStart, data + keyStart + keySize, id.begin(),
                               [](Unit c) { return QChar(char16_t(unitValue(c))); });
                if (!seen.contains(id)) {
                    seen.insert(id);
                    appId = std::move(id);
                }
            }
            stack.append({i, std::move(appId)});
            continue;
        }
        const Open top = stack.takeLast();
        if (stack.isEmpty())
            return index; // the end of the "apps" block
        if (top.appId.isNull())
            continue;
        QString value = valueIn(top.brace, i, anyCase);
        if (!value.isNull())
            index.insert(top.appId, value);
    }
    return {}; // the "apps" block never closes: there is none
}

qsizetype steamPathAppsBrace(const QString &text)
{
    return steamPathAppsBrace(QStringView(text).utf16(), text.size());
}

// The largest block keyed exactly "apps", by brace counting; of two of equal span the first.
BlockSpan largestAppsBlock(const QString &text)
{
    const char16_t *data = QStringView(text).utf16();
    const qsizetype open =
        largestAppsBrace(data, text.size(), [](qsizetype open, qsizetype close) { return close - open; });
    return open < 0 ? BlockSpan() : BlockSpan{open, matchingBraceOf(data, text.size(), open)};
}

} // namespace

qsizetype matchingBrace(const QString &text, qsizetype open)
{
    return matchingBraceOf(QStringView(text).utf16(), text.size(), open);
}

AppsBlock locateAppsBlock(const QString &text)
{
    const qsizetype open = steamPathAppsBrace(text);
    if (open < 0)
        return {largestAppsBlock(text), false};
    const qsizetype close = matchingBrace(text, open);
    return {close >= 0 ? BlockSpan{open, close} : BlockSpan(), true};
}

BlockSpan findAppsBlock(const QString &text)
{
    return locateAppsBlock(text).span;
}

BlockSpan findAppBlock(const QString &text, const BlockSpan &apps, const QString &appId)
{
    if (apps.open < 0 || apps.close < 0)
        return {};
    const QRegularExpression appKey(QLatin1Char('"') + QRegularExpression::escape(appId) +
                                    QLatin1String(R"re("\s*\{)re"));
    const QString prefix = QLatin1Char('"') + appId + QLatin1Char('"');
    BlockSpan found;
    forEachKeyMatch(text, prefix, appKey, [&](qsizetype start, qsizetype end) {
        if (start > apps.close)
            return false;
        if (start < apps.open)
            return true;
        const qsizetype open = end - 1;
        const qsizetype close = matchingBrace(text, open);
        if (close >= 1 && close <= apps.close) {
            found = {open, close};
            return false;
        }
        return true;
    });
    return found;
}

QString readLaunchOptions(const QString &text, const QString &appId)
{
    const AppsBlock apps = locateAppsBlock(text);
    if (apps.span.open < 0)
        return {};
    const BlockSpan app = findAppBlock(text, apps.span, appId);
    if (app.open < 0)
        return {};
    return launchOptionsIn(text, app.open, app.close, apps.atSteamPath);
}

QHash<QString, QString> indexLaunchOptions(const QString &text)
{
    return indexUnits(
        QStringView(text).utf16(), text.size(), [](qsizetype open, qsizetype close) { return close - open; },
        [&text](qsizetype open, qsizetype close, bool anyCase) {
            return launchOptionsIn(text, open, close, anyCase);
        });
}

QHash<QString, QString> indexLaunchOptionsUtf8(QByteArrayView utf8)
{
    // The text that QString::fromUtf8 makes of the file has no byte order mark at its start.
    if (utf8.startsWith("\xef\xbb\xbf"))
        utf8 = utf8.sliced(3);
    const char *data = utf8.data();
    return indexUnits(
        data, utf8.size(),
        [&utf8](qsizetype open, qsizetype close) { return utf16Size(utf8.sliced(open, close - open)); },
        [data](qsizetype open, qsizetype close, bool anyCase) {
            const auto [start, size] = launchOptionsPlaceIn(data, open, close, anyCase);
            return start < 0 ? QString() : decodedUtf8Stretch(QByteArrayView(data + start, size));
        });
}

qsizetype quotedStringEnd(QStringView text, qsizetype from, qsizetype limit)
{
    return quotedEnd(text.utf16(), from, std::min(limit, text.size()));
}
