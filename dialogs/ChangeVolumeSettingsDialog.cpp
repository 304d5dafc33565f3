// The change-volume settings dialog.
#include "dialogs/ChangeVolumeSettingsDialog.h"

#include "ui_ChangeVolumeSettingsDialog.h"

#include "actions/VolumeAction.h"
#include "runtime/ui/GuardedSlot.h"
#include "runtime/ui/ModalDialogs.h"

#include <cmath>

namespace {

// The runtime's message with the short word for seconds.
constexpr int kSecondsUnitMessage = 153;

} // namespace

// The dialog lives only for this call, and LoadAction merely reads the action, so cancelling needs
// no undo. RegisterActionSettingsDialogs hands this function on through Show, whose call its
// parameters must keep fitting.
bool TVEMOSchedulerChangeVolumeSettingsDialog::Execute(QWidget* parent,
                                                       TSchedulerChangeVolumeAction& action) {
    TVEMOSchedulerChangeVolumeSettingsDialog dialog(parent);
    dialog.LoadAction(action);
    if (BRXExecDialog(dialog) != QDialog::Accepted)
        return false;
    dialog.SaveAction(action);
    return true;
}

TVEMOSchedulerChangeVolumeSettingsDialog::TVEMOSchedulerChangeVolumeSettingsDialog(QWidget* parent)
    : TBRXLocalizableForm(QStringLiteral("SchedulerChangeVolumeSettingsDialog"), parent),
      ui_(std::make_unique<Ui::TVEMOSchedulerChangeVolumeSettingsDialog>()) {
    // Creates the widgets behind ui_. The connections, LangChange and cbFadingClick all
    // dereference them, so none of these may come earlier.
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    connect(ui_->cbFading, &QCheckBox::clicked, this, BRXGuarded([this] { cbFadingClick(); }));
    connect(ui_->cbBeforeTheAction, &QCheckBox::clicked, this,
            BRXGuarded([this] { cbBeforeTheActionClick(); }));
    SetDesignSize(QSize(400, 170));
    Localize();
    cbFadingClick();
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
TVEMOSchedulerChangeVolumeSettingsDialog::~TVEMOSchedulerChangeVolumeSettingsDialog() = default;

void TVEMOSchedulerChangeVolumeSettingsDialog::LangChange() {
    ui_->seFading->setSuffix(u' ' + QString::fromStdString(LangGetMsg(kSecondsUnitMessage)));
}

void TVEMOSchedulerChangeVolumeSettingsDialog::LoadAction(
    const TSchedulerChangeVolumeAction& action) {
    // The spin box takes whole numbers and lround rounds halves away from zero, so a volume of
    // 42.5 goes in as 43.
    ui_->seVolume->setValue(static_cast<int>(std::lround(action.Volume())));
    ui_->cbFading->setChecked(action.Time() > 0);
    // Without fading the spin box keeps its present value, so ticking the box later offers that
    // instead of 0.
    if (action.Time() > 0)
        ui_->seFading->setValue(action.Time());
    ui_->cbBeforeTheAction->setChecked(action.Before());
    // setChecked does not emit clicked, so the dependent controls have to be updated by hand.
    cbFadingClick();
}

void TVEMOSchedulerChangeVolumeSettingsDialog::SaveAction(
    TSchedulerChangeVolumeAction& action) const {
    // A time of 0 is how the action says "no fading"; LoadAction tests for the same value.
    action.SetTime(ui_->cbFading->isChecked() ? ui_->seFading->value() : 0);
    action.SetBefore(ui_->cbBeforeTheAction->isChecked());
    action.SetVolume(static_cast<float>(ui_->seVolume->value()));
}

void TVEMOSchedulerChangeVolumeSettingsDialog::cbFadingClick() {
    const bool fading = ui_->cbFading->isChecked();
    ui_->seFading->setEnabled(fading);
    ui_->cbBeforeTheAction->setVisible(fading);
    cbBeforeTheActionClick();
}

void TVEMOSchedulerChangeVolumeSettingsDialog::cbBeforeTheActionClick() {
    // isVisibleTo tells whether the box will show once the dialog does; isVisible would be false
    // while the dialog is still hidden, as during LoadAction. A box that is ticked but hidden
    // gives no warning.
    ui_->lbBeforeTheActionWarning->setVisible(ui_->cbBeforeTheAction->isChecked() &&
                                              ui_->cbBeforeTheAction->isVisibleTo(this));
    FitToContents();
}
