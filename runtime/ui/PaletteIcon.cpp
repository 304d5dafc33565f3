// An icon engine that renders an SVG shape in a palette colour.
#include "runtime/ui/PaletteIcon.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

namespace {

class TPaletteIconEngine final : public QIconEngine {
public:
    TPaletteIconEngine(QByteArray svg, QPalette::ColorRole role)
        : svg_(std::move(svg)), role_(role) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // A 24x24 rectangle on a device of ratio 1.5 asks for a 36x36 pixmap; marking it with the
        // ratio makes it cover the 24x24 again without scaling.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = pixmap(rect.size() * scale, mode, state);
        image.setDevicePixelRatio(scale);
        painter->drawPixmap(rect, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const QColor color = QGuiApplication::palette().color(
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, role_);
        // The key holds what the image depends on: 16x16 in opaque black is "16x16:ff000000". The
        // colour is looked up anew on each call, so a changed colour misses the old entries.
        const QString key = QStringLiteral("%1x%2:%3")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(color.rgba(), 0, 16);
        if (auto it = cache_.constFind(key); it != cache_.constEnd())
            return *it;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, and leftovers would show through as part of the
        // shape.
        image.fill(Qt::transparent);
        if (!size.isEmpty()) {
            QSvgRenderer renderer(svg_);
            QPainter painter(&image);
            renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
            // SourceIn weights the fill by the alpha already drawn, so soft edges stay soft and
            // empty pixels stay empty.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), color);
        }
        QPixmap result = QPixmap::fromImage(std::move(image));
        cache_.insert(key, result);
        return result;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // The copy starts with an empty cache of its own.
    QIconEngine* clone() const override { return new TPaletteIconEngine(svg_, role_); }
    QString key() const override { return QStringLiteral("TBRXPaletteIcon"); }

private:
    QByteArray svg_;
    QPalette::ColorRole role_;
    // Per size and colour: a palette switch adds new entries and keeps the old ones.
    QHash<QString, QPixmap> cache_;
};

} // namespace

QIcon TBRXPaletteIcon::FromSvg(const QString& resource, QPalette::ColorRole role) {
    QFile file(resource);
    QByteArray svg;
    if (file.open(QIODevice::ReadOnly))
        svg = file.readAll();
    // QIcon takes ownership of the engine. An unread file leaves `svg` empty; the renderer then
    // draws nothing and the image stays transparent.
    return QIcon(new TPaletteIconEngine(std::move(svg), role));
}
