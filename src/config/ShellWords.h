#pragma once

// Words of a line as the POSIX shell splits it. Steam hands launch options to `sh -c` with
// "%command%" replaced by the game's command, so the line is a small shell script.

#include <QList>
#include <QString>
#include <QStringView>

// One word: [start, end) in the line, quotes and backslashes included.
struct ShellWord
{
    qsizetype start = 0;
    qsizetype end = 0;
};

struct ShellWords
{
    QList<ShellWord> words;
    bool complete = true; // false: a quote is never closed, or a backslash ends the line
};

// Splits at unquoted blanks (space, tab, line break). Inside single quotes everything is literal;
// inside double quotes a backslash escapes the next character; outside quotes too. A word that
// runs into an unclosed quote goes on to the end of the line.
ShellWords splitShellWords(QStringView line);

// The word with quotes removed and backslash escapes undone, as the program that gets it sees it
// (no expansions).
QString shellUnquoted(QStringView word);

// Whether the word is a shell variable assignment, NAME=value with NAME a letter or '_' followed by
// letters, digits and '_' (ASCII). Only such words before a command set its environment.
bool isShellAssignment(QStringView word);
// The NAME of an assignment word; empty for any other word.
QStringView assignmentName(QStringView word);

// The text as one shell word: unchanged when it holds only ASCII letters, digits and _@%+=:,./-,
// else in single quotes. The text must not hold a single quote.
QString shellQuotedPath(const QString &text);
