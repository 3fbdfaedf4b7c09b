#pragma once

// Generated localconfig.vdf texts for randomized tests of the launch-options reader and writer, and
// an independent check of what an edit changed.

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

// A text with nesting, app blocks with and without launch options, escapes, raw tabs, braces and
// non-ASCII text inside values, sometimes several "apps" blocks, a capital-A "Apps" block, JSON-like
// web storage values, odd layouts and hand-edited damage. The same seed gives the same case.
VdfEditCase randomVdfEditCase(quint32 seed);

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
