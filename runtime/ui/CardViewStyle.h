// TBRXStyleContent, the colours of a content area taken from a palette, and TBRXStyleTexture,
// a vector icon drawn in those colours, sharp at every scale.
#pragma once

#include "runtime/ui/UiApi.h"

#include <QColor>
#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>

class QPainter;
class QSvgRenderer;

// `value`, given at 96 dpi, at `dpi`, rounded to the nearest pixel.
inline int BRXScaleToDPI(int value, int dpi) {
    return static_cast<int>((static_cast<int64_t>(value) * dpi + 48) / 96);
}

// A one-colour SVG icon: its shapes are filled with the colour of the enabled or the disabled
// look. Each pixel size and look is rendered once and then drawn from a cache, which is
// dropped when the colours change.
class VEMO_RUNTIME_UI_API TBRXStyleTexture {
public:
    TBRXStyleTexture();
    ~TBRXStyleTexture();
    TBRXStyleTexture(const TBRXStyleTexture&) = delete;
    TBRXStyleTexture& operator=(const TBRXStyleTexture&) = delete;

    // Reads an SVG file or Qt resource. A file that cannot be read leaves the texture empty,
    // which draws nothing.
    bool Load(const QString& fileName);
    bool IsEmpty() const { return renderer_ == nullptr; }
    // The size at 96 dpi: the SVG's view box (empty for an empty texture).
    QSize DefaultSize() const { return defaultSize_; }

    void SetColors(const QColor& enabled, const QColor& disabled);
    QColor Color(bool enabled) const { return colors_[enabled ? 1 : 0]; }

    // Draws into `target`, given in the painter's logical pixels, at the painter's device
    // pixel ratio, at full opacity.
    void Draw(QPainter& painter, const QRect& target, bool enabled) const;

    // How many images were rendered from the SVG so far.
    int64_t RenderCount() const { return renderCount_; }

private:
    QPixmap Render(QSize pixels, bool enabled) const;

    std::unique_ptr<QSvgRenderer> renderer_;
    QSize defaultSize_;
    QColor colors_[2];
    mutable std::unordered_map<uint64_t, QPixmap> cache_;
    mutable int64_t renderCount_ = 0;
};

// The colours of a content area of cards: background, selection, border and text, taken
// from a palette, and the DPI it is drawn for. Subclasses add resources of their own; they
// are set up by InitializeResources and follow a change of skin or colours in
// DoResourceChanged.
class VEMO_RUNTIME_UI_API TBRXStyleContent {
public:
    TBRXStyleContent();
    virtual ~TBRXStyleContent();
    TBRXStyleContent(const TBRXStyleContent&) = delete;
    TBRXStyleContent& operator=(const TBRXStyleContent&) = delete;

    // The first palette: takes its colours, then InitializeResources.
    void Initialize(const QPalette& palette);
    // A change of skin or colours: takes the new palette's colours, then DoResourceChanged.
    void ResourceChanged(const QPalette& palette);
    const QPalette& Palette() const { return palette_; }

    int TargetDPI() const { return targetDpi_; }
    virtual void SetTargetDPI(int dpi);
    // `value` given at 96 dpi, at the target DPI.
    int Scale(int value) const { return BRXScaleToDPI(value, targetDpi_); }

    QColor ContentColor(bool selected) const { return selected ? selected_ : background_; }
    QColor BorderColor(bool highlighted) const { return highlighted ? highlight_ : border_; }
    QColor ContentTextColor(bool enabled) const { return enabled ? text_ : disabledText_; }
    QColor GroupTextColor() const { return groupText_; }
    QColor CheckFrameColor(bool enabled) const { return checkFrame_[enabled ? 1 : 0]; }

protected:
    virtual void InitializeResources() {}
    virtual void DoResourceChanged() {}

private:
    void TakeColors(const QPalette& palette);

    QPalette palette_;
    int targetDpi_ = 96;
    QColor background_, selected_, border_, highlight_, text_, disabledText_, groupText_;
    QColor checkFrame_[2];
};
