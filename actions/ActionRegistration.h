// Registration of the plug-in's action classes with the action registry.
#pragma once

// Registers the twelve action classes in the order of the editor's new-action menu: pause,
// resume, start, stop playback, next track, start and stop radio capture, hibernate, shut
// down, sleep, close application, change volume. Called once when the module is loaded;
// TSchedulerActionRepository::Clear undoes it at unload.
void RegisterSchedulerActions();
