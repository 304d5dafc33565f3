// A host for the actions' tests: the stand-in player's host objects on a virtual clock, with
// the real plug-in object started on them, so that the host's messages reach the playback
// service, the volume controller and the scheduler through the plug-in's own routing, and the
// task runs on the plug-in's scheduler and its tick.
#pragma once

#include "actions/ActionRegistration.h"
#include "actions/PlaybackService.h"
#include "actions/RadioCaptureActions.h"
#include "actions/VolumeAction.h"
#include "core/SchedulerTask.h"
#include "host/ApiWrappers.h"
#include "host/InterfacedObject.h"
#include "plugin/SchedulerPlugin.h"
#include "player/HostCore.h"
#include "runtime/base/VirtualClock.h"
#include "runtime/base/Xml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace actionstest {

// 2025-01-06 08:00 UTC.
inline constexpr int64_t kStartUtcMs = 1736150400000;

// The attributes `action` writes, as "name=value" separated by blanks, in their order.
inline std::string SavedAttributes(const TSchedulerAction& action) {
    pugi::xml_document document;
    TBRXXMLNode node(document.append_child("action"));
    action.DataSave(node);
    std::string text;
    for (pugi::xml_attribute a = node.Native().first_attribute(); a; a = a.next_attribute())
        text += std::string(text.empty() ? "" : " ") + a.name() + "=" + a.value();
    return text;
}

class TActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        clock_ = &InstallVirtualClock(kStartUtcMs);
        profile_ = std::filesystem::temp_directory_path() /
                   ("vemo-actions-test-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        core_ = std::make_unique<TVEMOHostCore>(
            TVEMOHostCore::TOptions{profile_, VEMO_TEST_LANG_DIR, "en"});
        core_->Log().SetSink([this](const std::string& line) { log_.push_back(line); });
        RegisterSchedulerActions();
        plugin_.Attach(TInterfacedObjectEx::Create<TVEMOSchedulerPlugin>());
        ASSERT_EQ(plugin_->Initialize(core_.get()), VEMO_S_OK);
        task_ = Plugin().Scheduler()->Tasks().Add();
        pluginHooks_ = core_->Dispatcher().HookCount();
    }

    void TearDown() override {
        if (plugin_)
            plugin_->Finalize();
        plugin_ = nullptr;
        TSchedulerVolumeController::StopFade();
        while (TSchedulerPlaybackService::TrackEventIgnoreCount() > 0)
            TSchedulerPlaybackService::ReleaseTrackEvents();
        TSchedulerActionRepository::Clear();
        EXPECT_EQ(core_->ReleasePluginReferences(), 0u) << "the actions left hooks or extensions";
        core_.reset();
        std::error_code error;
        std::filesystem::remove_all(profile_, error);
    }

    TVEMOSchedulerPlugin& Plugin() { return *static_cast<TVEMOSchedulerPlugin*>(plugin_.Get()); }
    // A playlist with `count` tracks of `seconds` each, titled <name>1, <name>2, ...
    TVEMOPlaylist* MakePlaylist(const std::string& name, int count, double seconds = 60) {
        TVEMOPlaylist* playlist = core_->Playlists().Add(name, name);
        for (int n = 1; n <= count; ++n)
            playlist->Add(MakeComObject<TVEMOPlaylistItem>(name + std::to_string(n) + ".mp3",
                                                           name + std::to_string(n), seconds));
        return playlist;
    }
    // A file the host can play.
    void DefineFile(const std::string& path, double seconds) {
        core_->Library().Define(core_->Library().Resolve(path), {seconds, {}});
    }
    template <class TAction> TAction* AddAction() {
        return static_cast<TAction*>(task_->Actions().Add(TAction::Class));
    }
    // Arms the task for the scheduler's next tick, on the next whole second, and lets the
    // tick run it.
    void RunTask() {
        const int64_t due = (clock_->UtcNowMs() / 1000 + 1) * 1000;
        task_->Event().SetDateTime(TBRXDateUtils::UnixMsToLocalDateTime(due));
        task_->SetEnabled(true);
        clock_->AdvanceToUtc(due);
    }
    void AdvanceSeconds(double seconds) { clock_->AdvanceBy(static_cast<int64_t>(seconds * 1000)); }
    // The title of the track playing now, or "" when the player is stopped.
    std::string Playing() {
        TVEMOPlaylistItem* current = core_->Player().Current();
        return current && core_->Player().GetState() != VEMO_PLAYER_STATE_STOPPED ? current->Title()
                                                                                  : std::string();
    }
    // The log lines that begin with `prefix`.
    std::vector<std::string> LogLines(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const std::string& line : log_)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    TBRXVirtualClock* clock_ = nullptr;
    std::filesystem::path profile_;
    std::unique_ptr<TVEMOHostCore> core_;
    TComPtr<IVEMOPlugin> plugin_;
    TSchedulerTask* task_ = nullptr; // the plug-in's scheduler owns it
    size_t pluginHooks_ = 0;         // the hooks of the started plug-in
    std::vector<std::string> log_;
};

} // namespace actionstest
