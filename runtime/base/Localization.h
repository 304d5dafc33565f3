// The localization store and the lookup functions every visible text goes through.
#pragma once

#include "ListenerList.h"
#include "RuntimeApi.h"

#include <memory>
#include <string>
#include <string_view>

// A source of localized texts by section and key. The runtime holds one store, created from
// the class given to LangSetFileClass.
class VEMO_RUNTIME_API TBRXLocalization {
public:
    virtual ~TBRXLocalization();
    // Answers whether the key is known, and its text.
    virtual bool Lookup(std::string_view section, std::string_view key, std::string& value) = 0;
};

// A "class" of store: creates an instance. The runtime calls it and frees what it returns.
using TBRXLocalizationClass = std::unique_ptr<TBRXLocalization> (*)();

// Makes `storeClass` the text source: frees the current store and creates a new one (none
// when `storeClass` is null). Listeners hear of the change of language.
VEMO_RUNTIME_API void LangSetFileClass(TBRXLocalizationClass storeClass);
VEMO_RUNTIME_API TBRXLocalizationClass LangFileClass();
VEMO_RUNTIME_API TBRXLocalization* LangStore();

// The text of (section, key), or `def` when there is no store or the key is unknown.
VEMO_RUNTIME_API std::string LangGet(std::string_view section, std::string_view key,
                                     std::string_view def = {});
// The runtime's numbered message: key `number` in section "Messages". Empty when unknown.
VEMO_RUNTIME_API std::string LangGetMsg(int number);
// Part `index` (from 0) of a value whose parts are separated by '|'; empty past the last part
// and for negative indexes.
VEMO_RUNTIME_API std::string LangExtractPart(std::string_view value, int index);

// Told when the language changes, so that open forms re-read their texts.
class ILanguageListener {
public:
    virtual void LanguageChanged() = 0;

protected:
    ~ILanguageListener() = default;
};

VEMO_RUNTIME_API void LangAddListener(ILanguageListener* listener);
VEMO_RUNTIME_API void LangRemoveListener(ILanguageListener* listener);
// Announces a change of language to every listener.
VEMO_RUNTIME_API void LangNotifyChanged();
