#include "steam/LocalConfigReader.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The first "LaunchOptions" entry inside `block` (the text from an app block's '{' up to, not
// including, its '}'). A value runs to the first double quote that no backslash escapes and is
// returned with its escapes as stored, so that it can be shown and written back unchanged.
QString launchOptionsIn(QStringView block)
{
    static const QRegularExpression entry(
        QLatin1String(R"re("LaunchOptions"\s*"((?:[^"\\]++|\\[\s\S])*+)")re"));
    const QRegularExpressionMatch match = entry.match(block);
    if (!match.hasMatch())
        return {};
    QString value = match.captured(1);
    if (value.isNull())
        value = QStringLiteral(""); // present but empty: not null
    return value;
}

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

} // namespace

qsizetype matchingBrace(const QString &text, qsizetype open)
{
    if (open < 0 || open >= text.size())
        return -1;
    int depth = 0;
    const QChar *data = text.constData();
    for (qsizetype i = open, n = text.size(); i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            if (--depth == 0)
                return i;
        }
    }
    return -1;
}

BlockSpan findAppsBlock(const QString &text)
{
    static const QRegularExpression appsKey(QLatin1String(R"re("apps"\s*\{)re"));
    BlockSpan best;
    QRegularExpressionMatchIterator it = appsKey.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype open = match.capturedEnd() - 1;
        const qsizetype close = matchingBrace(text, open);
        if (close < 0)
            continue;
        if (best.open < 0 || close - open > best.close - best.open)
            best = {open, close};
    }
    return best;
}

BlockSpan findAppBlock(const QString &text, const BlockSpan &apps, const QString &appId)
{
    if (apps.open < 0 || apps.close < 0)
        return {};
    const QRegularExpression appKey(QLatin1Char('"') + QRegularExpression::escape(appId) +
                                    QLatin1String(R"re("\s*\{)re"));
    QRegularExpressionMatchIterator it = appKey.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype start = match.capturedStart();
        if (start > apps.close)
            break;
        if (start < apps.open)
            continue;
        const qsizetype open = match.capturedEnd() - 1;
        const qsizetype close = matchingBrace(text, open);
        if (close >= 1 && close <= apps.close)
            return {open, close};
    }
    return {};
}

QString readLaunchOptions(const QString &text, const QString &appId)
{
    const BlockSpan apps = findAppsBlock(text);
    if (apps.open < 0)
        return {};
    const BlockSpan app = findAppBlock(text, apps, appId);
    if (app.open < 0)
        return {};
    return launchOptionsIn(QStringView(text).mid(app.open, app.close - app.open));
}

QHash<QString, QString> indexLaunchOptions(const QString &text)
{
    QHash<QString, QString> index;
    const BlockSpan apps = findAppsBlock(text);
    if (apps.open < 0)
        return index;

    // One walk over the "apps" block. Each '{' is paired with its '}' on a stack, which gives the
    // same pairs as matchingBrace. A block keyed by a quoted number is the block findAppBlock
    // picks for that id when it is the first one in text order: every such key inside the "apps"
    // block also closes inside it, so the first one always counts.
    struct Open
    {
        qsizetype brace;
        QString appId; // null unless this block is the first one keyed by that id
    };
    QList<Open> stack;
    QSet<QString> seen;
    const QChar *data = text.constData();
    for (qsizetype i = apps.open + 1; i < apps.close; ++i) {
        const char16_t c = data[i].unicode();
        if (c == u'{') {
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
        } else if (c == u'}') {
            if (stack.isEmpty())
                break; // cannot happen inside a matched block
            Open top = stack.takeLast();
            if (top.appId.isNull())
                continue;
            QString value = launchOptionsIn(QStringView(text).mid(top.brace, i - top.brace));
            if (!value.isNull())
                index.insert(top.appId, value);
        }
    }
    return index;
}

qsizetype quotedStringEnd(QStringView text, qsizetype from, qsizetype limit)
{
    limit = std::min(limit, text.size());
    for (qsizetype i = from; i < limit; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\\')
            ++i;
        else if (c == u'"')
            return i + 1;
    }
    return -1;
}
