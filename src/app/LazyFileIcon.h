#pragma once

#include <QIcon>
#include <QString>

// An icon that reads its image file only when it is first drawn. A game list holds hundreds of
// library-cache images, of which a screenful is ever painted; a plain QIcon(path) opens each file
// up front to read its size.
QIcon lazyFileIcon(const QString &path);
