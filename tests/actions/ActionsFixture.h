// A host for the actions' tests: the stand-in player's host objects on a virtual clock, held
// as the plug-in's core, with a hook that hands the host's messages to the playback service
// and the volume controller the way the plug-in object does.
#pragma once

#include "actions/ActionRegistration.h"
#include "actions/PlaybackService.h"
#include "actions/RadioCaptureActions.h"
#include "actions/VolumeAction.h"
#include "core/SchedulerTask.h"
#include "host/ApiWrappers.h"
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

// The plug-in's reactions to the messages these tests need, and a record of every message.
class TPluginHook : public TVEMOComObject<IVEMOMessageHook> {
public:
    void VEMO_STDCALL HandleMessage(uint32_t message, int32_t param1, void*, HRESULT*) override {
        messages.push_back(message);
        switch (message) {
        case VEMO_MSG_CMD_STOP:
            TSchedulerPlaybackService::ReleasePlayback();
            break;
        case VEMO_MSG_EVENT_STREAM_START:
            TSchedulerPlaybackService::ReleaseTrackEvents();
            break;
        case VEMO_MSG_EVENT_PLAYER_STATE:
            TSchedulerPlaybackService::CheckStopped(param1);
            break;
        case VEMO_MSG_EVENT_PROPERTY_VALUE:
            if (param1 == static_cast<int32_t>(VEMO_MSG_PROPERTY_VOLUME))
                TSchedulerVolumeController::HostVolumeChanged();
            break;
        default:
            break;
        }
    }
    std::vector<uint32_t> messages;
};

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
        hook_ = MakeComObject<TPluginHook>();
        core_->Dispatcher().AddHostHook(hook_.Get());
        TVEMOAPIWrappers::Initialize(core_.get());
        RegisterSchedulerActions();
        task_ = std::make_unique<TSchedulerTask>(nullptr);
    }

    void TearDown() override {
        task_.reset();
        TSchedulerPlaybackService::ReleasePlayback();
        TSchedulerVolumeController::StopFade();
        TSchedulerStartRadioCaptureHelper::EndAll();
        while (TSchedulerPlaybackService::TrackEventIgnoreCount() > 0)
            TSchedulerPlaybackService::ReleaseTrackEvents();
        TSchedulerActionRepository::Clear();
        TVEMOAPIWrappers::Finalize();
        core_->Dispatcher().RemoveHook(hook_.Get());
        hook_.Reset();
        EXPECT_EQ(core_->ReleasePluginReferences(), 0u) << "the actions left hooks or extensions";
        core_.reset();
        std::error_code error;
        std::filesystem::remove_all(profile_, error);
    }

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
    // Arms the task for one second from now and runs it at that moment, as the tick would.
    void RunTask() {
        task_->Event().SetDateTime(Now() + kOneSecond);
        task_->SetEnabled(true);
        AdvanceSeconds(1);
        task_->CheckTime(Now());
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
    TComPtr<TPluginHook> hook_;
    std::unique_ptr<TSchedulerTask> task_;
    std::vector<std::string> log_;
};

} // namespace actionstest
