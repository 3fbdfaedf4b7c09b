#pragma once

#include <QLocale>
#include <QString>

// Installs the program's translations on the running application, in place of those an earlier
// call installed. The English file always goes in: the texts in the code count in the form
// "%n game(s)", and it gives each its singular and plural ("1 game", "2 games"). Over it goes the
// file of the first language in locale.uiLanguages() (the user's LANGUAGE, LC_ALL, LC_MESSAGES or
// LANG) that the directory has a file for, so a text that file lacks still reads in English.
// Returns the language of the file looked in first: "en" when there is no other.
// The files are tarviksurge_<language>.qm; those built into the program lie in ":/i18n".
QString installTranslations(const QLocale &locale = QLocale(),
                            const QString &directory = QStringLiteral(":/i18n"));
