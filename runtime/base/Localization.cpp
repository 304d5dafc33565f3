// The runtime's one localization store and the lookup functions over it.
#include "Localization.h"

#include <string>

namespace {

// Keeps the current text store, the function that made it and the language listeners in one shared
// state. Lookups ask the store and fall back to the caller's default, while replacing the store
// ends by calling the listeners, which can then read the new texts.
struct LocalizationState {
    TBRXLocalizationClass storeClass = nullptr;
    std::unique_ptr<TBRXLocalization> store;
    TBRXListenerList<ILanguageListener> listeners;
};

LocalizationState& State() {
    // Built on first use, so static objects in other source files can register listeners during
    // their own construction.
    static LocalizationState state;
    return state;
}

} // namespace

TBRXLocalization::~TBRXLocalization() = default;

void LangSetFileClass(TBRXLocalizationClass storeClass) {
    LocalizationState& state = State();
    // The old store is gone before the new one is created; a lookup made during creation gets its
    // default.
    state.store.reset();
    state.storeClass = storeClass;
    if (storeClass)
        state.store = storeClass();
    LangNotifyChanged();
}

TBRXLocalizationClass LangFileClass() {
    return State().storeClass;
}

TBRXLocalization* LangStore() {
    return State().store.get();
}

std::string LangGet(std::string_view section, std::string_view key, std::string_view def) {
    if (TBRXLocalization* store = LangStore()) {
        std::string value;
        if (store->Lookup(section, key, value))
            return value;
    }
    return std::string(def);
}

std::string LangGetMsg(int number) {
    return LangGet("Messages", std::to_string(number));
}

std::string LangExtractPart(std::string_view value, int index) {
    if (index < 0)
        return {};
    size_t start = 0;
    for (int part = 0; part < index; ++part) {
        const size_t bar = value.find('|', start);
        if (bar == std::string_view::npos)
            return {};
        start = bar + 1;
    }
    // For "a|b|c" and index 1, `start` is 2 and `end` is 3, giving "b"; the last part has no bar
    // and runs to the end.
    const size_t end = value.find('|', start);
    return std::string(
        value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

void LangAddListener(ILanguageListener* listener) {
    State().listeners.Add(listener);
}

void LangRemoveListener(ILanguageListener* listener) {
    State().listeners.Remove(listener);
}

void LangNotifyChanged() {
    State().listeners.Enumerate([](ILanguageListener* l) { l->LanguageChanged(); });
}
