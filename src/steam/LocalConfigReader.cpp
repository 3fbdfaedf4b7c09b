#include "steam/LocalConfigReader.h"

#include "steam/VdfText.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char16_t launchOptionsKey[] = u"\"LaunchOptions\"";

// The next '"', '{' or '}' in [p, end), or end: the characters that give a VDF text its shape.
const char16_t *nextStructural(const char16_t *p, const char16_t *end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i open = _mm_set1_epi16(u'{');
    const __m128i close = _mm_set1_epi16(u'}');
    for (; end - p >= 8; p += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(chunk, quote),
                         _mm_or_si128(_mm_cmpeq_epi16(chunk, open), _mm_cmpeq_epi16(chunk, close))));
        if (mask)
            return p + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; p < end; ++p) {
        if (*p == u'"' || *p == u'{' || *p == u'}')
            return p;
    }
    return end;
}

// Index of the first occurrence of `needle` (four characters or more) in `haystack` at or after
// `from`, or -1; with `anyCase`, ASCII letters match in either case (the needle given in lower
// case). Compares two of the needle's characters eight positions at a time: the second and the
// last but one, since the needles here begin and end with quotes, which are everywhere.
qsizetype findText(QStringView haystack, QStringView needle, qsizetype from, bool anyCase = false)
{
    const qsizetype n = needle.size();
    const qsizetype size = haystack.size();
    if (n < 4 || from < 0) {
        return haystack.indexOf(needle, from, anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
    const char16_t *h = haystack.utf16();
    const char16_t *w = needle.utf16();
    const auto equalAt = [&](qsizetype at) {
        if (!anyCase)
            return std::equal(w, w + n, h + at);
        return std::equal(w, w + n, h + at, [](char16_t a, char16_t b) { return a == foldAsciiCase(b); });
    };
    qsizetype i = from;
#if defined(__SSE2__)
    // A lower-case letter matches either case where its 0x20 bit is set before comparing.
    const auto foldBit = [anyCase](char16_t c) {
        return short(anyCase && c >= u'a' && c <= u'z' ? 0x20 : 0);
    };
    const __m128i second = _mm_set1_epi16(short(w[1]));
    const __m128i secondFold = _mm_set1_epi16(foldBit(w[1]));
    const __m128i butLast = _mm_set1_epi16(short(w[n - 2]));
    const __m128i butLastFold = _mm_set1_epi16(foldBit(w[n - 2]));
    for (; i + n + 8 <= size; i += 8) {
        const __m128i a =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + 1)), secondFold);
        const __m128i b =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + n - 2)), butLastFold);
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, second), _mm_cmpeq_epi16(b, butLast))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            const qsizetype at = i + bit / 2;
            if (equalAt(at))
                return at;
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; i + n <= size; ++i) {
        if (equalAt(i))
            return i;
    }
    return -1;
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

// Just past the '}' that closes the block whose '{' lies just before `from`, as a VDF parser pairs
// braces (braces inside quoted strings do not count), or -1 when it never closes.
qsizetype skipBlock(QStringView text, qsizetype from)
{
    const char16_t *data = text.utf16();
    const char16_t *end = data + text.size();
    int depth = 1;
    for (const char16_t *p = data + from; (p = nextStructural(p, end)) < end;) {
        if (*p == u'"') {
            const qsizetype stringEnd = quotedStringEnd(text, p - data + 1, text.size());
            if (stringEnd < 0)
                return -1;
            p = data + stringEnd;
        } else if (*p++ == u'{') {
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
qsizetype steamPathAppsBrace(const QString &text)
{
    static constexpr QLatin1StringView path[] = {QLatin1StringView("UserLocalConfigStore"),
                                                 QLatin1StringView("Software"), QLatin1StringView("Valve"),
                                                 QLatin1StringView("Steam"), QLatin1StringView("apps")};
    constexpr int last = int(std::size(path)) - 1;
    const QStringView view(text);
    int level = -1; // the innermost open block on the path; -1 outside all of them
    bool expectKey = true;
    VdfToken key; // the string just read, when it was read as a key
    for (qsizetype i = 0;;) {
        const VdfToken token = nextVdfToken(view, i);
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
                equalsAnyCase(view.mid(key.start + 1, key.end - key.start - 2), path[level + 1])) {
                if (++level == last)
                    return token.start;
                i = token.end;
            } else {
                i = skipBlock(view, token.end); // off the path: nothing inside it counts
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

// The largest block keyed exactly "apps", by brace counting; of two of equal span the first.
BlockSpan largestAppsBlock(const QString &text)
{
    static const QRegularExpression appsKey(QLatin1String(R"re("apps"\s*\{)re"));
    BlockSpan best;
    forEachKeyMatch(text, u"\"apps\"", appsKey, [&](qsizetype, qsizetype end) {
        const qsizetype open = end - 1;
        const qsizetype close = matchingBrace(text, open);
        if (close >= 0 && (best.open < 0 || close - open > best.close - best.open))
            best = {open, close};
        return true;
    });
    return best;
}

} // namespace

qsizetype matchingBrace(const QString &text, qsizetype open)
{
    if (open < 0 || open >= text.size())
        return -1;
    int depth = 0;
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = data + text.size();
    for (const char16_t *p = data + open; (p = nextBrace(p, end)) < end; ++p) {
        if (*p == u'{') {
            ++depth;
        } else if (--depth == 0) {
            return p - data;
        }
    }
    return -1;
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
    // The "apps" block as locateAppsBlock chooses it. Found by its path, or as the only block keyed
    // "apps", the walk below finds its end itself, which spares one pass over the file.
    qsizetype appsOpen = steamPathAppsBrace(text);
    const bool anyCase = appsOpen >= 0;
    if (!anyCase) {
        static const QRegularExpression appsKey(QLatin1String(R"re("apps"\s*\{)re"));
        QList<qsizetype> candidates;
        forEachKeyMatch(text, u"\"apps\"", appsKey, [&](qsizetype, qsizetype end) {
            candidates.append(end - 1);
            return true;
        });
        appsOpen = candidates.size() == 1 ? candidates.first() : largestAppsBlock(text).open;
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
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = data + text.size();
    for (const char16_t *p = data + appsOpen + 1; (p = nextBrace(p, end)) < end; ++p) {
        const qsizetype i = p - data;
        if (*p == u'{') {
            QString appId;
            const QStringView key = appKeyBefore(text, i);
            if (!key.isEmpty()) {
                QString id = key.toString();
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
        QString value = launchOptionsIn(text, top.brace, i, anyCase);
        if (!value.isNull())
            index.insert(top.appId, value);
    }
    return {}; // the "apps" block never closes: there is none
}

qsizetype quotedStringEnd(QStringView text, qsizetype from, qsizetype limit)
{
    limit = std::min(limit, text.size());
    const char16_t *data = text.utf16();
    qsizetype i = from;
    for (;;) {
#if defined(__SSE2__)
        // Skip eight characters at a time while none is a quote or a backslash.
        const __m128i quote = _mm_set1_epi16(u'"');
        const __m128i backslash = _mm_set1_epi16(u'\\');
        while (i + 8 <= limit) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
            const int mask = _mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi16(chunk, quote), _mm_cmpeq_epi16(chunk, backslash)));
            if (mask) {
                i += __builtin_ctz(unsigned(mask)) / 2;
                break;
            }
            i += 8;
        }
#endif
        if (i >= limit)
            return -1;
        if (data[i] == u'"')
            return i + 1;
        i += data[i] == u'\\' ? 2 : 1;
    }
}
