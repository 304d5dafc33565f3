// Texts for the dialogs' tests straight from one of the stand-in player's language files,
// without falling back to English, so that a key missing from a language shows.
#pragma once

#include "player/Localization.h"
#include "runtime/base/Localization.h"

#include <QLocale>

#include <memory>
#include <string>

namespace dialogstest {

class TLanguageFileStore : public TBRXLocalization {
public:
    bool Lookup(std::string_view section, std::string_view key, std::string& value) override {
        const std::optional<std::string> found = File().Find(section, key);
        if (!found)
            return false;
        value = *found;
        return true;
    }
    static std::unique_ptr<TBRXLocalization> Create() {
        return std::make_unique<TLanguageFileStore>();
    }
    static TVEMOLanguageFile& File() {
        static TVEMOLanguageFile file;
        return file;
    }
};

// Makes player/lang/<name>.ini the text source and announces the change.
inline void UseLanguage(const std::string& name) {
    TLanguageFileStore::File() =
        TVEMOLanguageFile::Read(std::string(VEMO_TEST_LANG_DIR) + "/" + name + ".ini");
    LangSetFileClass(&TLanguageFileStore::Create);
}

// Pins the locale of dates and times for the test's lifetime.
class TLocaleScope {
public:
    explicit TLocaleScope(const char* name) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    }
    ~TLocaleScope() { QLocale::setDefault(saved_); }
    TLocaleScope(const TLocaleScope&) = delete;
    TLocaleScope& operator=(const TLocaleScope&) = delete;

private:
    QLocale saved_;
};

} // namespace dialogstest
