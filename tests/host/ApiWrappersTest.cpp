// The host access functions' answers and errors, and the interfaced-object base.
#include "host/ApiWrappers.h"
#include "FakeHost.h"

#include <gtest/gtest.h>

namespace {

// The wrappers keep the core in static state, so it is dropped after each test. Finalize thereby
// also runs when nothing was initialized and a second time when a test has already called it.
class ApiWrappers : public ::testing::Test {
protected:
    void TearDown() override { TVEMOAPIWrappers::Finalize(); }
    // The options and the profile path are set before Initialize hands the core over. The returned
    // pointer lets a test inspect the fake afterwards.
    TComPtr<TFakeCore> Start(TFakeHostOptions options = {}) {
        auto core = MakeFake<TFakeCore>(options);
        core->profile = "/tmp/profile/";
        TVEMOAPIWrappers::Initialize(core.Get());
        return core;
    }
};

// Turns the error into text for a plain comparison. A call that does not throw yields "(no
// error)", and an exception of another type passes through and fails the test.
template <class F> std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const EBRXError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

// Calls that must deliver something throw, while a service query, a host message and the main
// window answer with an empty result or an error code.
TEST_F(ApiWrappers, EverythingNeedingTheCoreFailsBeforeInitialize) {
    EXPECT_FALSE(TVEMOAPIWrappers::IsInitialized());
    EXPECT_EQ(ErrorOf([] { TVEMOAPIWrappers::GetCore(); }), "Plugin was not initialized");
    EXPECT_EQ(ErrorOf([] { GetProfilePath(); }), "Plugin was not initialized");
    EXPECT_EQ(ErrorOf([] { MakeString("x"); }), "Plugin was not initialized");
    EXPECT_FALSE(QueryService<IVEMOServicePlayer>());
    EXPECT_EQ(SendHostMessage(1, 11, nullptr), VEMO_E_NOINTERFACE);
    EXPECT_EQ(GetMainWindow(), nullptr);
}

TEST_F(ApiWrappers, HostFailuresBecomeTheirMessagesOrDefaults) {
    TComPtr<TFakeCore> core =
        Start({.dispatcher = false, .profile = false, .createObjects = false});
    EXPECT_EQ(ErrorOf([] { GetProfilePath(); }), "Profile path is not found");
    // The number is 0x80004005 as a signed 32-bit value, the general failure code that the fake
    // returns when createObjects is off.
    EXPECT_EQ(ErrorOf([] { CreateObject<IVEMOString>(); }), "Cannot create object (-2147467259)");
    EXPECT_EQ(SendHostMessage(VEMO_MSG_EVENT_CMD_STATE, 11, nullptr), VEMO_E_NOINTERFACE);
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_FALSE(QueryService<IVEMOServiceMessageDispatcher>());
    // The player option was left on, so a missing dispatcher must not affect other services.
    EXPECT_TRUE(QueryService<IVEMOServicePlayer>());

    EXPECT_EQ(ErrorOf([] { PropListSetInt(nullptr, 1, 0); }), "PropList is nil");
    auto list = MakeFake<TFakePropertyList>();
    list->refuseWrites = true;
    // The number is 0x80070057 as a signed value, the invalid argument code; here the message is
    // the bare code.
    EXPECT_EQ(ErrorOf([&] { PropListSetInt(list.Get(), 1, 0); }), "-2147024809");
    EXPECT_EQ(PropListGetInt(list.Get(), 52, -7), -7);
    EXPECT_EQ(PropListGetInt(nullptr, 52, -7), -7);
    EXPECT_FALSE(PropListGetObject(list.Get(), 8));
    EXPECT_EQ(PropListGetString(list.Get(), 3), "");
    EXPECT_EQ(StringToText(nullptr), "");
}

TEST_F(ApiWrappers, StringsPropertiesAndMessagesReachTheHost) {
    TComPtr<TFakeCore> core = Start();
    core->dispatcher->mainWindow = reinterpret_cast<VEMOHWND>(0x1234);
    EXPECT_EQ(GetProfilePath(), "/tmp/profile/");
    TComPtr<IVEMOString> text = MakeString("Größe");
    // The length counts UTF-16 units: five here, although the same word takes seven bytes in
    // UTF-8.
    EXPECT_EQ(text->GetLength(), 5);
    EXPECT_EQ(StringToText(text.Get()), "Größe");
    auto list = MakeFake<TFakePropertyList>();
    PropListSetInt(list.Get(), 52, 3);
    EXPECT_EQ(PropListGetInt(list.Get(), 52, 0), 3);
    list->SetValueAsObject(3, text.Get());
    EXPECT_EQ(PropListGetString(list.Get(), 3), "Größe");
    EXPECT_TRUE(PropListGetObject(list.Get(), 3));
    EXPECT_EQ(GetMainWindow(), reinterpret_cast<VEMOHWND>(0x1234));
    EXPECT_EQ(core->dispatcher->sent_.back().message, VEMO_MSG_PROPERTY_HWND);
    EXPECT_EQ(core->dispatcher->sent_.back().param1, 0);
    TVEMOAPIWrappers::Finalize();
    EXPECT_FALSE(TVEMOAPIWrappers::IsInitialized());
}

namespace {

// Takes and drops a reference to itself while being constructed. Unguarded, the count would go
// from 0 to 1 and back to 0, and the object would be deleted before its constructor finished.
class SelfReferencing : public TFakeObject<IVEMOUnknown> {
public:
    explicit SelfReferencing(bool* freed) : freed_(freed) {
        TComPtr<IVEMOUnknown> self(this); // taken and dropped while constructing
    }
    ~SelfReferencing() override { *freed_ = true; }

private:
    bool* freed_;
};

} // namespace

TEST(InterfacedObject, ConstructionIsGuardedAndDestroyChecksTheCount) {
    bool freed = false;
    auto* object = TInterfacedObjectEx::Create<SelfReferencing>(&freed);
    EXPECT_FALSE(freed);
    EXPECT_EQ(object->RefCount(), 1);
    // Starts as a non-null pointer, so finding null after the failed query proves that the output
    // was cleared.
    void* none = &freed;
    EXPECT_EQ(object->QueryInterface(IID_IVEMOCore, &none), VEMO_E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IVEMOUnknown, nullptr), VEMO_E_INVALIDARG);
    try {
        // One reference is still held, so Destroy must throw and leave the object alive; the
        // Release below then frees it.
        TInterfacedObjectEx::Destroy(object);
        ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Invalid Pointer");
    }
    EXPECT_FALSE(freed);
    object->Release();
    EXPECT_TRUE(freed);
}
