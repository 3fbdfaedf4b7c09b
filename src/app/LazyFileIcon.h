#pragma once

#include <QIcon>
#include <QString>

#include <functional>

// A game's icon from an image file, read only when it is first drawn. A game list holds hundreds of
// library-cache images, of which a screenful is ever painted; a plain QIcon(path) opens each file
// up front to read its size.
//
// Every size asked for is a square, and the image keeps its proportions inside it, centred: a wide
// header fills the square's width, a tall cover its height. Without a path, or when the file cannot
// be read, the square holds a neutral placeholder, so every row looks alike.
QIcon lazyFileIcon(const QString &path);
// The same for an image file that `findPath` finds when the icon is first drawn (it runs once).
QIcon lazyFileIcon(std::function<QString()> findPath);
