// TVEMOSchedulerStyleTask: the task cards' style, with their three icons and the cache of
// stripe colours.
#pragma once

#include "core/SchedulerEvent.h"
#include "runtime/ui/CardViewStyle.h"

#include <QColor>

#include <array>
#include <cstdint>

// Stripe colours take a hue per event kind and a lightness opposite to the text colour's,
// and are computed once per kind and state until the skin or the colours change. Icons are
// drawn in the text colour of their look.
class TVEMOSchedulerStyleTask : public TBRXStyleContent {
public:
    // Hues on a 0-255 circle.
    static constexpr std::array<int, 5> kKindHues = {160, 60, 6, 20, 40};
    static constexpr int kRunningHue = 28;
    static constexpr int kKinds = static_cast<int>(kKindHues.size());
    // Icon sizes at 96 dpi.
    static constexpr int kIconSize = 12;

    // The module's icon resources.
    static constexpr const char* kAlarmClockResource = ":/vemo/scheduler/SCHEDULER_ICON_ALARMCLOCK";
    static constexpr const char* kRecurrenceResource = ":/vemo/scheduler/SCHEDULER_ICON_RECURRENCY";
    static constexpr const char* kRunningResource = ":/vemo/scheduler/SCHEDULER_ICON_RUNNING";

    const TBRXStyleTexture& AlarmClockIcon() const { return alarmClock_; }
    const TBRXStyleTexture& RecurrenceIcon() const { return recurrence_; }
    const TBRXStyleTexture& RunningIcon() const { return running_; }
    // An icon's size at the target DPI.
    QSize IconSize(const TBRXStyleTexture& icon) const;

    // The stripe of a task of `kind`, enabled or not. A kind outside the five known ones has
    // no hue: its stripe is grey.
    QColor KindColor(TSchedulerEventKind kind, bool enabled);
    QColor RunningColor();
    // The colour of `hue` with the saturation and a lightness mirroring the content text
    // colour of the state: saturation at least 154 when enabled and 0 otherwise, lightness
    // 255 minus the text's, kept within 100 to 200 (all on 0-255 scales).
    QColor Tint(int hue, bool enabled);
    // How many colours Tint computed.
    int64_t TintCount() const { return tintCount_; }

protected:
    void InitializeResources() override;
    void DoResourceChanged() override;

private:
    void ResetCache();
    void ColorIcons();

    TBRXStyleTexture alarmClock_;
    TBRXStyleTexture recurrence_;
    TBRXStyleTexture running_;
    // Per kind and state (kind * 2 + enabled), then the running and the unknown kind's
    // colours; an invalid colour is the sentinel of an entry not computed yet.
    std::array<QColor, kKinds * 2 + 2> cache_;
    int64_t tintCount_ = 0;
};
