// The simple view: its state rules, the modified flag, and the two fixed tasks read and written.
#include "views/SimpleTasksDialog.h"

#include "ui_SimpleTasksDialog.h"

#include "actions/PlaybackActions.h"
#include "actions/ShutdownActions.h"
#include "actions/VolumeAction.h"
#include "dialogs/DialogsData.h"
#include "dialogs/HostChoices.h"
#include "runtime/base/Localization.h"
#include "runtime/base/Timer.h"
#include "runtime/ui/GuardedSlot.h"
#include "runtime/ui/LocaleFormat.h"
#include "runtime/ui/ModalDialogs.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <cmath>

namespace {

// Outlives the dialog: DoDetach stores the current tab here and the next dialog's constructor
// opens on it, for as long as the process runs.
int g_lastActivePage = 0;

// Tab indexes of tcMain. They choose which page's rules decide about Apply and which caption
// becomes a task's name, so they must follow the order of the tabs in the form.
constexpr int kShutdownPage = 0;
constexpr int kAlarmPage = 1;

// Indexes of cbsShutdownWindowsModes.
constexpr int kModeShutdown = 0;
constexpr int kModeHibernate = 1;
constexpr int kModeSleep = 2;

// Chooses or clears a radio box of an exclusive group; clearing the chosen one leaves the group
// with none chosen, as at creation.
void SetChosen(QRadioButton& button, bool chosen) {
    // Leaving an already correct button alone avoids needless toggled signals and the
    // auto-exclusive switching below.
    if (button.isChecked() == chosen)
        return;
    if (chosen) {
        button.setChecked(true);
        return;
    }
    // Qt refuses to uncheck the checked button of an auto-exclusive group, so the exclusivity is
    // lifted for the moment of clearing and then restored.
    button.setAutoExclusive(false);
    button.setChecked(false);
    button.setAutoExclusive(true);
}

// Returns null when the task has no such action, which the callers read as "option off". The cast
// is unchecked and relies on Find being given the class of the same TAction.
template <class TAction> TAction* FindAction(const TSchedulerTask& task) {
    return static_cast<TAction*>(task.Actions().Find(TAction::Class));
}

template <class TAction> TAction& AddAction(TSchedulerTask& task) {
    return static_cast<TAction&>(*task.Actions().Add(TAction::Class));
}

// A caption as the user reads it: "&&" is an ampersand, a single one marks the access key.
QString WithoutMnemonic(const QString& caption) {
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The increment inside the condition skips the marker and lands on the character after it,
        // which is then copied even if it is another ampersand: "&Alarm" gives "Alarm" and "A&&B"
        // gives "A&B". A lone ampersand at the end is dropped, as nothing follows it.
        if (caption[i] == u'&' && ++i == caption.size())
            break;
        text += caption[i];
    }
    return text;
}

int Rounded(float value) {
    return static_cast<int>(std::lround(value));
}

} // namespace

// The drop target of the path field: takes dropped files instead of the field's own drop of
// text, and hands them to the dialog.
class TVEMOSchedulerSimpleTasksDialog::TDropTarget : public QObject {
public:
    // The dialog is the QObject parent and so deletes the filter, which keeps the reference to it
    // valid for the filter's whole life.
    explicit TDropTarget(TVEMOSchedulerSimpleTasksDialog& dialog)
        : QObject(&dialog), dialog_(dialog) {
        setObjectName(QStringLiteral("dtTarget"));
    }

protected:
    // Returning true ends the handling of an event, so the line edit does not also insert the
    // dropped text. Events other than drags and drops pass through unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // While dragging, the presence of URLs is enough. Whether they are local files is
            // sorted out at the drop, and dtTargetDrop does nothing with an empty list.
            if (drag->mimeData()->hasUrls())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            QStringList files;
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile())
                    files << url.toLocalFile();
            drop->acceptProposedAction();
            BRXGuarded([&] { dialog_.dtTargetDrop(files); })();
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    TVEMOSchedulerSimpleTasksDialog& dialog_;
};

TVEMOSchedulerSimpleTasksDialog::TVEMOSchedulerSimpleTasksDialog(QWidget* owner,
                                                                 TVEMOScheduler& scheduler)
    : TVEMOSchedulerTasksForm(QStringLiteral("SchedulerSimpleTasksView"), owner, scheduler),
      ui_(std::make_unique<Ui::TVEMOSchedulerSimpleTasksDialog>()) {
    // Creates the widgets, so it has to come before every use of ui_ below.
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto& ui = *ui_;
    ui.teShutdownAtGivenTime->setDisplayFormat(TBRXLocaleFormat::LongTimeFormat());
    ui.teAlarmAtGivenTime->setDisplayFormat(TBRXLocaleFormat::LongTimeFormat());
    for (QToolButton* button : {ui.btnShutdownAtGivenTime, ui.btnShutdownOnElapsedTime,
                                ui.btnAlarmAtGivenTimeReset, ui.btnAlarmOnElapsedReset}) {
        button->setIcon(SchedulerGlyph(TSchedulerGlyph::Clock));
        button->setIconSize(
            QSize(TdmSchedulerDialogsData::kGlyphSize, TdmSchedulerDialogsData::kGlyphSize));
    }
    ui.bePlayFile->installEventFilter(new TDropTarget(*this));

    // One handler serves all these boxes because the rules are recomputed as a whole. It is tied
    // to clicked, which setChecked does not emit, so loading a task does not run it for each box;
    // LoadTasks calls the rules itself once everything is set.
    const auto shutdownRules = BRXGuarded([this] { UpdateShutdownEventControlStates(); });
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             ui.cbShutdown, ui.cbsShutdownWindows, ui.cbsPausePlayback, ui.cbsCloseApplication,
             ui.cbsEventByTime, ui.cbsEventOnFileEnd, ui.cbsEventOnQueueEnd,
             ui.cbsEventOnPlaylistEnd})
        connect(button, &QAbstractButton::clicked, this, shutdownRules);
    connect(ui.cbsShutdownWindowsModes, &QComboBox::currentIndexChanged, this, shutdownRules);
    // Uses toggled, unlike the boxes above, so the mode list follows the box also when code
    // changes it.
    connect(ui.cbsShutdownWindows, &QAbstractButton::toggled, this,
            BRXGuarded([this] { UpdateAttachedControls(); }));
    connect(ui.cbAlarm, &QAbstractButton::clicked, this,
            BRXGuarded([this] { UpdateAlarmEventControlStates(); }));
    for (QAbstractButton* button : {ui.cbShutdownAtGivenTime, ui.cbShutdownOnElapsed})
        connect(button, &QAbstractButton::clicked, this,
                BRXGuarded([this] { cbShutdownAtGivenTimeClick(); }));
    for (QAbstractButton* button : {ui.cbAlarmAtGivenTime, ui.cbAlarmOnElapsed})
        connect(button, &QAbstractButton::clicked, this,
                BRXGuarded([this] { cbAlarmAtGivenTimeClick(); }));
    for (QAbstractButton* button : {ui.rbAlarmPlayFile, ui.rbAlarmPlayPlaylist})
        connect(button, &QAbstractButton::clicked, this,
                BRXGuarded([this] { rbAlarmPlayFileClick(); }));
    // QGroupBox emits toggled for changes made by code too, so loading a task can run this handler
    // and mark the dialog modified; LoadTasks clears the flag at its end.
    connect(ui.GB1, &QGroupBox::toggled, this, BRXGuarded([this] { cbVolumeClick(); }));
    connect(ui.CB3, &QAbstractButton::clicked, this, BRXGuarded([this] { CB3Click(); }));
    connect(ui.CB4, &QAbstractButton::clicked, this, BRXGuarded([this] { CB4Click(); }));

    // These value signals also fire when loading fills the editors. The marks set that way are
    // taken back by the SetModified(false) that closes LoadTasks.
    const auto changeHandler = BRXGuarded([this] { MarkModified(); });
    for (QTimeEdit* editor : {ui.teShutdownAtGivenTime, ui.teShutdownOnElapsed,
                              ui.teAlarmAtGivenTime, ui.teAlarmOnElapsed})
        connect(editor, &QTimeEdit::timeChanged, this, changeHandler);
    for (QSpinBox* spin : {ui.eTrackCounter, ui.seShutdownVolumeFadingTime, ui.seAlarmVolume,
                           ui.seAlarmVolumeFadingTime})
        connect(spin, &QSpinBox::valueChanged, this, changeHandler);
    connect(ui.bePlayFile, &QLineEdit::textChanged, this, changeHandler);
    connect(ui.cbbAlarmPlaylists, &QComboBox::currentIndexChanged, this, changeHandler);

    // A function rather than a stored value, so the reset buttons read the clock at the moment of
    // the click and not when the dialog was built.
    const auto now = [] {
        return TBRXLocaleFormat::ToQTime(Now());
    };
    const auto interval = [] {
        return TBRXLocaleFormat::ToQTime(DefaultInterval());
    };
    connect(ui.btnShutdownAtGivenTime, &QToolButton::clicked, this,
            BRXGuarded([this, now] { ui_->teShutdownAtGivenTime->setTime(now()); }));
    connect(ui.btnShutdownOnElapsedTime, &QToolButton::clicked, this,
            BRXGuarded([this, interval] { ui_->teShutdownOnElapsed->setTime(interval()); }));
    connect(ui.btnAlarmAtGivenTimeReset, &QToolButton::clicked, this,
            BRXGuarded([this, now] { ui_->teAlarmAtGivenTime->setTime(now()); }));
    connect(ui.btnAlarmOnElapsedReset, &QToolButton::clicked, this,
            BRXGuarded([this, interval] { ui_->teAlarmOnElapsed->setTime(interval()); }));
    connect(ui.bePlayFileButton0, &QToolButton::clicked, this,
            BRXGuarded([this] { bePlayFileButtons0Click(); }));
    connect(ui.btnApply, &QPushButton::clicked, this, BRXGuarded([this] { SaveTasks(); }));
    connect(ui.btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(ui.btnAdvancedView, &QPushButton::clicked, this,
            BRXGuarded([this] { btnAdvancedViewClick(); }));

    SetDesignSize(QSize(600, 460));
    Localize();

    // The opening.
    Scheduler().Listeners().Add(this);
    // Remembers that the listener was added, so that DoDetach removes it once even if it runs
    // again.
    listening_ = true;
    // The page is chosen before the tasks are loaded because UpdateApplyButton, which loading
    // triggers, judges the tab that is current.
    ui.tcMain->setCurrentIndex(g_lastActivePage);
    // The playlists must be in the box before LoadTasks, since LoadAlarmTask looks up the task's
    // playlist among the entries and would find none in an empty box.
    LoadPlaylists();
    LoadTasks();
    UpdateApplyButton();
}

TVEMOSchedulerSimpleTasksDialog::~TVEMOSchedulerSimpleTasksDialog() {
    // Done here because DoDetach reads the current tab from ui_, which is gone once this
    // destructor has finished.
    DetachFromScheduler();
}

int TVEMOSchedulerSimpleTasksDialog::LastActivePage() {
    return g_lastActivePage;
}

// Can run more than once: the listener is removed only while listening_ is set, and the current
// tab is simply stored again.
void TVEMOSchedulerSimpleTasksDialog::DoDetach() {
    if (listening_)
        Scheduler().Listeners().Remove(this);
    listening_ = false;
    g_lastActivePage = ui_->tcMain->currentIndex();
}

void TVEMOSchedulerSimpleTasksDialog::LangChange() {
    auto& ui = *ui_;
    const QString seconds = u' ' + QString::fromStdString(LangGetMsg(153));
    ui.seAlarmVolumeFadingTime->setSuffix(seconds);
    ui.seShutdownVolumeFadingTime->setSuffix(seconds);
    // The alarm page takes its two captions from the shutdown page, so these lines need the
    // shutdown captions to be in the new language already.
    ui.cbAlarmAtGivenTime->setText(ui.cbShutdownAtGivenTime->text());
    ui.cbAlarmOnElapsed->setText(ui.cbShutdownOnElapsed->text());
    ui.bePlayFileButton0->setText(QStringLiteral("…"));
}

void TVEMOSchedulerSimpleTasksDialog::NotifyChanged() {
    // Reloads every control from the tasks, so edits not yet applied are replaced by the tasks'
    // values and the modified flag is cleared.
    LoadTasks();
}

void TVEMOSchedulerSimpleTasksDialog::NotifyTime(TDateTime now) {
    // The passing of time alone can turn "today" into "tomorrow" in the status text, so it is
    // worked out again; the controls and the flag stay as they are.
    UpdateStatus(now);
}

// --- loading ----------------------------------------------------------------------------------

void TVEMOSchedulerSimpleTasksDialog::LoadPlaylists() {
    LoadHostPlaylists(*ui_->cbbAlarmPlaylists);
}

// Fills both pages from the two fixed tasks, creating a task that does not exist yet. The load
// methods only set values; which controls are enabled or shown is settled by the two rule methods
// afterwards.
void TVEMOSchedulerSimpleTasksDialog::LoadTasks() {
    TSchedulerTasks& tasks = Scheduler().Tasks();
    LoadAlarmTask(*tasks.GetOrCreate(kAlarmTaskID));
    LoadShutdownTask(*tasks.GetOrCreate(kShutdownTaskID));
    // As if the user had clicked every loaded check box and radio box.
    UpdateShutdownEventControlStates();
    UpdateAlarmEventControlStates();
    // Has to be last: the setters' signals and both rule methods mark the dialog modified, and a
    // freshly loaded state has nothing to apply.
    SetModified(false);
}

void TVEMOSchedulerSimpleTasksDialog::LoadAlarmTask(TSchedulerTask& task) {
    auto& ui = *ui_;
    const TSchedulerEvent& event = task.Event();
    ui.cbAlarm->setChecked(task.Enabled());
    // The alarm page knows two kinds of event, so one of any other kind is shown as a time of day.
    // Both editors are filled in either case.
    const bool elapsed = event.Kind() == TSchedulerEventKind::OnEndOfInterval;
    SetChosen(*ui.cbAlarmAtGivenTime, !elapsed);
    ui.teAlarmAtGivenTime->setTime(TBRXLocaleFormat::ToQTime(event.DateTime()));
    SetChosen(*ui.cbAlarmOnElapsed, elapsed);
    ui.teAlarmOnElapsed->setTime(TBRXLocaleFormat::ToQTime(event.Interval()));
    // The action holds either a playlist or a file: a non-empty Puid selects the playlist choice,
    // an empty one the file choice.
    if (const auto* playback = FindAction<TSchedulerStartPlaybackAction>(task)) {
        const QString puid = QString::fromStdString(playback->Puid());
        SetChosen(*ui.rbAlarmPlayFile, puid.isEmpty());
        SetChosen(*ui.rbAlarmPlayPlaylist, !puid.isEmpty());
        ui.bePlayFile->setText(QString::fromStdString(playback->FileName()));
        // findData gives -1 for a playlist that is not in the box, which leaves nothing selected;
        // IsAlarmValid then refuses the playlist choice until the user picks one.
        ui.cbbAlarmPlaylists->setCurrentIndex(ui.cbbAlarmPlaylists->findData(puid));
    } else {
        // Without a playback action the page falls back to the file choice with an empty path,
        // which counts as incomplete as soon as the alarm is on.
        SetChosen(*ui.rbAlarmPlayFile, true);
        ui.bePlayFile->clear();
    }
    if (const auto* volume = FindAction<TSchedulerChangeVolumeAction>(task)) {
        ui.GB1->setChecked(true);
        // The fading box has no field of its own in the action: a time above 0 means ticked, and
        // SaveAlarmTask writes 0 when it is not ticked.
        ui.CB4->setChecked(volume->Time() > 0);
        ui.seAlarmVolume->setValue(Rounded(volume->Volume()));
        ui.seAlarmVolumeFadingTime->setValue(volume->Time());
    } else {
        ui.GB1->setChecked(false);
    }
}

void TVEMOSchedulerSimpleTasksDialog::LoadShutdownTask(TSchedulerTask& task) {
    auto& ui = *ui_;
    const TSchedulerEvent& event = task.Event();
    using Kind = TSchedulerEventKind;
    ui.cbShutdown->setChecked(task.Enabled());
    // Both time-based kinds belong to this one choice; the switch below then picks between the
    // given time and the elapsed interval.
    SetChosen(*ui.cbsEventByTime,
              event.Kind() == Kind::OnTime || event.Kind() == Kind::OnEndOfInterval);
    SetChosen(*ui.cbsEventOnFileEnd, event.Kind() == Kind::OnEndOfTrack);
    SetChosen(*ui.cbsEventOnPlaylistEnd, event.Kind() == Kind::OnEndOfPlaylist);
    SetChosen(*ui.cbsEventOnQueueEnd, event.Kind() == Kind::OnEndOfQueue);
    // Only the editor that belongs to the event's kind is filled, and the others keep what they
    // show. The ends of a playlist and of the queue have no value to load.
    switch (event.Kind()) {
    case Kind::OnEndOfTrack:
        ui.eTrackCounter->setValue(event.Count());
        break;
    case Kind::OnTime:
        SetChosen(*ui.cbShutdownAtGivenTime, true);
        ui.teShutdownAtGivenTime->setTime(TBRXLocaleFormat::ToQTime(event.DateTime()));
        break;
    case Kind::OnEndOfInterval:
        SetChosen(*ui.cbShutdownOnElapsed, true);
        ui.teShutdownOnElapsed->setTime(TBRXLocaleFormat::ToQTime(event.Interval()));
        break;
    default:
        break;
    }
    ui.cbsCloseApplication->setChecked(task.Actions().Contains(TSchedulerCloseAppAction::Class));
    ui.cbsPausePlayback->setChecked(task.Actions().Contains(TSchedulerPausePlaybackAction::Class));
    // The search uses the common base class, so one lookup finds whichever power action the task
    // has.
    if (const TSchedulerAction* power =
            task.Actions().Find(TSchedulerCustomShutdownAction::Class)) {
        const TSchedulerActionClass& actionClass = power->GetClass();
        ui.cbsShutdownWindows->setChecked(true);
        // The found action's own class decides the mode; one that is neither sleep nor hibernate
        // is shown as a shutdown.
        ui.cbsShutdownWindowsModes->setCurrentIndex(
            actionClass.InheritsFrom(TSchedulerSleepAction::Class)       ? kModeSleep
            : actionClass.InheritsFrom(TSchedulerHibernateAction::Class) ? kModeHibernate
                                                                         : kModeShutdown);
    } else {
        ui.cbsShutdownWindows->setChecked(false);
    }
    if (const auto* volume = FindAction<TSchedulerChangeVolumeAction>(task)) {
        ui.CB3->setChecked(true);
        ui.seShutdownVolumeFadingTime->setValue(volume->Time());
    } else {
        ui.CB3->setChecked(false);
    }
}

// --- saving -----------------------------------------------------------------------------------

void TVEMOSchedulerSimpleTasksDialog::SaveTasks() {
    {
        // Both tasks are written within one update of the scheduler. NotifyChanged reloads all the
        // controls, so a reload between the two saves would overwrite the shutdown page's edits
        // before they were stored. The inner block ends the update before the modified flag is
        // cleared.
        TBRXUpdateScope update(Scheduler());
        TSchedulerTasks& tasks = Scheduler().Tasks();
        SaveAlarmTask(*tasks.GetOrCreate(kAlarmTaskID));
        SaveShutdownTask(*tasks.GetOrCreate(kShutdownTaskID));
    }
    SetModified(false);
}

void TVEMOSchedulerSimpleTasksDialog::SaveAlarmTask(TSchedulerTask& task) {
    auto& ui = *ui_;
    TBRXUpdateScope update(task);
    // The task stays disabled while its event and actions are replaced, so it is not active
    // half-written; the check box's state is restored as the last step.
    task.SetEnabled(false);
    // The name is the tab's caption without its access-key mark, so it is in the language shown at
    // the time of saving.
    task.SetName(WithoutMnemonic(ui.tcMain->tabText(kAlarmPage)).toStdString());
    TSchedulerEvent& event = task.Event();
    event.SetWakeUp(true);
    if (ui.cbAlarmAtGivenTime->isChecked())
        event.SetDateTime(NextTimeOfDay(*ui.teAlarmAtGivenTime));
    else
        event.SetInterval(TBRXLocaleFormat::FromQTime(ui.teAlarmOnElapsed->time()));
    // The actions are rebuilt from the controls instead of being edited, so actions this page
    // cannot show do not survive a save.
    task.Actions().Clear();
    if (ui.GB1->isChecked()) {
        auto& volume = AddAction<TSchedulerChangeVolumeAction>(task);
        volume.SetBefore(false);
        // With CB4 off the time is stored as 0, which LoadAlarmTask reads back as an unticked box.
        volume.SetTime(ui.CB4->isChecked() ? ui.seAlarmVolumeFadingTime->value() : 0);
        volume.SetVolume(static_cast<float>(ui.seAlarmVolume->value()));
        volume.SetVolumeInitial(0);
    }
    auto& playback = AddAction<TSchedulerStartPlaybackAction>(task);
    if (ui.rbAlarmPlayPlaylist->isChecked()) {
        // With no entry selected currentData is not used, and the action is added without a Puid.
        if (ui.cbbAlarmPlaylists->currentIndex() >= 0)
            playback.SetPuid(ui.cbbAlarmPlaylists->currentData().toString().toStdString());
    } else {
        playback.SetFileName(ui.bePlayFile->text().toStdString());
    }
    task.SetEnabled(ui.cbAlarm->isChecked());
}

void TVEMOSchedulerSimpleTasksDialog::SaveShutdownTask(TSchedulerTask& task) {
    auto& ui = *ui_;
    TBRXUpdateScope update(task);
    task.SetEnabled(false);
    task.SetName(WithoutMnemonic(ui.tcMain->tabText(kShutdownPage)).toStdString());
    TSchedulerEvent& event = task.Event();
    // Exactly one branch sets the event. The two time branches also need their inner radio box; if
    // no combination is chosen, the task keeps the event it had.
    if (ui.cbsEventByTime->isChecked() && ui.cbShutdownAtGivenTime->isChecked())
        event.SetDateTime(NextTimeOfDay(*ui.teShutdownAtGivenTime));
    else if (ui.cbsEventByTime->isChecked() && ui.cbShutdownOnElapsed->isChecked())
        event.SetInterval(TBRXLocaleFormat::FromQTime(ui.teShutdownOnElapsed->time()));
    else if (ui.cbsEventOnFileEnd->isChecked())
        event.SetCount(ui.eTrackCounter->value());
    else if (ui.cbsEventOnPlaylistEnd->isChecked())
        event.SetKind(TSchedulerEventKind::OnEndOfPlaylist);
    else if (ui.cbsEventOnQueueEnd->isChecked())
        event.SetKind(TSchedulerEventKind::OnEndOfQueue);
    task.Actions().Clear();
    if (ui.cbsCloseApplication->isChecked())
        AddAction<TSchedulerCloseAppAction>(task);
    if (ui.cbsPausePlayback->isChecked())
        AddAction<TSchedulerPausePlaybackAction>(task);
    if (ui.cbsShutdownWindows->isChecked()) {
        // An index outside the three modes, such as -1 for no selection, adds no power action.
        switch (ui.cbsShutdownWindowsModes->currentIndex()) {
        case kModeShutdown:
            AddAction<TSchedulerShutdownAction>(task);
            break;
        case kModeHibernate:
            AddAction<TSchedulerHibernateAction>(task);
            break;
        case kModeSleep:
            AddAction<TSchedulerSleepAction>(task);
            break;
        default:
            break;
        }
    }
    if (ui.CB3->isChecked()) {
        // The volume goes down to 0 over the given time with Before set, whereas the alarm's
        // volume action clears Before and rises from 0 to the chosen level.
        auto& volume = AddAction<TSchedulerChangeVolumeAction>(task);
        volume.SetBefore(true);
        volume.SetTime(ui.seShutdownVolumeFadingTime->value());
        volume.SetVolume(0);
    }
    task.SetEnabled(ui.cbShutdown->isChecked());
}

// Gives the next moment after `now` with this time of day. At 22:00, 22:30 is still today, while
// 07:30 (27,000,000 ms against 79,200,000 ms) has passed and becomes tomorrow.
TDateTime TVEMOSchedulerSimpleTasksDialog::NextTimeOfDay(QTime timeOfDay, TDateTime now) {
    TBRXDateParts parts = TBRXDateUtils::Decode(now);
    const int nowMs =
        ((parts.hour * 60 + parts.minute) * 60 + parts.second) * 1000 + parts.millisecond;
    // A time equal to the present one counts as passed, so the result is always later than `now`
    // and a task is not set for a moment already reached.
    const bool tomorrow = timeOfDay.msecsSinceStartOfDay() <= nowMs;
    parts.hour = timeOfDay.hour();
    parts.minute = timeOfDay.minute();
    parts.second = timeOfDay.second();
    parts.millisecond = timeOfDay.msec();
    const TDateTime today = TBRXDateUtils::EncodeDateTime(parts);
    // The day is added to the finished date rather than to parts.day, so 31 January leads to 1
    // February without any special case.
    return tomorrow ? TBRXDateUtils::AddDays(today, 1) : today;
}

TDateTime TVEMOSchedulerSimpleTasksDialog::NextTimeOfDay(const QTimeEdit& editor) const {
    return NextTimeOfDay(editor.time(), Now());
}

// --- state rules ------------------------------------------------------------------------------

void TVEMOSchedulerSimpleTasksDialog::UpdateShutdownEventControlStates() {
    auto& ui = *ui_;
    // The main check box governs the whole page. The controls are enabled first and the smaller
    // handlers called afterwards, because those read isEnabled of the boxes set here; in the
    // reverse order they would act on the old state.
    const bool on = ui.cbShutdown->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             ui.cbsShutdownWindows, ui.cbsPausePlayback, ui.cbsCloseApplication, ui.cbsEventByTime,
             ui.cbsEventOnFileEnd, ui.cbsEventOnQueueEnd, ui.cbsEventOnPlaylistEnd,
             ui.eTrackCounter, ui.L3})
        control->setEnabled(on);
    // The parameter panels depend only on the chosen event, so the right one is shown even while
    // the task is off and its controls are disabled.
    ui.gbsTrackParams->setVisible(ui.cbsEventOnFileEnd->isChecked());
    ui.gbsTimeParams->setVisible(ui.cbsEventByTime->isChecked());
    ui.cbShutdownOnElapsed->setEnabled(on);
    ui.cbShutdownAtGivenTime->setEnabled(on);
    cbShutdownAtGivenTimeClick();
    ui.CB3->setEnabled(on);
    CB3Click();
    UpdateAttachedControls();
    FitToContents(); // the panel shown may need more room in some languages
    MarkModified();
}

void TVEMOSchedulerSimpleTasksDialog::UpdateAlarmEventControlStates() {
    auto& ui = *ui_;
    // Works like the shutdown rules: the check box's state goes to the direct controls first, and
    // the handlers below derive the dependent editors from it.
    const bool on = ui.cbAlarm->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui.bePlayFile, ui.cbAlarmAtGivenTime, ui.cbAlarmOnElapsed,
                                         ui.rbAlarmPlayFile, ui.rbAlarmPlayPlaylist, ui.GB1, ui.L4})
        control->setEnabled(on);
    cbAlarmAtGivenTimeClick();
    rbAlarmPlayFileClick();
    cbVolumeClick();
    CB4Click();
    MarkModified();
}

void TVEMOSchedulerSimpleTasksDialog::cbShutdownAtGivenTimeClick() {
    auto& ui = *ui_;
    // Shared by both radio boxes. An editor and its reset button are usable only when their radio
    // box is both chosen and enabled, so switching the task off disables them without losing the
    // choice.
    const bool atTime =
        ui.cbShutdownAtGivenTime->isEnabled() && ui.cbShutdownAtGivenTime->isChecked();
    const bool elapsed = ui.cbShutdownOnElapsed->isEnabled() && ui.cbShutdownOnElapsed->isChecked();
    ui.btnShutdownAtGivenTime->setEnabled(atTime);
    ui.teShutdownAtGivenTime->setEnabled(atTime);
    ui.btnShutdownOnElapsedTime->setEnabled(elapsed);
    ui.teShutdownOnElapsed->setEnabled(elapsed);
    MarkModified();
}

void TVEMOSchedulerSimpleTasksDialog::cbAlarmAtGivenTimeClick() {
    auto& ui = *ui_;
    const bool atTime = ui.cbAlarmAtGivenTime->isEnabled() && ui.cbAlarmAtGivenTime->isChecked();
    const bool elapsed = ui.cbAlarmOnElapsed->isEnabled() && ui.cbAlarmOnElapsed->isChecked();
    ui.btnAlarmAtGivenTimeReset->setEnabled(atTime);
    ui.teAlarmAtGivenTime->setEnabled(atTime);
    ui.btnAlarmOnElapsedReset->setEnabled(elapsed);
    ui.teAlarmOnElapsed->setEnabled(elapsed);
    MarkModified();
}

void TVEMOSchedulerSimpleTasksDialog::rbAlarmPlayFileClick() {
    auto& ui = *ui_;
    // The path field and its browse button follow the file choice and the list follows the
    // playlist choice; with the alarm off, all three are disabled.
    const bool file = ui.rbAlarmPlayFile->isChecked() && ui.rbAlarmPlayFile->isEnabled();
    ui.bePlayFile->setEnabled(file);
    ui.bePlayFileButton0->setEnabled(file);
    ui.cbbAlarmPlaylists->setEnabled(ui.rbAlarmPlayPlaylist->isChecked() &&
                                     ui.rbAlarmPlayPlaylist->isEnabled());
    MarkModified();
}

void TVEMOSchedulerSimpleTasksDialog::cbVolumeClick() {
    auto& ui = *ui_;
    const bool on = ui.GB1->isChecked() && ui.GB1->isEnabled();
    ui.seAlarmVolume->setEnabled(on);
    // CB4 is set before CB4Click runs, because the fading time depends on whether CB4 is enabled
    // as well as ticked.
    ui.CB4->setEnabled(on);
    CB4Click();
    MarkModified();
}

void TVEMOSchedulerSimpleTasksDialog::CB3Click() {
    auto& ui = *ui_;
    ui.seShutdownVolumeFadingTime->setEnabled(ui.CB3->isEnabled() && ui.CB3->isChecked());
    MarkModified();
}

void TVEMOSchedulerSimpleTasksDialog::CB4Click() {
    auto& ui = *ui_;
    ui.seAlarmVolumeFadingTime->setEnabled(ui.CB4->isChecked() && ui.CB4->isEnabled());
    MarkModified();
}

void TVEMOSchedulerSimpleTasksDialog::UpdateAttachedControls() {
    auto& ui = *ui_;
    // Called from the page's rules and from the box's toggled signal, as either its enabled state
    // or its tick can change the result.
    ui.cbsShutdownWindowsModes->setEnabled(ui.cbsShutdownWindows->isChecked() &&
                                           ui.cbsShutdownWindows->isEnabled());
}

// --- the modified flag and Apply --------------------------------------------------------------

void TVEMOSchedulerSimpleTasksDialog::MarkModified() {
    // SetModified returns early when the flag is already set, yet the latest edit may have made
    // the page valid or invalid, so Apply is evaluated again in any case.
    SetModified(true);
    UpdateApplyButton();
}

void TVEMOSchedulerSimpleTasksDialog::SetModified(bool value) {
    if (value == modified_)
        return;
    modified_ = value;
    UpdateApplyButton();
}

void TVEMOSchedulerSimpleTasksDialog::UpdateApplyButton() {
    // Only the current tab's rules are consulted. Apply needs both an unsaved change and a valid
    // page.
    const bool valid =
        ui_->tcMain->currentIndex() == kShutdownPage ? IsShutdownValid() : IsAlarmValid();
    ui_->btnApply->setEnabled(modified_ && valid);
    // Kept so that UpdateStatus, when called later by NotifyTime, goes on describing the page that
    // was judged here.
    statusPage_ = ui_->tcMain->currentIndex();
    UpdateStatus(Now());
}

bool TVEMOSchedulerSimpleTasksDialog::IsShutdownValid() const {
    const auto& ui = *ui_;
    // A task that is switched off needs nothing more. One that is on needs a power action, a pause
    // or closing the application; fading the volume (CB3) alone is not enough.
    return !ui.cbShutdown->isChecked() || ui.cbsShutdownWindows->isChecked() ||
           ui.cbsPausePlayback->isChecked() || ui.cbsCloseApplication->isChecked();
}

bool TVEMOSchedulerSimpleTasksDialog::IsAlarmValid() const {
    const auto& ui = *ui_;
    // With the alarm on, the chosen source must be filled in: a non-empty path for a file, a
    // selected entry for a playlist. Whether the file exists is not checked here.
    return !ui.cbAlarm->isChecked() ||
           (ui.rbAlarmPlayFile->isChecked() && !ui.bePlayFile->text().isEmpty()) ||
           (ui.rbAlarmPlayPlaylist->isChecked() && ui.cbbAlarmPlaylists->currentIndex() >= 0);
}

// Why Apply is disabled for the page last evaluated, or, for a time of day to apply, whether
// it would run today or tomorrow.
void TVEMOSchedulerSimpleTasksDialog::UpdateStatus(TDateTime now) {
    const auto& ui = *ui_;
    const bool shutdownPage = statusPage_ == kShutdownPage;
    QString text;
    const QTimeEdit* timeOfDay = nullptr;
    // The cases are in order of priority: a reason for a disabled Apply comes first, and a time of
    // day is considered only for a valid page. Elapsed times and track, queue or playlist events
    // leave the text empty.
    if (shutdownPage && !IsShutdownValid()) {
        text = LangValue(QStringLiteral("ShutdownNeedsAction"));
    } else if (!shutdownPage && !IsAlarmValid()) {
        text = LangValue(QStringLiteral("AlarmNeedsPlay"));
    } else if (shutdownPage && ui.cbShutdown->isChecked() && ui.cbsEventByTime->isChecked() &&
               ui.cbShutdownAtGivenTime->isChecked()) {
        timeOfDay = ui.teShutdownAtGivenTime;
    } else if (!shutdownPage && ui.cbAlarm->isChecked() && ui.cbAlarmAtGivenTime->isChecked()) {
        timeOfDay = ui.teAlarmAtGivenTime;
    }
    // Shown only while there is a change to apply. The moment comes from the same calculation
    // SaveTasks uses: at 22:00, an entry of 07:30 reads as running tomorrow.
    if (timeOfDay && modified_) {
        const TDateTime next = NextTimeOfDay(timeOfDay->time(), now);
        const bool today = TBRXDateUtils::DateOf(next) == TBRXDateUtils::DateOf(now);
        text = LangValue(today ? QStringLiteral("RunsToday") : QStringLiteral("RunsTomorrow"))
                   .arg(TBRXLocaleFormat::TimeToText(next));
    }
    // This runs at each time notification, so the label is touched only when its text differs; an
    // empty text hides it.
    if (ui_->lbStatus->text() != text) {
        ui_->lbStatus->setText(text);
        ui_->lbStatus->setVisible(!text.isEmpty());
    }
}

// --- choosing the file ------------------------------------------------------------------------

void TVEMOSchedulerSimpleTasksDialog::bePlayFileButtons0Click() {
    const QString current = ui_->bePlayFile->text();
    // The dialog is given the present path only if it names an existing file; otherwise it gets an
    // empty one.
    TBRXOpenFileRequest request{this,
                                {AudioFileFilter(LangValue(QStringLiteral("AllSupported")))},
                                QFileInfo(current).isFile() ? current : QString()};
    if (const std::optional<QString> chosen = BRXOpenFileDialog(request)) {
        ui_->bePlayFile->setText(*chosen);
        // Also marks the dialog when the same file is chosen again, since setText sends no
        // textChanged for an unchanged text.
        MarkModified();
    }
}

void TVEMOSchedulerSimpleTasksDialog::dtTargetDrop(const QStringList& files) {
    if (files.isEmpty() || !ui_->bePlayFile->isEnabled())
        return;
    // Of several dropped files only the first is used, and the others are ignored without a
    // message.
    const QString& file = files.constFirst();
    const QFileInfo info(file);
    // The first matching reason wins. A folder is tested before existence because an existing
    // folder would pass that test, and the file type is checked last, for a path known to exist.
    // Null means the file is accepted.
    const char* refusal = info.isDir()                  ? "DropFolder"
                          : !info.exists()              ? "DropMissing"
                          : !IsSupportedAudioFile(file) ? "DropUnsupported"
                                                        : nullptr;
    // A refusal is reported with the file's path and leaves the field and the modified flag as
    // they were.
    if (refusal) {
        BRXMessageBox(this, LangValue(QString::fromLatin1(refusal)).arg(file), QMessageBox::Warning,
                      QMessageBox::Ok);
        return;
    }
    ui_->bePlayFile->setText(file);
    MarkModified();
}

// --- the switch -------------------------------------------------------------------------------

void TVEMOSchedulerSimpleTasksDialog::btnAdvancedViewClick() {
    // Without confirmation the dialog stays in the simple view with its edits untouched.
    if (ConfirmChangeMode(this))
        SwitchView();
}
