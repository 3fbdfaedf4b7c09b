#include "steam/LocalConfigWriter.h"

#include "steam/LocalConfigReader.h"
#include "steam/VdfText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

// One "LaunchOptions" entry of an app block: the key's opening quote and the value between its
// quotes, [valueStart, valueEnd).
struct Entry
{
    qsizetype keyStart;
    qsizetype valueStart;
    qsizetype valueEnd;
};

const QString launchOptionsKey = QStringLiteral("\"LaunchOptions\"");

// Every "LaunchOptions" entry inside the block, in text order; with `anyCase`, the key in any
// letter case. False when one of them cannot be delimited for sure: its value does not end inside
// the block, or what follows its closing quote is neither another key nor the end of a block (a
// stray backslash before the real closing quote makes a value run on into the next key).
bool findEntries(const QString &text, const BlockSpan &block, bool anyCase, QList<Entry> *entries)
{
    static const QRegularExpression entryKey(QLatin1String(R"re("LaunchOptions"\s*")re"));
    static const QRegularExpression anyCaseEntryKey(QLatin1Char('"') +
                                                    anyCasePattern(QLatin1StringView("LaunchOptions")) +
                                                    QLatin1String(R"re("\s*")re"));
    const QRegularExpression &pattern = anyCase ? anyCaseEntryKey : entryKey;
    const QStringView view = QStringView(text).mid(block.open, block.close - block.open);
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch match = pattern.match(view, from);
        if (!match.hasMatch())
            return true;
        const qsizetype valueStart = match.capturedEnd();
        const qsizetype end = quotedStringEnd(view, valueStart, view.size());
        if (end < 0)
            return false;
        qsizetype next = end;
        while (next < view.size() && isVdfSpace(view[next]))
            ++next;
        if (next < view.size() && view[next] != u'"' && view[next] != u'}')
            return false;
        entries->append({block.open + match.capturedStart(), block.open + valueStart, block.open + end - 1});
        from = end;
    }
}

// Index of the opening quote of the key that the '{' at `brace` belongs to, or -1.
qsizetype keyStartBefore(const QString &text, qsizetype brace)
{
    qsizetype i = brace - 1;
    while (i >= 0 && isVdfSpace(text[i]))
        --i;
    if (i < 0 || text[i] != u'"')
        return -1;
    for (--i; i >= 0; --i) {
        if (text[i] == u'"')
            return i;
    }
    return -1;
}

struct StringCheck
{
    bool key;           // must be a key (else a value)
    qsizetype lastChar; // index of its closing quote
};

// Reads the text as a VDF parser does (quoted strings with backslash escapes, braces, white space,
// bare words). True when each listed string starts at its index in its role and ends where given.
// For each listed '{', *blocks receives the index of the '}' that closes it for the parser, or -1
// when that '{' lies inside a string or never closes. Braces or quotes inside quoted text can make
// plain brace counting and pattern matching see a structure that is not there.
bool probeStructure(const QString &text, const QMap<qsizetype, StringCheck> &strings,
                    QMap<qsizetype, qsizetype> *blocks)
{
    qsizetype stringsLeft = strings.size();
    qsizetype blocksLeft = blocks->size();
    for (qsizetype &close : *blocks)
        close = -1;
    bool expectKey = true;
    QList<qsizetype> open;
    for (qsizetype i = 0; stringsLeft > 0 || blocksLeft > 0;) {
        const VdfToken token = nextVdfToken(text, i);
        switch (token.kind) {
        case VdfToken::End:
            return stringsLeft == 0;
        case VdfToken::String: {
            const auto wanted = strings.constFind(token.start);
            if (wanted != strings.cend()) {
                if (wanted->key != expectKey || token.end - 1 != wanted->lastChar)
                    return false;
                --stringsLeft;
            }
            if (token.end < 0)
                return stringsLeft == 0; // a string that never closes ends the text for a parser
            expectKey = !expectKey;
            break;
        }
        case VdfToken::Open:
            open.append(token.start);
            expectKey = true;
            break;
        case VdfToken::Close: {
            if (open.isEmpty())
                return false;
            const auto wanted = blocks->find(open.takeLast());
            if (wanted != blocks->end()) {
                *wanted = token.start;
                --blocksLeft;
            }
            expectKey = true;
            break;
        }
        case VdfToken::Bare:
            expectKey = !expectKey;
            break;
        }
        i = token.end;
    }
    return stringsLeft == 0;
}

// Whether the spans found by brace counting are what a parser sees where the edit happens: the
// "apps" key and the app's key are real keys, their '{' are real, the app's block ends where its
// counted span ends and inside the "apps" block, and each entry is a real key with its value.
// Without an app block, the "apps" block must end where its counted span ends, or the app may
// well be there, beyond a brace inside a value.
bool structureSound(const QString &text, const BlockSpan &apps, const BlockSpan &app,
                    const QList<Entry> &entries)
{
    QMap<qsizetype, StringCheck> strings;
    QMap<qsizetype, qsizetype> blocks;
    for (const BlockSpan &block : {apps, app}) {
        if (block.open < 0)
            continue;
        const qsizetype key = keyStartBefore(text, block.open);
        if (key < 0)
            return false;
        qsizetype lastChar = key + 1;
        while (text[lastChar] != u'"')
            ++lastChar;
        strings.insert(key, {true, lastChar});
        blocks.insert(block.open, -1);
    }
    for (const Entry &entry : entries) {
        strings.insert(entry.keyStart, {true, entry.keyStart + launchOptionsKey.size() - 1});
        strings.insert(entry.valueStart - 1, {false, entry.valueEnd});
    }
    if (!probeStructure(text, strings, &blocks))
        return false;
    const qsizetype appsClose = blocks.value(apps.open, -1);
    if (appsClose < 0 || (app.open < 0 && appsClose != apps.close))
        return false;
    if (app.open >= 0 && (blocks.value(app.open, -1) != app.close || app.close >= appsClose))
        return false;
    return true;
}

// The errors that name the app, each with its form for a line that names the game already
// (errorWithoutAppId). A translation may put the id anywhere, so each form is its own text.
QString undelimitedError(const QString &appId)
{
    return QCoreApplication::translate("LocalConfigWriter",
                                       "cannot tell where the launch options of %1 end; refusing to write")
        .arg(appId);
}

QString ambiguousError(const QString &appId)
{
    return QCoreApplication::translate(
               "LocalConfigWriter",
               "quotes or braces inside values make the block of %1 ambiguous; refusing to write")
        .arg(appId);
}

QString verificationError(const QString &appId)
{
    return QCoreApplication::translate("LocalConfigWriter", "post-edit verification failed for %1")
        .arg(appId);
}

} // namespace

QString unstorableLaunchOptionsError()
{
    return QCoreApplication::translate("LocalConfigWriter",
                                       "options contain characters VDF cannot store unescaped");
}

QString noAppsBlockError()
{
    return QCoreApplication::translate("LocalConfigWriter", "no apps section found");
}

QString braceCountChangedError()
{
    return QCoreApplication::translate("LocalConfigWriter", "brace count changed; refusing to write");
}

QString indentationError(const QString &appId)
{
    return QCoreApplication::translate("LocalConfigWriter", "cannot determine indentation for %1").arg(appId);
}

QString errorWithoutAppId(const QString &error, const QString &appId)
{
    if (error == undelimitedError(appId))
        return QCoreApplication::translate("LocalConfigWriter",
                                           "cannot tell where the launch options end; refusing to write");
    if (error == ambiguousError(appId))
        return QCoreApplication::translate(
            "LocalConfigWriter",
            "quotes or braces inside values make the game's block ambiguous; refusing to write");
    if (error == indentationError(appId))
        return QCoreApplication::translate("LocalConfigWriter", "cannot determine indentation");
    if (error == verificationError(appId))
        return QCoreApplication::translate("LocalConfigWriter", "post-edit verification failed");
    return error;
}

bool isStorableLaunchOptions(const QString &launchOptions)
{
    for (qsizetype i = 0, n = launchOptions.size(); i < n; ++i) {
        const QChar c = launchOptions[i];
        if (c == u'\\') {
            if (++i == n)
                return false;
        } else if (c == u'"') {
            return false;
        }
    }
    return true;
}

std::optional<QString> editLaunchOptions(const QString &text, const QString &appId,
                                         const QString &launchOptions, QString *error)
{
    const auto fail = [error](const QString &message) -> std::optional<QString> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (!isStorableLaunchOptions(launchOptions))
        return fail(unstorableLaunchOptionsError());

    const BraceCount bracesBefore = countBraces(text);
    const AppsBlock located = locateAppsBlock(text);
    const BlockSpan apps = located.span;
    if (apps.open < 0)
        return fail(noAppsBlockError());
    const BlockSpan app = findAppBlock(text, apps, appId);
    const QStringView whole(text);

    QString edited;
    if (app.open >= 0) {
        QList<Entry> entries;
        if (!findEntries(text, app, located.atSteamPath, &entries))
            return fail(undelimitedError(appId));
        if (!structureSound(text, apps, app, entries))
            return fail(ambiguousError(appId));
        if (!entries.isEmpty()) {
            // Every entry of the block gets the new value; key and white space stay.
            edited.reserve(text.size() + entries.size() * launchOptions.size());
            qsizetype copied = 0;
            for (const Entry &entry : entries) {
                edited += whole.mid(copied, entry.valueStart - copied);
                edited += launchOptions;
                copied = entry.valueEnd;
            }
            edited += whole.mid(copied);
        } else {
            // A new first key line, indented like the key line it goes in front of.
            static const QRegularExpression firstKeyLine(QLatin1String(R"re(\{\n(\s*)")re"));
            // Run on the block alone: on the whole file, the pattern would first check all of it
            // for valid UTF-16.
            const QRegularExpressionMatch match = firstKeyLine.match(
                whole.mid(app.open, app.close - app.open), 0, QRegularExpression::NormalMatch,
                QRegularExpression::AnchorAtOffsetMatchOption);
            if (!match.hasMatch())
                return fail(indentationError(appId));
            const qsizetype at = app.open + match.capturedStart(1);
            edited = whole.left(at).toString() + match.captured(1) + launchOptionsKey +
                     QStringLiteral("\t\t\"") + launchOptions + QStringLiteral("\"\n") +
                     whole.mid(at).toString();
        }
        // Braces that pair up inside the values leave every block where brace counting finds it:
        // only braces that could shift one are refused.
        const auto harmless = [&] {
            if (!bracesHarmless(QString(QLatin1Char('"') + launchOptions + QLatin1Char('"'))))
                return false;
            return std::all_of(entries.cbegin(), entries.cend(), [&](const Entry &entry) {
                return bracesHarmless(whole.mid(entry.valueStart - 1, entry.valueEnd - entry.valueStart + 2));
            });
        };
        if (countBraces(edited) != bracesBefore && !harmless())
            return fail(braceCountChangedError());
    } else {
        if (!structureSound(text, apps, {}, {}))
            return fail(ambiguousError(appId));
        // A new block as the first child of "apps", indented like the first app there.
        static const QRegularExpression appIdLine(QLatin1String(R"re(\n(\t+)"\d+")re"));
        QString indent = QStringLiteral("\t\t\t\t\t");
        // A match lies within one line: the pattern runs line by line, not on megabytes at once.
        for (qsizetype line = text.indexOf(u'\n', apps.open); line >= 0 && line < apps.close;) {
            const qsizetype next = text.indexOf(u'\n', line + 1);
            const qsizetype lineEnd = next < 0 || next > apps.close ? apps.close : next;
            const QRegularExpressionMatch match = appIdLine.match(whole.mid(line, lineEnd - line));
            if (match.hasMatch()) {
                indent = match.captured(1);
                break;
            }
            line = next;
        }
        const QString block = QLatin1Char('\n') + indent + QLatin1Char('"') + appId + QStringLiteral("\"\n") +
                              indent + QStringLiteral("{\n") + indent + QLatin1Char('\t') + launchOptionsKey +
                              QStringLiteral("\t\t\"") + launchOptions + QStringLiteral("\"\n") + indent +
                              QLatin1Char('}');
        edited = whole.left(apps.open + 1).toString() + block + whole.mid(apps.open + 1).toString();
    }

    // A null read-back is no value at all, not an empty one. And the edit must leave the same
    // "apps" block the one the games are read from: shortening a value can make another block of
    // about its size the largest.
    const QString readBack = readLaunchOptions(edited, appId);
    const AppsBlock editedApps = locateAppsBlock(edited);
    if (readBack.isNull() || readBack != launchOptions || editedApps.span.open != apps.open)
        return fail(verificationError(appId));
    // The edited text must stay one that this edit would accept again.
    const BlockSpan editedApp = findAppBlock(edited, editedApps.span, appId);
    QList<Entry> editedEntries;
    if (!findEntries(edited, editedApp, editedApps.atSteamPath, &editedEntries) ||
        !structureSound(edited, editedApps.span, editedApp, editedEntries))
        return fail(ambiguousError(appId));
    return edited;
}

QString backupLocalConfig(const QString &path)
{
    const QString base =
        path + QLatin1String(localConfigBackupInfix) + QString::number(QDateTime::currentSecsSinceEpoch());
    QString candidate = base;
    for (int n = 1; QFile::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    if (!QFile::copy(path, candidate))
        return {};
    return candidate;
}

std::optional<QString> readLocalConfigForEdit(const QString &path, QString *error)
{
    const auto fail = [error](const QString &message) -> std::optional<QString> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QCoreApplication::translate("LocalConfigWriter", "cannot open %1").arg(path));
    const QByteArray bytes = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    if (readFailed)
        return fail(QCoreApplication::translate("LocalConfigWriter", "cannot open %1").arg(path));

    // The whole text is written back, so it must decode to exactly these bytes: any sequence that
    // is not UTF-8 would come back as U+FFFD. A byte order mark is kept as a character.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.toUtf8() != bytes)
        return fail(QCoreApplication::translate("LocalConfigWriter",
                                                "localconfig.vdf is not valid UTF-8; refusing to write"));
    return text;
}

bool saveLocalConfig(const QString &path, const QString &text, QString *error)
{
    return saveLocalConfigUtf8(path, text.toUtf8(), error);
}

bool saveLocalConfigUtf8(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    QSaveFile save(path);
    // A write cut short (a full disk, a file-size limit) is not an error that commit() sees: it
    // would put the shorter file in place. Unbuffered, every write reaches the file at once and
    // says how much it wrote, however small the file.
    if (!save.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(QCoreApplication::translate("LocalConfigWriter", "cannot write %1").arg(path));
    if (save.write(bytes) != bytes.size()) {
        save.cancelWriting();
        return fail(QCoreApplication::translate("LocalConfigWriter", "cannot write %1").arg(path));
    }
    if (!save.commit())
        return fail(QCoreApplication::translate("LocalConfigWriter", "commit failed for %1").arg(path));
    return true;
}

bool writeLaunchOptions(const QString &path, const QString &appId, const QString &launchOptions,
                        bool makeBackup, QString *error)
{
    if (!isStorableLaunchOptions(launchOptions)) {
        if (error)
            *error = unstorableLaunchOptionsError();
        return false;
    }
    const std::optional<QString> text = readLocalConfigForEdit(path, error);
    if (!text)
        return false;
    const std::optional<QString> edited = editLaunchOptions(*text, appId, launchOptions, error);
    if (!edited)
        return false;
    if (makeBackup && backupLocalConfig(path).isEmpty()) {
        if (error)
            *error =
                QCoreApplication::translate("LocalConfigWriter", "could not write backup for %1").arg(path);
        return false;
    }
    return saveLocalConfig(path, *edited, error);
}
