/*
 * Reads a launch line the way sh would, without expanding or running it. splitShellWords finds
 * where each word starts and ends and leaves its quotes in place; shellUnquoted then turns one
 * such word into the text a program would receive, while assignmentName looks at the raw word to
 * tell a variable from a command. shellQuotedPath goes the other way and prepares a text for a
 * line. The functions share no state.
 */
#include "config/ShellWords.h"

#include <algorithm>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

ShellWords splitShellWords(QStringView line)
{
    ShellWords result;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && isBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && !isBlank(line[i])) {
            const QChar c = line[i];
            if (c == u'\\') {
                if (i + 1 >= n)
                    result.complete = false;
                i += 2;
            } else if (c == u'\'') {
                const qsizetype close = line.indexOf(u'\'', i + 1);
                if (close < 0)
                    result.complete = false;
                i = close < 0 ? n : close + 1;
            } else if (c == u'"') {
                ++i;
                while (i < n && line[i] != u'"')
                    i += line[i] == u'\\' ? 2 : 1;
                if (i >= n)
                    result.complete = false;
                ++i;
            } else {
                ++i;
            }
        }
        // A trailing backslash or an unclosed double quote leaves i past n; the word must end
        // within the line.
        i = std::min(i, n);
        result.words.append({start, i});
    }
    return result;
}

QString shellUnquoted(QStringView word)
{
    QString result;
    result.reserve(word.size());
    const qsizetype n = word.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = word[i];
        if (c == u'\\') {
            if (i + 1 < n)
                result += word[++i];
        } else if (c == u'\'') {
            while (++i < n && word[i] != u'\'')
                result += word[i];
        } else if (c == u'"') {
            while (++i < n && word[i] != u'"') {
                // Inside double quotes a backslash escapes only these; before anything else it stays.
                if (word[i] == u'\\' && i + 1 < n && QStringView(u"\"\\$`").contains(word[i + 1]))
                    ++i;
                result += word[i];
            }
        } else {
            result += c;
        }
    }
    return result;
}

QStringView assignmentName(QStringView word)
{
    const qsizetype equals = word.indexOf(u'=');
    // Below 1 covers a word without '=' and one that starts with it, and is tested first, so
    // word[0] is read only when it exists. Quotes count as characters here: "A"=1 is no
    // assignment, as in sh.
    if (equals < 1 || !(isAsciiLetter(word[0].unicode()) || word[0] == u'_'))
        return {};
    for (qsizetype i = 1; i < equals; ++i) {
        const char16_t c = word[i].unicode();
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'_')
            return {};
    }
    return word.first(equals);
}

bool isShellAssignment(QStringView word)
{
    return !assignmentName(word).isEmpty();
}

QString shellQuotedPath(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!isAsciiLetter(u) && !isAsciiDigit(u) && !QStringView(u"_@%+=:,./-").contains(c))
            return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    return text;
}
