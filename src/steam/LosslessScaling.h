#pragma once

#include <QString>
#include <QStringList>

// Path of Lossless Scaling's Lossless.dll (Steam app 993090) in the first of the given steamapps
// directories whose manifest names an install directory that holds it, or empty.
QString findLosslessDll(const QStringList &libraries);

// The same over the libraries of steamRoot().
QString findLosslessDll();
