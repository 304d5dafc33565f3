// The window's event log.
#include "player/window/EventLog.h"

#include "player/window/PlayerTexts.h"

#include "runtime/base/DateUtils.h"
#include "runtime/base/Timer.h"

// Writes events as timed lines and folds volume changes into runs. VolumeChanged gathers steps in
// run_; Write, VolumeChanged and Flush close a run that has been quiet for kRunGapMs, so its line
// comes before whatever follows.
TVEMOEventLog::TVEMOEventLog(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setMaximumBlockCount(kMaxLines);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void TVEMOEventLog::Append(const QString& text, std::optional<TDateTime> moment) {
    // In an ISO text such as 2024-05-01T13:45:09, the 8 characters from position 11 are 13:45:09.
    const std::string at = TBRXDateUtils::FormatIso(moment.value_or(Now()));
    appendPlainText(QString::fromStdString(at.substr(11, 8)) + QStringLiteral("  ") +
                    TVEMOPlayerTexts::Shortened(text, kMaxLineChars));
}

void TVEMOEventLog::Write(const QString& text, std::optional<TDateTime> moment) {
    Flush();
    Append(text, moment);
}

void TVEMOEventLog::VolumeChanged(int fromPercent, int toPercent, bool byUser) {
    Flush();
    if (run_.active && run_.byUser != byUser)
        EndRun();
    if (!run_.active) {
        run_ = TRun{true, byUser, 0, fromPercent, toPercent, 0};
    }
    ++run_.steps;
    run_.to = toPercent;
    run_.lastMs = GetExactTickCount();
    // Testing for exactly 2 writes the start once per run. By then run_.to has moved on, but
    // run_.from still holds the volume before the first step.
    if (!byUser && run_.steps == 2 && volumeTexts_.fadeStarted)
        Append(volumeTexts_.fadeStarted(run_.from));
}

void TVEMOEventLog::Flush() {
    if (run_.active && GetExactTickCount() - run_.lastMs >= kRunGapMs)
        EndRun();
}

void TVEMOEventLog::EndRun() {
    const TRun run = run_;
    run_ = TRun{};
    if (!volumeTexts_.changed)
        return;
    if (run.byUser || run.steps == 1)
        Append(volumeTexts_.changed(run.to));
    else
        Append(volumeTexts_.fadeEnded(run.to));
}
