// The start-playback settings dialog.
#include "dialogs/PlaybackSettingsDialog.h"

#include "ui_PlaybackSettingsDialog.h"

#include "actions/PlaybackActions.h"
#include "dialogs/HostChoices.h"
#include "runtime/ui/GuardedSlot.h"
#include "runtime/ui/LocaleFormat.h"
#include "runtime/ui/ModalDialogs.h"

#include <QPushButton>

#include <algorithm>

namespace {

// Edits a start-playback action on two tab pages, one for a file and one for a playlist. The
// constructor connects the controls and fills the playlist list, which must happen before
// LoadAction looks up the action's playlist in it. LoadAction opens the page that fits the action,
// and SaveAction writes from whichever page is active at OK. Page changes, typing and list
// selection all lead to edFileNameChange, which decides whether OK is available. These two
// constants must match the order of the tabs in the form.
constexpr int kFilePage = 0;
constexpr int kPlaylistPage = 1;

} // namespace

// The playlists offered are those loaded when the dialog is constructed; the list is not refreshed
// while it is open.
bool TVEMOSchedulerPlaybackSettingsDialog::Execute(QWidget* parent,
                                                   TSchedulerStartPlaybackAction& action) {
    TVEMOSchedulerPlaybackSettingsDialog dialog(parent);
    dialog.LoadAction(action);
    if (BRXExecDialog(dialog) != QDialog::Accepted)
        return false;
    dialog.SaveAction(action);
    return true;
}

TVEMOSchedulerPlaybackSettingsDialog::TVEMOSchedulerPlaybackSettingsDialog(QWidget* parent)
    : TBRXLocalizableForm(QStringLiteral("SchedulerPlaybackSettingsDialog"), parent),
      ui_(std::make_unique<Ui::TVEMOSchedulerPlaybackSettingsDialog>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // LoadAction sets this panel only for a playlist action, so for a file action it stays hidden
    // until the user ticks the return box.
    ui_->pnlReturnSettings->setVisible(false);
    const auto okRule = BRXGuarded([this] { edFileNameChange(); });
    connect(ui_->pcObjects, &QTabWidget::currentChanged, this, okRule);
    connect(ui_->edFileName, &QLineEdit::textChanged, this, okRule);
    connect(ui_->ccbPlaylists, &QComboBox::currentIndexChanged, this, okRule);
    connect(ui_->edFileNameButton0, &QToolButton::clicked, this,
            BRXGuarded([this] { edFileNameButtons0Click(); }));
    connect(ui_->cbReturnToPreviousPlaylist, &QCheckBox::clicked, this,
            BRXGuarded([this] { cbReturnToPreviousPlaylistClick(); }));
    FormCreate();
    SetDesignSize(QSize(400, 180));
    Localize();
    // LoadHostPlaylists fills the list with its signals blocked, so the OK rule has not yet seen
    // the selection and is applied here.
    edFileNameChange();
    ui_->pcObjects->setFocus();
}

// Defined where the generated Ui class is complete, as unique_ptr needs for deleting it.
TVEMOSchedulerPlaybackSettingsDialog::~TVEMOSchedulerPlaybackSettingsDialog() = default;

void TVEMOSchedulerPlaybackSettingsDialog::FormCreate() {
    LoadHostPlaylists(*ui_->ccbPlaylists);
}

void TVEMOSchedulerPlaybackSettingsDialog::LangChange() {
    // Copies the text as it stands, so the return box must already have its text in the current
    // language.
    ui_->cbContinuePlaylistPlayback->setText(ui_->cbReturnToPreviousPlaylist->text());
    ui_->edFileNameButton0->setText(QStringLiteral("…"));
}

void TVEMOSchedulerPlaybackSettingsDialog::LoadAction(const TSchedulerStartPlaybackAction& action) {
    // The playlist identifier alone picks the page; a file name stored beside it would be ignored.
    if (!action.Puid().empty()) {
        ui_->pcObjects->setCurrentIndex(kPlaylistPage);
        // findData gives -1 for a playlist that is no longer loaded. That clears the selection and
        // so disables OK until the user picks another, instead of quietly replacing it with the
        // first in the list.
        ui_->ccbPlaylists->setCurrentIndex(
            ui_->ccbPlaylists->findData(QString::fromStdString(action.Puid())));
        ui_->cbReturnToPreviousPlaylist->setChecked(action.ReturnToPrevious());
        ui_->cbStartFromBeginning->setChecked(action.StartFromBeginning());
        ui_->seReturnAfter->setValue(action.ReturnAfter());
        // setChecked does not emit clicked, so the panel is brought in line by hand.
        cbReturnToPreviousPlaylistClick();
    } else {
        ui_->pcObjects->setCurrentIndex(kFilePage);
        ui_->cbContinuePlaylistPlayback->setChecked(action.ContinuePlayback());
        // The time edit ends at 23:59:59; a later offset shows as that.
        ui_->seFileOffset->setTime(TBRXLocaleFormat::ToQTime(
            std::min(action.Offset() * kOneSecond, kOneDay - kOneSecond)));
        ui_->edFileName->setText(QString::fromStdString(action.FileName()));
    }
    edFileNameChange();
}

void TVEMOSchedulerPlaybackSettingsDialog::SaveAction(TSchedulerStartPlaybackAction& action) const {
    if (ui_->pcObjects->currentIndex() == kPlaylistPage) {
        // OK needs a selected row on this page, so there is current data to read.
        action.SetPuid(ui_->ccbPlaylists->currentData().toString().toStdString());
        action.SetReturnToPrevious(ui_->cbReturnToPreviousPlaylist->isChecked());
        action.SetReturnAfter(ui_->seReturnAfter->value());
        action.SetStartFromBeginning(ui_->cbStartFromBeginning->isChecked());
        action.SetFileName({});
    } else {
        action.SetFileName(ui_->edFileName->text().toStdString());
        // The action keeps the offset in seconds: 00:01:30 is 90000 ms and is stored as 90.
        action.SetOffset(static_cast<float>(ui_->seFileOffset->time().msecsSinceStartOfDay()) /
                         1000.0f);
        action.SetContinuePlayback(ui_->cbContinuePlaylistPlayback->isChecked());
        // Needed because LoadAction looks at the identifier first: if it stayed, the action would
        // open as a playlist again.
        action.SetPuid({});
    }
}

void TVEMOSchedulerPlaybackSettingsDialog::edFileNameChange() {
    // Called on every change that can affect the answer, so it looks only at the active page; a
    // file name typed earlier does not enable OK on the playlist page.
    const bool playlistPage = ui_->pcObjects->currentIndex() == kPlaylistPage;
    ui_->btnOK->setEnabled(playlistPage ? ui_->ccbPlaylists->currentIndex() >= 0
                                        : !ui_->edFileName->text().isEmpty());
}

void TVEMOSchedulerPlaybackSettingsDialog::edFileNameButtons0Click() {
    const QString filter = AudioFileFilter(LangValue(QStringLiteral("AllSupported")));
    // No choice leaves the field alone. A new name set here emits textChanged, which applies the
    // OK rule.
    if (std::optional<QString> chosen =
            BRXOpenFileDialog({this, {filter}, ui_->edFileName->text()}))
        ui_->edFileName->setText(*chosen);
}

// Only the display changes: SaveAction stores the panel's return time even while the panel is
// hidden.
void TVEMOSchedulerPlaybackSettingsDialog::cbReturnToPreviousPlaylistClick() {
    ui_->pnlReturnSettings->setVisible(ui_->cbReturnToPreviousPlaylist->isChecked());
}
