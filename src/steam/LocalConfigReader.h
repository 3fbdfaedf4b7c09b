#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

// Extent of one brace-delimited block in the localconfig.vdf text; -1 when not found.
struct BlockSpan
{
    qsizetype open = -1;  // index of the block's '{'
    qsizetype close = -1; // index of the '}' that closes it

    bool operator==(const BlockSpan &) const = default;
};

qsizetype matchingBrace(const QString &text, qsizetype open);

// The block of per-game settings. Steam's own is "apps" directly inside UserLocalConfigStore >
// Software > Valve > Steam, where Steam spells keys in any letter case; found there (by reading the
// text as VDF up to it), the "LaunchOptions" keys of its app blocks match in any letter case too.
// A text without that path gets the largest block keyed exactly "apps" and "LaunchOptions" exactly.
// The span runs from that block's '{' to the '}' that brace counting pairs with it; (-1, -1) when
// there is no such block, or the one on the path never closes.
struct AppsBlock
{
    BlockSpan span;
    bool atSteamPath = false; // found on Steam's path: "LaunchOptions" in any letter case
};
AppsBlock locateAppsBlock(const QString &text);
BlockSpan findAppsBlock(const QString &text); // locateAppsBlock(text).span
BlockSpan findAppBlock(const QString &text, const BlockSpan &apps, const QString &appId);

// The app's "LaunchOptions" value, verbatim (escapes included); null when absent.
QString readLaunchOptions(const QString &text, const QString &appId);

// Launch options of every app (decimal app id) in one pass over the text: for each id, exactly
// what readLaunchOptions(text, id) gives. Apps without a value are not in the index.
QHash<QString, QString> indexLaunchOptions(const QString &text);

// The same index from the bytes of a localconfig.vdf file as it was read: for every input, exactly
// what indexLaunchOptions gives the text QString::fromUtf8 makes of them (a byte order mark at the
// start left out, each byte of a broken sequence a U+FFFD). Only the values found are decoded.
QHash<QString, QString> indexLaunchOptionsUtf8(QByteArrayView utf8);

// Index just past the closing quote of a VDF string whose contents start at `from` (just after
// its opening quote): the first double quote that no backslash escapes ends it, and a backslash
// escapes the one character after it. -1 when no such quote comes before `limit`.
qsizetype quotedStringEnd(QStringView text, qsizetype from, qsizetype limit);
