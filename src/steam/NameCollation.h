#pragma once

#include <QCollator>
#include <QLocale>

// The collator that orders names for people under `locale`: the locale's own, except under the C
// (or POSIX) locale, whose collator compares code units, putting "Ōkami HD" after "Z" and every
// lower-case name after every capital. There it is English, whose collation is the Unicode root
// collation: accents after their base letter, case only to break ties.
QCollator nameCollator(const QLocale &locale = QLocale());
