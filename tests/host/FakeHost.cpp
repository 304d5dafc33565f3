// The fake host's core and localization.
#include "FakeHost.h"

// Answers from the texts map. The output is cleared first, so an unknown key leaves null along
// with the error code, and Detach passes the new string's reference to the caller.
HRESULT TFakeMUI::GetValue(IVEMOString* keyPath, IVEMOString** value) {
    *value = nullptr;
    const std::string key = Utf16ToUtf8(
        std::u16string_view(keyPath->GetData(), static_cast<size_t>(keyPath->GetLength())));
    auto it = texts.find(key);
    if (it == texts.end())
        return VEMO_E_INVALIDARG;
    auto text = MakeFake<TFakeString>();
    text->text = Utf8ToUtf16(it->second);
    *value = text.Detach();
    return VEMO_S_OK;
}

// All four services are created whatever the options say; the options only decide later whether
// QueryObjectInterface hands them out.
TFakeCore::TFakeCore(TFakeHostOptions o)
    : options(o), dispatcher(MakeFake<TFakeDispatcher>()), player(MakeFake<TFakePlayer>()),
      playlists(MakeFake<TFakePlaylists>()), mui(MakeFake<TFakeMUI>()) {}

HRESULT TFakeCore::CreateObject(const GUID& iid, void** object) {
    *object = nullptr;
    if (!options.createObjects)
        return VEMO_E_FAIL;
    // The temporary pointer lets go at the end of the statement, but QueryInterface has already
    // added the caller's reference, so the object survives.
    if (iid == IID_IVEMOString)
        return MakeFake<TFakeString>()->QueryInterface(iid, object);
    if (iid == IID_IVEMOPropertyList)
        return MakeFake<TFakePropertyList>()->QueryInterface(iid, object);
    return VEMO_E_NOINTERFACE;
}

HRESULT TFakeCore::GetPath(int32_t pathId, IVEMOString** value) {
    *value = nullptr;
    // Any other path id fails in the same way as a profile that is switched off.
    if (pathId != VEMO_CORE_PATH_PROFILE || !options.profile)
        return VEMO_E_INVALIDARG;
    auto text = MakeFake<TFakeString>();
    text->text = Utf8ToUtf16(profile);
    *value = text.Detach();
    return VEMO_S_OK;
}

// A service that is switched off falls through to the base class, just like an unknown interface.
HRESULT TFakeCore::QueryObjectInterface(const GUID& iid, void** object) {
    if (iid == IID_IVEMOServiceMessageDispatcher && options.dispatcher)
        return dispatcher->QueryInterface(iid, object);
    if (iid == IID_IVEMOServicePlayer && options.player)
        return player->QueryInterface(iid, object);
    if (iid == IID_IVEMOServicePlaylistManager && options.playlists)
        return playlists->QueryInterface(iid, object);
    if (iid == IID_IVEMOServiceMUI && options.mui)
        return mui->QueryInterface(iid, object);
    return TFakeObject<IVEMOCore>::QueryObjectInterface(iid, object);
}
