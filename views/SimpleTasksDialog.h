// TVEMOSchedulerSimpleTasksDialog: the simple view, a sleep timer and an alarm clock on two
// pages, each editing one task of the scheduler found by a fixed id.
#pragma once

#include "core/Scheduler.h"
#include "views/TasksForm.h"

#include <QStringList>
#include <QTime>

#include <memory>

class QTimeEdit;
namespace Ui {
class TVEMOSchedulerSimpleTasksDialog;
}

// Section "SchedulerSimpleTasksView", with the explicit keys "AllSupported" (the label of the
// browse filter), "DropFolder", "DropMissing" and "DropUnsupported" (the refusals of a dropped
// file, "%1" its path), "AlarmNeedsPlay" and "ShutdownNeedsAction" (why Apply is disabled),
// "RunsToday" and "RunsTomorrow" ("%1" the time of day an applied time would run at).
//
// The dialog listens to the scheduler: every change reloads both pages, dropping edits not
// applied. Apply writes both tasks, under one change notification, whichever page is active.
class TVEMOSchedulerSimpleTasksDialog final : public TVEMOSchedulerTasksForm,
                                              public ISchedulerListener {
    Q_OBJECT

public:
    // The alarm clock (the second page) and the sleep timer (the first page).
    static constexpr const char* kAlarmTaskID = "{10000000-0000-0000-0000-000000000000}";
    static constexpr const char* kShutdownTaskID = "{20000000-0000-0000-0000-000000000000}";

    TVEMOSchedulerSimpleTasksDialog(QWidget* owner, TVEMOScheduler& scheduler);
    ~TVEMOSchedulerSimpleTasksDialog() override;

    // The page that was active when a simple tasks dialog of this process was last freed; the
    // next one opens on it. 0 (the sleep timer) at first.
    static int LastActivePage();

    bool Modified() const { return modified_; }

    // Both pages from their tasks (created when missing); the dialog is not modified after.
    void LoadTasks();
    // Apply: both tasks from the pages, inside one update of the scheduler.
    void SaveTasks();

    // The next moment at `timeOfDay`: today when it is later than the time of day of `now`
    // (to the millisecond), else tomorrow.
    static TDateTime NextTimeOfDay(QTime timeOfDay, TDateTime now);

    void NotifyChanged() override;
    // Keeps the line that tells when an applied time would run current.
    void NotifyTime(TDateTime now) override;

protected:
    void LangChange() override;
    void DoDetach() override;

private:
    class TDropTarget;

    void LoadPlaylists();
    void LoadAlarmTask(TSchedulerTask& task);
    void LoadShutdownTask(TSchedulerTask& task);
    void SaveAlarmTask(TSchedulerTask& task);
    void SaveShutdownTask(TSchedulerTask& task);
    TDateTime NextTimeOfDay(const QTimeEdit& editor) const;

    // The state rules.
    void UpdateShutdownEventControlStates();
    void UpdateAlarmEventControlStates();
    void cbShutdownAtGivenTimeClick();
    void cbAlarmAtGivenTimeClick();
    void rbAlarmPlayFileClick();
    void cbVolumeClick();
    void CB3Click();
    void CB4Click();
    // The modes list is usable while its check box is checked and enabled.
    void UpdateAttachedControls();

    void MarkModified();
    void SetModified(bool value);
    void UpdateApplyButton();
    bool IsShutdownValid() const;
    bool IsAlarmValid() const;
    void UpdateStatus(TDateTime now);

    void bePlayFileButtons0Click();
    void dtTargetDrop(const QStringList& files);
    void btnAdvancedViewClick();

    std::unique_ptr<Ui::TVEMOSchedulerSimpleTasksDialog> ui_;
    bool modified_ = false;
    bool listening_ = false;
    int statusPage_ = 0; // the page UpdateApplyButton last evaluated
};
