// The settings dialogs of the actions that have settings, made known to the action classes.
#pragma once

// Registers the start-playback and change-volume dialogs with their action classes, which
// then offer ISchedulerActionSettingsDialog. Called once when the module is loaded;
// UnregisterActionSettingsDialogs undoes it.
void RegisterActionSettingsDialogs();
void UnregisterActionSettingsDialogs();
