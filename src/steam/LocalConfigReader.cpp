#include "steam/LocalConfigReader.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char16_t launchOptionsKey[] = u"\"LaunchOptions\"";

bool isPatternSpace(QChar c)
{
    // What \s matches in these patterns (no Unicode properties): ASCII white space only.
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// When the '{' at `brace` ends a quoted decimal key followed only by white space, the key.
QStringView appKeyBefore(const QString &text, qsizetype brace)
{
    qsizetype i = brace - 1;
    while (i >= 0 && isPatternSpace(text[i]))
        --i;
    if (i < 0 || text[i] != u'"')
        return {};
    const qsizetype closingQuote = i--;
    while (i >= 0 && isAsciiDigit(text[i]))
        --i;
    if (i < 0 || text[i] != u'"' || i + 1 == closingQuote)
        return {};
    return QStringView(text).mid(i + 1, closingQuote - i - 1);
}

// The next '{' or '}' in [p, end), or end. Files are megabytes of text with few braces.
const char16_t *nextBrace(const char16_t *p, const char16_t *end)
{
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi16(u'{');
    const __m128i close = _mm_set1_epi16(u'}');
    for (; end - p >= 8; p += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chunk, open), _mm_cmpeq_epi16(chunk, close)));
        if (mask)
            return p + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; p < end; ++p) {
        if (*p == u'{' || *p == u'}')
            return p;
    }
    return end;
}

// Index of the first occurrence of `needle` (four characters or more) in `haystack` at or after
// `from`, or -1. Compares two of the needle's characters eight positions at a time: the second
// and the last but one, since the needles here begin and end with quotes, which are everywhere.
qsizetype findText(QStringView haystack, QStringView needle, qsizetype from)
{
    const qsizetype n = needle.size();
    const qsizetype size = haystack.size();
    if (n < 4 || from < 0)
        return haystack.indexOf(needle, from);
    const char16_t *h = haystack.utf16();
    const char16_t *w = needle.utf16();
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i second = _mm_set1_epi16(short(w[1]));
    const __m128i butLast = _mm_set1_epi16(short(w[n - 2]));
    for (; i + n + 8 <= size; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + 1));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + n - 2));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, second), _mm_cmpeq_epi16(b, butLast))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            const qsizetype at = i + bit / 2;
            if (std::equal(w, w + n, h + at))
                return at;
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; i + n <= size; ++i) {
        if (std::equal(w, w + n, h + i))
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
        while (windowEnd < n && isPatternSpace(view[windowEnd]))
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
// not including, its '}'. A value runs to the first double quote that no backslash escapes and is
// returned with its escapes as stored, so that it can be shown and written back unchanged.
QString launchOptionsIn(const QString &text, qsizetype open, qsizetype close)
{
    static const QRegularExpression entry(
        QLatin1String(R"re("LaunchOptions"\s*"((?:[^"\\]++|\\[\s\S])*+)")re"));
    const QStringView block = QStringView(text).mid(open, close - open);
    const QStringView key(launchOptionsKey);
    // The key is looked up as text; at each place it occurs, the pattern decides, run on no more
    // than the entry: the key, white space, and a quoted string up to its first unescaped quote.
    for (qsizetype from = 0; (from = findText(block, key, from)) >= 0; ++from) {
        qsizetype quote = from + key.size();
        while (quote < block.size() && isPatternSpace(block[quote]))
            ++quote;
        if (quote >= block.size() || block[quote] != u'"')
            continue;
        const qsizetype end = quotedStringEnd(block, quote + 1, block.size());
        if (end < 0)
            continue;
        const QRegularExpressionMatch match =
            entry.match(block.mid(from, end - from), 0, QRegularExpression::NormalMatch,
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

BlockSpan findAppsBlock(const QString &text)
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
    const BlockSpan apps = findAppsBlock(text);
    if (apps.open < 0)
        return {};
    const BlockSpan app = findAppBlock(text, apps, appId);
    if (app.open < 0)
        return {};
    return launchOptionsIn(text, app.open, app.close);
}

QHash<QString, QString> indexLaunchOptions(const QString &text)
{
    // The "apps" block as findAppsBlock chooses it. With a single candidate, the walk below finds
    // its end itself, which spares one pass over the file.
    static const QRegularExpression appsKey(QLatin1String(R"re("apps"\s*\{)re"));
    QList<qsizetype> candidates;
    forEachKeyMatch(text, u"\"apps\"", appsKey, [&](qsizetype, qsizetype end) {
        candidates.append(end - 1);
        return true;
    });
    qsizetype appsOpen = candidates.size() == 1 ? candidates.first() : findAppsBlock(text).open;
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
        QString value = launchOptionsIn(text, top.brace, i);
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
