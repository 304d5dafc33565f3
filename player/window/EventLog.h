// TVEMOEventLog: the window's event log: one readable line per event, each with its time,
// a bounded number of lines, and a run of volume steps shown as one fade.
#pragma once

#include <QPlainTextEdit>

#include "runtime/base/DateUtils.h"

#include <cstdint>
#include <functional>
#include <optional>

// Lines are cut to kMaxLineChars, and the oldest go beyond kMaxLines. Volume changes are
// gathered into runs: a change that follows the previous one within kRunGapMs belongs to its
// run. A run of the user's own changes (dragging the slider) shows once, when it ends; a run
// of someone else's changes of two steps or more is a fade, shown when its second step comes
// and when it ends; a single such change shows when it is over. A run ends at the first
// Flush or volume change kRunGapMs or more after its last change.
class TVEMOEventLog : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 1000;
    static constexpr int kMaxLineChars = 300;
    static constexpr int64_t kRunGapMs = 300;

    // The texts of a volume line: the one change, the fade's start (from the volume before
    // it) and end; each gets the volume in percent.
    struct TVolumeTexts {
        std::function<QString(int)> changed, fadeStarted, fadeEnded;
    };

    explicit TVEMOEventLog(QWidget* parent = nullptr);

    void SetVolumeTexts(TVolumeTexts texts) { volumeTexts_ = std::move(texts); }
    // Writes `text` with the time of day of `moment` (by default the runtime clock's now); a
    // volume run that is over is written first.
    void Write(const QString& text, std::optional<TDateTime> moment = {});
    // The volume went from `fromPercent` to `toPercent`; `byUser` when the window's own
    // controls changed it.
    void VolumeChanged(int fromPercent, int toPercent, bool byUser);
    // Writes the volume run when it is over; call it regularly.
    void Flush();

private:
    struct TRun {
        bool active = false;
        bool byUser = false;
        int steps = 0;
        int from = 0, to = 0;
        int64_t lastMs = 0;
    };

    void Append(const QString& text, std::optional<TDateTime> moment = {});
    void EndRun();

    TVolumeTexts volumeTexts_;
    TRun run_;
};
