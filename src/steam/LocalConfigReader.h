#pragma once

#include <QString>

// Extent of one brace-delimited block in the localconfig.vdf text; -1 when not found.
struct BlockSpan
{
    qsizetype open = -1;  // index of the block's '{'
    qsizetype close = -1; // index of the '}' that closes it

    bool operator==(const BlockSpan &) const = default;
};

qsizetype matchingBrace(const QString &text, qsizetype open);
BlockSpan findAppsBlock(const QString &text);
BlockSpan findAppBlock(const QString &text, const BlockSpan &apps, const QString &appId);

// The app's "LaunchOptions" value, verbatim (escapes included); null when absent.
QString readLaunchOptions(const QString &text, const QString &appId);
