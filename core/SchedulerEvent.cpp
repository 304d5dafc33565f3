// Setters, clamping and persistence of TSchedulerEvent.
#include "core/SchedulerEvent.h"

#include <algorithm>
#include <cmath>

namespace {

// The longest duration the calendar can hold.
constexpr TDateTime kMaxInterval = TBRXDateUtils::kMaxDateTime - TBRXDateUtils::kMinDateTime;

} // namespace

TDateTime DefaultInterval() {
    return 5 * kOneMinute;
}

void TSchedulerEvent::SetDateTime(TDateTime value) {
    const TDateTime v = std::isnan(value) ? 0 : std::clamp(value, 0.0, TBRXDateUtils::kMaxDateTime);
    if (kind_ == TSchedulerEventKind::OnTime && TBRXDateUtils::SameMillisecond(v, dateTime_))
        return;
    dateTime_ = v;
    lastActionTime_ = 0;
    kind_ = TSchedulerEventKind::OnTime;
    Changed();
}

void TSchedulerEvent::SetInterval(TDateTime value) {
    const TDateTime v =
        std::isnan(value) ? kOneSecond : std::clamp(value, kOneSecond, kMaxInterval);
    // The whole durations are compared: comparing only their times of day would keep an
    // interval of whole days, read after "type" has set the kind, at its old value.
    if (kind_ == TSchedulerEventKind::OnEndOfInterval &&
        TBRXDateUtils::SameMillisecond(v, interval_))
        return;
    interval_ = v;
    kind_ = TSchedulerEventKind::OnEndOfInterval;
    Changed();
}

void TSchedulerEvent::SetCount(int32_t value) {
    const int32_t v = std::max(value, 1);
    if (kind_ == TSchedulerEventKind::OnEndOfTrack && v == count_)
        return;
    count_ = v;
    kind_ = TSchedulerEventKind::OnEndOfTrack;
    Changed();
}

void TSchedulerEvent::SetKind(TSchedulerEventKind kind) {
    if (kind == kind_)
        return;
    kind_ = kind;
    Changed();
}

void TSchedulerEvent::SetWakeUp(bool value) {
    if (value == wakeUp_)
        return;
    wakeUp_ = value;
    Changed();
}

void TSchedulerEvent::Reset() {
    kind_ = TSchedulerEventKind::OnTime;
    dateTime_ = 0;
    interval_ = 0;
    lastActionTime_ = 0;
    count_ = 0;
    waitForTrackToFinish_ = false;
    wakeUp_ = false;
    Changed();
}

TDateTime TSchedulerEvent::ReferenceTime() const {
    return lastActionTime_ > dateTime_ ? lastActionTime_ : dateTime_;
}

void TSchedulerEvent::DataLoad(TBRXXMLNode node) {
    BeginUpdate(); // one change for the whole load; nothing until EndUpdate throws
    const TBRXXMLAttributes attributes = node.Attributes();
    SetKind(SchedulerEnumFromInteger<TSchedulerEventKind>(attributes.GetValueAsInteger("type", 0)));
    switch (kind_) {
    case TSchedulerEventKind::OnTime:
        SetDateTime(attributes.GetValueAsDateTime("value", 0));
        // Read after SetDateTime, which clears it.
        lastActionTime_ = attributes.GetValueAsDateTime("lastActionTime", 0);
        break;
    case TSchedulerEventKind::OnEndOfInterval:
        SetInterval(attributes.GetValueAsDouble("value", 0));
        break;
    case TSchedulerEventKind::OnEndOfTrack:
        SetCount(attributes.GetValueAsInteger("value", 0));
        break;
    default:
        break;
    }
    // In the order they are written, which the attribute lookups are quickest for; an event
    // that counts tracks has neither.
    if (kind_ == TSchedulerEventKind::OnTime || kind_ == TSchedulerEventKind::OnEndOfInterval) {
        waitForTrackToFinish_ = attributes.GetValueAsBoolean("wttf", false);
        SetWakeUp(attributes.GetValueAsBoolean("wakeUp", false));
    }
    EndUpdate();
}

void TSchedulerEvent::DataSave(TBRXXMLNode node) const {
    TBRXXMLAttributes attributes = node.Attributes();
    attributes.SetValueAsInteger("type", static_cast<int>(kind_));
    switch (kind_) {
    case TSchedulerEventKind::OnTime:
        attributes.SetValueAsDateTime("value", dateTime_);
        if (!(lastActionTime_ <= 0)) // NaN is written too
            attributes.SetValueAsDateTime("lastActionTime", lastActionTime_);
        break;
    case TSchedulerEventKind::OnEndOfInterval:
        attributes.SetValueAsDouble("value", interval_);
        break;
    case TSchedulerEventKind::OnEndOfTrack:
        attributes.SetValueAsInteger("value", count_);
        return;
    default:
        return;
    }
    attributes.SetValueAsBoolean("wttf", waitForTrackToFinish_);
    attributes.SetValueAsBoolean("wakeUp", wakeUp_);
}
