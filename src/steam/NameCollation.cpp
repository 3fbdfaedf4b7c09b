/*
 * Builds a new collator on each call, replacing just the C locale.
 */
#include "steam/NameCollation.h"

QCollator nameCollator(const QLocale &locale)
{
    return QCollator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
}
