#include "app/LazyFileIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace {

class LazyFileIconEngine : public QIconEngine
{
public:
    explicit LazyFileIconEngine(const QString &path) : path(path) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }

    // Layout asks every item for its icon size; answering with the requested box keeps the
    // files closed until an item is actually painted.
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return loaded ? real.actualSize(size, mode, state) : size;
    }

    bool isNull() override { return loaded && real.isNull(); }
    QIconEngine *clone() const override { return new LazyFileIconEngine(path); }
    QString key() const override { return QStringLiteral("LazyFileIconEngine"); }

private:
    const QIcon &icon()
    {
        if (!loaded) {
            real = QIcon(path);
            loaded = true;
        }
        return real;
    }

    QString path;
    QIcon real;
    bool loaded = false;
};

} // namespace

QIcon lazyFileIcon(const QString &path)
{
    return QIcon(new LazyFileIconEngine(path));
}
