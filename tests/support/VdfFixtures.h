#pragma once

// Generated localconfig.vdf texts for randomized tests of the launch-options reader and writer, and
// an independent check of what an edit changed.

#include "steam/LocalConfigWriter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <random>

// One randomized edit: a text shaped like Steam's localconfig.vdf and what to write into it.
struct VdfEditCase
{
    QString text;          // the file's text
    QString appId;         // the app to write
    QString launchOptions; // the line to write (sometimes one that cannot be stored)
    QStringList appIds;    // every app id the text may know, the target included
};

// `ids`, then every quoted decimal string of the text (the app ids it may know) not among them yet,
// in text order, until the list holds `limit` ids (no limit when negative).
QStringList quotedDecimalIds(const QString &text, QStringList ids = {}, qsizetype limit = -1);

// The changes one after the other through editLaunchOptions, each refused one listed with its error
// as errorWithoutAppId words it: what editLaunchOptionsBatch must give.
LaunchOptionsBatch editsInTurn(const QString &text, const QList<LaunchOptionsChange> &changes);

// A text with nesting, app blocks with and without launch options, escapes, raw tabs, braces and
// non-ASCII text inside values, JSON-like web storage values, odd layouts and hand-edited damage.
// Steam's path to its "apps" block has its keys in mixed letter case ("Apps" among them), and
// sometimes is broken so that the largest "apps" block counts; decoys lie off the path ("Apps" in
// the root, "apps" in other blocks, deeper below Steam, in an app's block, on a second path after
// the first, on a path that stops short). About half the texts are tidy: no damage and no braces
// that do not pair up inside the "apps" block, as in nearly every real file. The same seed gives
// the same case.
VdfEditCase randomVdfEditCase(quint32 seed);

// Several edits of one generated text, for editLaunchOptionsBatch: apps with and without blocks,
// the same app more than once, now and then an id that is not a number, and lines that cannot be
// stored, hold braces that pair up or not, look like a key to the patterns or are not valid UTF-16.
struct VdfBatchCase
{
    QString text;
    QList<LaunchOptionsChange> changes;
    QStringList appIds; // every app id the text may know
};
VdfBatchCase randomVdfBatchCase(quint32 seed);

// A random launch-options line built from the pieces real lines are made of, in Steam's escaped form.
QString randomLaunchOptions(std::mt19937 &rng, bool allowUnstorable);

// Every error text the writer may give for an edit of this app (with the path for file errors).
QStringList writerErrorTexts(const QString &appId, const QString &path = QString());

// How `after` differs from `before` beyond setting appId's launch options to `value` (replacing the
// values of the app block's "LaunchOptions" entries, or inserting one entry as the block's first
// key line, or inserting a new app block as the first child of the "apps" block). Worked out on
// tokens (quoted strings with escapes, braces, white space), not with the writer's patterns.
// Empty when the change is exactly that.
QString unexpectedChange(const QString &before, const QString &after, const QString &appId,
                         const QString &value);

// A localconfig.vdf in the shape of real ones: the blocks Steam writes around the games, Steam's
// path spelled "UserLocalConfigStore" > "Software" > "valve" > "Steam" > "Apps", launch options
// under keys in more than one letter case, escapes and braces in values, JSON in web storage, and a
// larger block keyed "apps" in the root that is not Steam's.
QString realShapedLocalConfig();

// The apps of realShapedLocalConfig with their launch options there (null: none), the decoy's
// apps included.
QList<std::pair<QString, QString>> realShapedLaunchOptions();
