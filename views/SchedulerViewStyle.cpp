// The task cards' icons and stripe colours.
#include "SchedulerViewStyle.h"

#include <algorithm>

namespace {

// With five kinds, slots 0 to 9 hold the kinds' colours, 10 the running colour and 11 the unknown
// one, which exactly fills the twelve entries of cache_.
constexpr int kRunningSlot = TVEMOSchedulerStyleTask::kKinds * 2;
constexpr int kUnknownSlot = kRunningSlot + 1;

} // namespace

QSize TVEMOSchedulerStyleTask::IconSize(const TBRXStyleTexture& icon) const {
    const QSize size = icon.IsEmpty() ? QSize(kIconSize, kIconSize) : icon.DefaultSize();
    return {Scale(size.width()), Scale(size.height())};
}

QColor TVEMOSchedulerStyleTask::KindColor(TSchedulerEventKind kind, bool enabled) {
    const int index = static_cast<int>(kind);
    if (index < 0 || index >= kKinds) {
        // Unknown kinds share this one slot whatever `enabled` says. The range check above keeps a
        // stray value from indexing outside the cache and the hue table.
        QColor& grey = cache_[kUnknownSlot];
        if (!grey.isValid())
            grey = Tint(0, false);
        return grey;
    }
    QColor& color = cache_[static_cast<size_t>(index * 2 + (enabled ? 1 : 0))];
    if (!color.isValid())
        color = Tint(kKindHues[static_cast<size_t>(index)], enabled);
    return color;
}

QColor TVEMOSchedulerStyleTask::RunningColor() {
    QColor& color = cache_[kRunningSlot];
    if (!color.isValid())
        color = Tint(kRunningHue, true);
    return color;
}

QColor TVEMOSchedulerStyleTask::Tint(int hue, bool enabled) {
    ++tintCount_;
    const QColor text = ContentTextColor(enabled).toHsl();
    const int saturation = enabled ? std::max(text.hslSaturation(), 154) : 0;
    // A text lightness of 30 gives 225, cut to 200; one of 240 gives 15, raised to 100. Dark text
    // thus gets a light stripe and light text a darker one.
    const int lightness = std::clamp(255 - text.lightness(), 100, 200);
    // The modulo turns hue 255 into 0, the same point of the circle.
    const QColor color = QColor::fromHslF(
        static_cast<float>(std::clamp(hue, 0, 255) % 255) / 255.0f,
        static_cast<float>(saturation) / 255.0f, static_cast<float>(lightness) / 255.0f);
    return QColor(color.rgb()); // as painted: 8 bits a channel
}

void TVEMOSchedulerStyleTask::InitializeResources() {
    TBRXStyleContent::InitializeResources();
    alarmClock_.Load(QString::fromLatin1(kAlarmClockResource));
    recurrence_.Load(QString::fromLatin1(kRecurrenceResource));
    running_.Load(QString::fromLatin1(kRunningResource));
    ColorIcons();
    ResetCache();
}

void TVEMOSchedulerStyleTask::DoResourceChanged() {
    TBRXStyleContent::DoResourceChanged();
    // The icons' colours and the cached stripes both derive from the text colour, so both are
    // redone here; a stripe left in the cache would keep the old skin's lightness.
    ColorIcons();
    ResetCache();
}

void TVEMOSchedulerStyleTask::ResetCache() {
    cache_.fill(QColor());
}

void TVEMOSchedulerStyleTask::ColorIcons() {
    for (TBRXStyleTexture* icon : {&alarmClock_, &recurrence_, &running_})
        icon->SetColors(ContentTextColor(true), ContentTextColor(false));
}
