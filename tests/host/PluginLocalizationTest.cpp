// Texts through the host's localization service, and the language-change message.
#include "host/PluginLocalization.h"
#include "FakeHost.h"
#include "host/ApiWrappers.h"

#include <gtest/gtest.h>

namespace {

// Checks text lookup and language-change notices against the fake core. Each test calls Start with
// its choice of services; LangGet then reads from the fake's texts, and a message sent through the
// fake dispatcher reaches the listeners by way of a hook.
struct CountingListener : ILanguageListener {
    int changes = 0;
    void LanguageChanged() override { ++changes; }
};

class PluginLocalizationTest : public ::testing::Test {
protected:
    // Called by each test instead of SetUp, because the core takes its options when it is created.
    void Start(TFakeHostOptions options) {
        core_ = MakeFake<TFakeCore>(options);
        core_->mui->texts["Scheduler.Actions\\CloseApp"] = "Close the player";
        TVEMOAPIWrappers::Initialize(core_.Get());
        LangSetFileClass(&TVEMOPluginBasedLocalization::Create);
    }
    void TearDown() override {
        // Comes first: freeing the localization removes its hook, which needs the host still
        // attached.
        LangSetFileClass(nullptr);
        TVEMOAPIWrappers::Finalize();
    }
    TComPtr<TFakeCore> core_;
};

} // namespace

TEST_F(PluginLocalizationTest, LooksUpSectionBackslashKey) {
    Start({});
    EXPECT_EQ(LangGet("Scheduler.Actions", "CloseApp", "x"), "Close the player");
    EXPECT_EQ(LangGet("Scheduler.Actions", "Unknown", "fallback"), "fallback");
}

TEST_F(PluginLocalizationTest, AnnouncesTheHostsLanguageChange) {
    Start({});
    CountingListener listener;
    LangAddListener(&listener);
    core_->dispatcher->SendMessage(VEMO_MSG_EVENT_LANGUAGE, 0, nullptr);
    // Another event must leave the count at 1.
    core_->dispatcher->SendMessage(VEMO_MSG_EVENT_STREAM_START, 0, nullptr);
    EXPECT_EQ(listener.changes, 1);
    // The listener is a local, so it leaves the list before it is destroyed.
    LangRemoveListener(&listener);
    LangSetFileClass(nullptr);
    EXPECT_EQ(core_->dispatcher->HookCount(), 0u); // unhooked when freed
}

TEST_F(PluginLocalizationTest, WithoutServicesEverythingIsNotFound) {
    Start({.dispatcher = false, .mui = false});
    EXPECT_EQ(LangGet("Scheduler.Actions", "CloseApp", "d"), "d");
    EXPECT_EQ(core_->dispatcher->HookCount(), 0u);
}
