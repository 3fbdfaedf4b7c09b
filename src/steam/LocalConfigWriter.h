#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Writes one app's launch options into localconfig.vdf. Either exactly that value changes and the
// file is replaced atomically, or the result is false, *error says why and the file is untouched.
bool writeLaunchOptions(const QString &path, const QString &appId, const QString &launchOptions,
                        bool makeBackup, QString *error = nullptr);

// What a backup's name puts between the file's name and the time it was made.
inline constexpr char localConfigBackupInfix[] = ".bak-tarvik-";

// Copies the file to path + ".bak-tarvik-<epoch seconds>[-n]"; returns the copy's path or a null string.
QString backupLocalConfig(const QString &path);

// The edit behind writeLaunchOptions, on the decoded text of the file and without any file access:
// the text with the app's launch options set, or std::nullopt with *error saying why. Outside the
// replaced value (or the inserted entry or block) every character stays as it was. In an app's
// block the count of braces in the file may change only by braces that pair up inside the values
// (such as a shell's ${HOME}), which leave every block where brace counting finds it.
std::optional<QString> editLaunchOptions(const QString &text, const QString &appId,
                                         const QString &launchOptions, QString *error = nullptr);

// Whether a line, stored as it stands between two double quotes, reads back as itself: it holds no
// double quote that a backslash does not escape and does not end in an unpaired backslash.
bool isStorableLaunchOptions(const QString &launchOptions);

// localconfig.vdf's whole text for editing. The file is written back whole, so its bytes must be
// UTF-8 that encodes back to exactly themselves (a byte order mark is kept as a character).
// std::nullopt, with *error saying why, when it cannot be read or is not such UTF-8.
std::optional<QString> readLocalConfigForEdit(const QString &path, QString *error = nullptr);

// Replaces the file atomically with the text encoded as UTF-8; false with *error on failure, and
// the file is then untouched.
bool saveLocalConfig(const QString &path, const QString &text, QString *error = nullptr);
// The same with the text already encoded.
bool saveLocalConfigUtf8(const QString &path, const QByteArray &utf8, QString *error = nullptr);

// An error of editLaunchOptions for that app as a line about the named game, without repeating
// its id: "cannot determine indentation" for "cannot determine indentation for 570".
QString errorWithoutAppId(const QString &error, const QString &appId);

// Errors of editLaunchOptions, which the batch edit gives in the same words.
QString unstorableLaunchOptionsError();
QString noAppsBlockError();
QString braceCountChangedError();
QString indentationError(const QString &appId);

// One game's new launch options.
struct LaunchOptionsChange
{
    QString appId;
    QString launchOptions;

    bool operator==(const LaunchOptionsChange &) const = default;
};

// What several edits of one text gave.
struct LaunchOptionsBatch
{
    QString text;                                // the text with every accepted change
    QByteArray utf8;                             // or, asked for instead, that text as UTF-8
    QList<std::pair<QString, QString>> failures; // (app id, error) of each refused change, in order
};

// The form of the edited text: as text, or as the UTF-8 bytes that go into the file. On a file of
// megabytes the bytes spare a second copy of the whole text in UTF-16, which the save would only
// encode.
enum class BatchText { Utf16, Utf8 };

// The changes applied to the text one after the other, exactly as editLaunchOptions would apply
// them in turn: a refused change leaves the text as it was and is listed in failures, with
// editLaunchOptions's error text less its mention of the app id ("cannot determine indentation").
// A text as Steam writes it is read once, not once per change (50 games on a 4 MB file cost less
// than one edit); a change that text cannot vouch for (damage, odd values) takes editLaunchOptions.
LaunchOptionsBatch editLaunchOptionsBatch(const QString &text, const QList<LaunchOptionsChange> &changes,
                                          BatchText form = BatchText::Utf16);
