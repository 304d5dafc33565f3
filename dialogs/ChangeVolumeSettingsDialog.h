// TVEMOSchedulerChangeVolumeSettingsDialog: the settings of a change-volume action.
#pragma once

#include "runtime/ui/LocalizableForm.h"

#include <memory>

class TSchedulerChangeVolumeAction;
namespace Ui {
class TVEMOSchedulerChangeVolumeSettingsDialog;
}

// Section "SchedulerChangeVolumeSettingsDialog": the target volume, whether to fade and for
// how long, and whether the fade ends at the task's moment instead of starting there; a
// warning is shown while the latter is chosen.
class TVEMOSchedulerChangeVolumeSettingsDialog final : public TBRXLocalizableForm {
    Q_OBJECT

public:
    // Shows the dialog over `parent` on `action`; writes the controls into the action and
    // answers true only when the user confirms with OK.
    static bool Execute(QWidget* parent, TSchedulerChangeVolumeAction& action);

    explicit TVEMOSchedulerChangeVolumeSettingsDialog(QWidget* parent);
    ~TVEMOSchedulerChangeVolumeSettingsDialog() override;

    void LoadAction(const TSchedulerChangeVolumeAction& action);
    // Time (0 without fading), before (also when its check box is hidden), volume, each
    // through the action's setters.
    void SaveAction(TSchedulerChangeVolumeAction& action) const;

protected:
    // The fading time is followed by the host's word for seconds.
    void LangChange() override;

private:
    void cbFadingClick();
    void cbBeforeTheActionClick();

    std::unique_ptr<Ui::TVEMOSchedulerChangeVolumeSettingsDialog> ui_;
};
