#include "app/LazyFileIcon.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <utility>

namespace {

// A rounded square in a grey that reads on light and dark lists alike, with a lighter frame.
void paintPlaceholder(QPainter &painter, const QRectF &square)
{
    const qreal radius = square.width() / 6;
    const qreal inset = square.width() / 16;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(128, 128, 128, 110), std::max<qreal>(1, square.width() / 32)));
    painter.setBrush(QColor(128, 128, 128, 60));
    painter.drawRoundedRect(square.adjusted(inset, inset, -inset, -inset), radius, radius);
}

class LazyFileIconEngine : public QIconEngine
{
public:
    explicit LazyFileIconEngine(std::function<QString()> findPath) : findPath(std::move(findPath)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const int side = std::min(rect.width(), rect.height());
        const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side,
                           side);
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(square, scaledPixmap(QSize(side, side), mode, state, scale));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // A square of the smaller side, in device pixels at `scale`, with the image centred in it. The
    // last one made is kept: a list repaints its rows at one size.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const int side = int(std::min(size.width(), size.height()) * scale + 0.5);
        if (side <= 0)
            return {};
        if (cached.isNull() || cached.width() != side || cachedMode != mode ||
            cached.devicePixelRatio() != scale) {
            cached = square(side, mode);
            cached.setDevicePixelRatio(scale);
            cachedMode = mode;
        }
        return cached;
    }
    // Layout asks every item for its icon size; the answer is the square asked for, so the file
    // stays closed until an item is actually painted.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    bool isNull() override { return false; }
    QIconEngine *clone() const override { return new LazyFileIconEngine(findPath); }
    QString key() const override { return QStringLiteral("LazyFileIconEngine"); }

private:
    QPixmap square(int side, QIcon::Mode mode)
    {
        QPixmap square(side, side);
        square.fill(Qt::transparent);
        QPainter painter(&square);
        // Greyed when disabled, as Qt's own icons are.
        if (mode == QIcon::Disabled)
            painter.setOpacity(0.4);
        const QImage &source = image(side);
        if (source.isNull()) {
            paintPlaceholder(painter, QRectF(0, 0, side, side));
        } else {
            const QSize fitted =
                source.size().scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            const QRect target((side - fitted.width()) / 2, (side - fitted.height()) / 2, fitted.width(),
                               fitted.height());
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, source);
        }
        return square;
    }

    // The image, read to be drawn in a square of `side` pixels. A JPEG (Steam's headers are
    // 460x215) is decoded at a fraction of its size when that still leaves twice the pixels the
    // square shows, which spares most of the decoding; the smooth scaling into the square then
    // looks the same. It is read again for a larger square.
    const QImage &image(int side)
    {
        if (loaded && (!reduced || side <= readFor))
            return real;
        if (!loaded && findPath)
            path = findPath();
        loaded = true;
        readFor = side;
        reduced = false;
        real = QImage();
        if (path.isEmpty())
            return real;
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        const QSize wanted = full.scaled(2 * side, 2 * side, Qt::KeepAspectRatio);
        if (reader.format() == "jpeg" && full.isValid() && wanted.width() > 0 && wanted.height() > 0 &&
            wanted.width() < full.width() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
            reader.setScaledSize(wanted);
            reduced = true;
        }
        real = reader.read();
        return real;
    }

    std::function<QString()> findPath;
    QString path; // found when first drawn
    QImage real;
    bool loaded = false;
    bool reduced = false; // read at a fraction of its size, for squares up to readFor
    int readFor = 0;
    QPixmap cached;
    QIcon::Mode cachedMode = QIcon::Normal;
};

} // namespace

QIcon lazyFileIcon(const QString &path)
{
    return QIcon(new LazyFileIconEngine([path] { return path; }));
}

QIcon lazyFileIcon(std::function<QString()> findPath)
{
    return QIcon(new LazyFileIconEngine(std::move(findPath)));
}
