// The message dispatcher: hooks that change the hook list while a message is dispatched,
// registered messages, and the host's own answers.
#include "HostFixture.h"

namespace {

// Exercises the player's real message dispatcher through the core that the fixture provides. A
// THook counts its calls and passes each message to an action given by the test, which can change
// the hook list or replace the result. The dispatcher works out the host's answer first, shows it
// to the hooks and returns what they leave. Some messages also change the core, so the tests read
// its nearest task, radio capture and command states afterwards.
class THook : public TVEMOComObject<IVEMOMessageHook> {
public:
    // Optional: a hook without an action only counts. The first argument is the hook itself, so an
    // action can remove its own hook.
    std::function<void(THook*, uint32_t, HRESULT*)> action;
    int calls = 0;
    void VEMO_STDCALL HandleMessage(uint32_t message, int32_t, void*, HRESULT* result) override {
        ++calls;
        if (action)
            action(this, message, result);
    }
};

using Dispatcher = THostFixture;

TEST_F(Dispatcher, AHookMayRemoveItselfAndAddAnotherWhileAMessageIsDispatched) {
    TVEMOMessageDispatcher& dispatcher = core_->Dispatcher();
    TComPtr<THook> late = MakeComObject<THook>();
    TComPtr<THook> after = MakeComObject<THook>();
    // Held only by the dispatcher: removing itself must not free it while it runs.
    THook* leaving = new THook;
    leaving->action = [&](THook* self, uint32_t, HRESULT*) {
        // Grows the list while the dispatcher is walking it.
        dispatcher.AddHook(late.Get());
        EXPECT_EQ(dispatcher.RemoveHook(self), VEMO_S_OK);
        // Writes to the hook after its removal, which works only if the dispatcher holds a
        // reference of its own for the length of the call.
        self->calls += 100; // still alive
    };
    dispatcher.AddHook(leaving);
    dispatcher.AddHook(after.Get());
    // A hook that removes the one after it: that one is not called any more.
    TComPtr<THook> remover = MakeComObject<THook>();
    TComPtr<THook> removed = MakeComObject<THook>();
    remover->action = [&](THook*, uint32_t, HRESULT*) {
        dispatcher.RemoveHook(removed.Get());
    };
    dispatcher.AddHook(remover.Get());
    dispatcher.AddHook(removed.Get());

    // The hooks run as leaving, after, remover. `removed` goes before its turn comes, and `late`
    // is in the list but waits.
    dispatcher.Send(0x7000);
    EXPECT_EQ(after->calls, 1);
    EXPECT_EQ(late->calls, 0); // added during the dispatch: from the next message on
    EXPECT_EQ(removed->calls, 0);
    // Now the list is after, remover, late, so `after` reaches 2 calls and `late` has its first.
    dispatcher.Send(0x7000);
    EXPECT_EQ(after->calls, 2);
    EXPECT_EQ(late->calls, 1);
    // It left the list in the first round, and removing an absent hook is an error here.
    EXPECT_EQ(dispatcher.RemoveHook(removed.Get()), VEMO_E_INVALIDARG);
    // The actions refer to locals of this test, so no hook may stay behind in the core's
    // dispatcher.
    for (THook* hook : {late.Get(), after.Get(), remover.Get()})
        dispatcher.RemoveHook(hook);
}

TEST_F(Dispatcher, HooksSeeTheHostsAnswerAndMayReplaceIt) {
    TVEMOMessageDispatcher& dispatcher = core_->Dispatcher();
    TComPtr<THook> hook = MakeComObject<THook>();
    HRESULT seen = 0;
    hook->action = [&](THook*, uint32_t message, HRESULT* result) {
        // Taken before the replacement, so `seen` holds the host's answer and not the hook's.
        seen = *result;
        if (message == VEMO_MSG_CMD_STATE_GET)
            *result = VEMO_S_OK;
    };
    dispatcher.AddHook(hook.Get());
    dispatcher.AddHook(hook.Get()); // once only
    EXPECT_EQ(dispatcher.Send(VEMO_MSG_CMD_STATE_GET, 11), VEMO_S_OK);
    EXPECT_EQ(seen, VEMO_E_NOTIMPL);
    // Two AddHook calls and one message: a second entry would have made this 2.
    EXPECT_EQ(hook->calls, 1);

    // Starts as non-null, so that the null found afterwards proves the dispatcher wrote it.
    VEMOHWND window = reinterpret_cast<VEMOHWND>(1);
    EXPECT_EQ(dispatcher.Send(VEMO_MSG_PROPERTY_HWND, VEMO_MSG_PROPVALUE_GET, &window), VEMO_S_OK);
    EXPECT_EQ(window, nullptr); // headless
    EXPECT_EQ(seen, VEMO_S_OK);
    // The window can be asked for but not set.
    EXPECT_EQ(dispatcher.Send(VEMO_MSG_PROPERTY_HWND, VEMO_MSG_PROPVALUE_SET, &window),
              VEMO_E_INVALIDARG);

    int32_t radio = -1;
    EXPECT_EQ(dispatcher.SendMessage(VEMO_MSG_PROPERTY_RADIOCAP, VEMO_MSG_PROPVALUE_SET, &radio),
              VEMO_S_OK);
    // Cleared, so that the -1 read back must come from the core and not from the earlier
    // assignment.
    radio = 0;
    EXPECT_EQ(dispatcher.SendMessage(VEMO_MSG_PROPERTY_RADIOCAP, VEMO_MSG_PROPVALUE_GET, &radio),
              VEMO_S_OK);
    EXPECT_EQ(radio, -1);
    EXPECT_TRUE(core_->RadioCapture());
    EXPECT_EQ(dispatcher.SendMessage(VEMO_MSG_PROPERTY_RADIOCAP, VEMO_MSG_PROPVALUE_GET, nullptr),
              VEMO_E_INVALIDARG);

    // The hook answers the state question with VEMO_S_OK, so command 11 counts as handled. Once
    // the hook is gone the answer is VEMO_E_NOTIMPL again, and the next event clears the state.
    dispatcher.Send(VEMO_MSG_EVENT_CMD_STATE, 11); // the host asks again and remembers
    EXPECT_TRUE(core_->IsCommandHandled(11));
    dispatcher.RemoveHook(hook.Get());
    dispatcher.Send(VEMO_MSG_EVENT_CMD_STATE, 11);
    EXPECT_FALSE(core_->IsCommandHandled(11));
}

TEST_F(Dispatcher, RegisteredNamesKeepTheirNumbers) {
    TVEMOMessageDispatcher& dispatcher = core_->Dispatcher();
    const uint32_t nearest = dispatcher.RegisterMessage(
        MakeHostString(std::string_view("VEMO.Scheduler.MSG.NearestTask")).Get());
    const uint32_t other =
        dispatcher.RegisterMessage(MakeHostString(std::string_view("Other")).Get());
    EXPECT_GE(nearest, VEMO_MSG_REGISTERED_FIRST);
    EXPECT_NE(nearest, other);
    // The same name gets its number again and no new one.
    EXPECT_EQ(dispatcher.RegisterMessage(MakeHostString(std::string_view("Other")).Get()), other);
    // An empty or null name gets 0, which is below the range of registered messages.
    EXPECT_EQ(dispatcher.RegisterMessage(MakeHostString(std::string_view("")).Get()), 0u);
    EXPECT_EQ(dispatcher.RegisterMessage(nullptr), 0u);

    NearestTaskInfo info{sizeof(NearestTaskInfo), u"Alarm", 60};
    EXPECT_EQ(dispatcher.SendMessage(nearest, 0, &info), VEMO_S_OK);
    EXPECT_EQ(core_->NearestTask().name, "Alarm");
    EXPECT_EQ(core_->NearestTask().seconds, 60);
    // Gives 16 on a 64-bit build, where the structure takes 24 bytes, and 24 on a 32-bit one,
    // where it takes 16. A report with a foreign size is refused.
    info.size = 16 + (sizeof(void*) == 8 ? 0 : 8); // the other build's size
    EXPECT_EQ(dispatcher.SendMessage(nearest, 0, &info), VEMO_E_INVALIDARG);
    // A null name means there is no task; the report itself is still valid.
    info = {sizeof(NearestTaskInfo), nullptr, 5};
    EXPECT_EQ(dispatcher.SendMessage(nearest, 0, &info), VEMO_S_OK);
    EXPECT_FALSE(core_->NearestTask().name);
}

TEST_F(Dispatcher, TheNearestTaskIsLoggedWhenItChangesAndALongNameIsCutWhereItIsShown) {
    std::vector<std::string> lines;
    // The sink keeps a reference to `lines`, so it is taken out again before the test returns.
    core_->Log().SetSink([&lines](const std::string& line) { lines.push_back(line); });
    TVEMOMessageDispatcher& dispatcher = core_->Dispatcher();
    const uint32_t nearest = dispatcher.RegisterName(u"VEMO.Scheduler.MSG.NearestTask");
    const auto report = [&](const char16_t* name, int64_t seconds) {
        NearestTaskInfo info{sizeof(NearestTaskInfo), name, seconds};
        EXPECT_EQ(dispatcher.SendMessage(nearest, 0, &info), VEMO_S_OK);
    };
    const size_t shown = TVEMOHostCore::kShownNameLength;
    // Both are 5 characters longer than the limit and get one odd character each, on either side
    // of the cut.
    std::u16string longName(shown + 5, u'a'), other = longName;
    longName[shown + 2] = u'b'; // past what is shown
    // The last character still shown, so this name does look different in the log.
    other[shown - 1] = u'c';
    std::u16string cutPair(shown - 1, u'a');
    // The emoji takes two UTF-16 units, at shown - 1 and shown, so the cut falls between them. The
    // whole pair is dropped and shown - 1 letters remain.
    cutPair += u"\U0001F600 tail";
    report(u"Alarm", 60);
    // Same name, only less time left: no new line.
    report(u"Alarm", 59);
    // Begins like the last name but is longer, and counts as a change.
    report(u"Alarm plus", 58);
    report(longName.c_str(), 57);
    // Differs from longName only behind the cut, so it would read the same and is not logged.
    report(std::u16string(shown + 5, u'a').c_str(), 56);
    report(other.c_str(), 55);
    report(cutPair.c_str(), 54);
    report(nullptr, 0);
    const std::string a(shown, 'a');
    // Eight reports give six lines; those at 59 and 56 seconds are absent.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "nearest task \"Alarm\" in 60 s", "nearest task \"Alarm plus\" in 58 s",
                  "nearest task \"" + a + "\u2026\" in 57 s",
                  "nearest task \"" + a.substr(1) + "c\u2026\" in 55 s",
                  "nearest task \"" + a.substr(1) + "\u2026\" in 54 s", "nearest task none"}));
    EXPECT_EQ(core_->NearestTask().seconds, 0);
    core_->Log().SetSink(nullptr);
}

TEST_F(Dispatcher, TheCoreAnswersItsServicesAndCountsTheirReferences) {
    TComPtr<IVEMOServicePlayer> player;
    ASSERT_EQ(player.QueryFrom(core_.get()), VEMO_S_OK);
    // Each service counts its own references: the query raises the player to 1 and leaves the core
    // at 0.
    EXPECT_EQ(core_->Player().RefCount(), 1u);
    EXPECT_EQ(core_->RefCount(), 0u);
    player.Reset();
    EXPECT_EQ(core_->Player().RefCount(), 0u);

    TComPtr<IVEMOString> path;
    ASSERT_EQ(core_->GetPath(VEMO_CORE_PATH_PROFILE, path.Put()), VEMO_S_OK);
    const std::string profile = HostStringToUtf8(path.Get());
    EXPECT_EQ(profile.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(profile));
    // The profile folder is a known path id; 1 is not.
    EXPECT_EQ(core_->GetPath(1, path.Put()), VEMO_E_INVALIDARG);

    TComPtr<IVEMOPropertyList> list;
    ASSERT_EQ(core_->CreateObject(IID_IVEMOPropertyList, list.PutVoid()), VEMO_S_OK);
    list->SetValueAsInt32(52, 7);
    double asDouble = 0;
    // A value stored as an integer can be read as a float.
    EXPECT_EQ(list->GetValueAsFloat(52, &asDouble), VEMO_S_OK);
    EXPECT_EQ(asDouble, 7.0);
    int32_t missing = 0;
    EXPECT_EQ(list->GetValueAsInt32(1, &missing), VEMO_E_INVALIDARG);
    TComPtr<IVEMOUnknown> unknown;
    // CreateObject makes helper objects such as the list above, not the core.
    EXPECT_EQ(core_->CreateObject(IID_IVEMOCore, unknown.PutVoid()), VEMO_E_NOINTERFACE);
    TComPtr<IVEMOServicePlayer> none;
    // The list answers for itself and does not pass the question on to the core's services.
    EXPECT_EQ(none.QueryFrom(list.Get()), VEMO_E_NOINTERFACE);
}

} // namespace
