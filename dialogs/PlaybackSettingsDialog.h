// TVEMOSchedulerPlaybackSettingsDialog: the settings of a start-playback action, a file or one
// of the host's playlists.
#pragma once

#include "runtime/ui/LocalizableForm.h"

#include <memory>

class TSchedulerStartPlaybackAction;
namespace Ui {
class TVEMOSchedulerPlaybackSettingsDialog;
}

// Section "SchedulerPlaybackSettingsDialog". The active page decides what is played: on the
// file page OK needs a file name, on the playlist page a chosen playlist. The playlist list
// holds the host's loaded playlists, by identifier, shown by name.
class TVEMOSchedulerPlaybackSettingsDialog final : public TBRXLocalizableForm {
    Q_OBJECT

public:
    // Shows the dialog over `parent` on `action`; writes the controls into the action and
    // answers true only when the user confirms with OK.
    static bool Execute(QWidget* parent, TSchedulerStartPlaybackAction& action);

    explicit TVEMOSchedulerPlaybackSettingsDialog(QWidget* parent);
    ~TVEMOSchedulerPlaybackSettingsDialog() override;

    void LoadAction(const TSchedulerStartPlaybackAction& action);
    // Writes the fields of the active page's kind and clears the other kind's key field.
    void SaveAction(TSchedulerStartPlaybackAction& action) const;

protected:
    // The two check boxes for going back show the same text; the browse button an ellipsis.
    void LangChange() override;

private:
    void FormCreate();
    // The OK rule of the active page.
    void edFileNameChange();
    void edFileNameButtons0Click();
    void cbReturnToPreviousPlaylistClick();

    std::unique_ptr<Ui::TVEMOSchedulerPlaybackSettingsDialog> ui_;
};
