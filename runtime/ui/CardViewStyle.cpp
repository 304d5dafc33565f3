// Content colours from a palette, and one-colour SVG icons rendered per pixel size.
#include "CardViewStyle.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

// Takes a content area's colours from a palette and draws SVG icons in a single colour. Load reads
// the SVG; Draw works out the size in device pixels and looks for a ready image, and Render makes
// one only on a miss. A new SVG or new colours empty the cache, because its key holds neither. The
// style content stores its colours before it calls a subclass hook, so the hook sees the new ones.
// Blend mixes each channel in whole percent: 100 with 200 at 30 percent gives 130.
QColor Blend(const QColor& base, const QColor& over, int overPercent) {
    const auto mix = [&](int a, int b) {
        return (a * (100 - overPercent) + b * overPercent) / 100;
    };
    return QColor(mix(base.red(), over.red()), mix(base.green(), over.green()),
                  mix(base.blue(), over.blue()));
}

} // namespace

// --- TBRXStyleTexture -----------------------------------------------------------------------

TBRXStyleTexture::TBRXStyleTexture() : colors_{Qt::gray, Qt::black} {}

TBRXStyleTexture::~TBRXStyleTexture() = default;

bool TBRXStyleTexture::Load(const QString& fileName) {
    // Cleared before the file is tried, so a failed load leaves no images of the former icon
    // either.
    cache_.clear();
    auto renderer = std::make_unique<QSvgRenderer>(fileName);
    if (!renderer->isValid()) {
        renderer_.reset();
        defaultSize_ = QSize();
        return false;
    }
    defaultSize_ = renderer->viewBoxF().size().toSize();
    // A view box that rounds to nothing in one direction, such as 0.4 by 16, falls back to the
    // renderer's own default size.
    if (defaultSize_.isEmpty())
        defaultSize_ = renderer->defaultSize();
    renderer_ = std::move(renderer);
    return true;
}

void TBRXStyleTexture::SetColors(const QColor& enabled, const QColor& disabled) {
    // Setting the same colours again keeps the rendered images.
    if (colors_[1] == enabled && colors_[0] == disabled)
        return;
    colors_[1] = enabled;
    colors_[0] = disabled;
    cache_.clear();
}

QPixmap TBRXStyleTexture::Render(QSize pixels, bool enabled) const {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before shapes are drawn on it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer_->render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    // SourceIn keeps the alpha of what is already drawn and replaces its colour, so soft edges
    // survive and the SVG's own colours do not matter.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), Color(enabled));
    // The painter must let go of the image before it is moved into the pixmap.
    painter.end();
    ++renderCount_;
    return QPixmap::fromImage(std::move(image));
}

void TBRXStyleTexture::Draw(QPainter& painter, const QRect& target, bool enabled) const {
    if (!renderer_ || target.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A 16 pixel wide target at ratio 1.25 is rendered 20 pixels wide. The minimum of 1 avoids a
    // null image.
    const QSize pixels(std::max(1, static_cast<int>(std::lround(target.width() * ratio))),
                       std::max(1, static_cast<int>(std::lround(target.height() * ratio))));
    // Width fills the upper 32 bits, height starts at bit 1 and the look is bit 0, so different
    // sizes or looks cannot share a key.
    const uint64_t key = (static_cast<uint64_t>(pixels.width()) << 32) |
                         (static_cast<uint64_t>(pixels.height()) << 1) | (enabled ? 1 : 0);
    auto it = cache_.find(key);
    if (it == cache_.end())
        it = cache_.emplace(key, Render(pixels, enabled)).first;
    // Set on each draw, because 16 pixels at ratio 2 and 32 at ratio 1 share one cached image.
    it->second.setDevicePixelRatio(ratio);
    const qreal opacity = painter.opacity();
    painter.setOpacity(1.0);
    painter.drawPixmap(target, it->second);
    painter.setOpacity(opacity);
}

// --- TBRXStyleContent -----------------------------------------------------------------------

TBRXStyleContent::TBRXStyleContent() = default;

TBRXStyleContent::~TBRXStyleContent() = default;

void TBRXStyleContent::Initialize(const QPalette& palette) {
    TakeColors(palette);
    InitializeResources();
}

void TBRXStyleContent::ResourceChanged(const QPalette& palette) {
    TakeColors(palette);
    DoResourceChanged();
}

void TBRXStyleContent::SetTargetDPI(int dpi) {
    // At least 1, so that Scale never multiplies by zero or a negative number.
    targetDpi_ = std::max(1, dpi);
}

void TBRXStyleContent::TakeColors(const QPalette& palette) {
    palette_ = palette;
    background_ = palette.color(QPalette::Active, QPalette::Base);
    highlight_ = palette.color(QPalette::Active, QPalette::Highlight);
    // Needs the two colours above it. A background channel of 255 under a highlight channel of 0
    // gives 178.
    selected_ = Blend(background_, highlight_, 30);
    border_ = palette.color(QPalette::Active, QPalette::Mid);
    text_ = palette.color(QPalette::Active, QPalette::Text);
    disabledText_ = palette.color(QPalette::Disabled, QPalette::Text);
    groupText_ = palette.color(QPalette::Active, QPalette::WindowText);
    checkFrame_[1] = Blend(background_, text_, 60);
    checkFrame_[0] = Blend(background_, disabledText_, 60);
}
