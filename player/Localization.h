// The host's texts: language files and the localization service over them.
#pragma once

#include "HostObjects.h"

#include "host/api/apiMUI.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One language file: UTF-8 INI with "[Section]" lines and "Key=Value" lines (the first '='
// splits). Section and key names compare without ASCII case; blanks around names and
// values are dropped; ';' and '#' start comment lines; in values "\n" is a line break and
// "\\" a backslash. A later duplicate key replaces an earlier one. Lines that are none of
// these, and keys before any section, are problems ("line N: why") and are skipped.
class TVEMOLanguageFile {
public:
    static TVEMOLanguageFile Parse(std::string_view text);
    // Raises EBRXFileError when the file cannot be read.
    static TVEMOLanguageFile Read(const std::filesystem::path& file);

    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    const std::vector<std::string>& Problems() const { return problems_; }
    size_t KeyCount() const { return values_.size(); }

private:
    std::map<std::string, std::string> values_; // "section\key", lower case names
    std::vector<std::string> problems_;
};

// Answers "Section\Key" from the current language, then from English, the default.
class TVEMOLocalizationService : public TVEMOComService<IVEMOServiceMUI> {
public:
    static constexpr const char* kDefaultLanguage = "en";

    explicit TVEMOLocalizationService(std::filesystem::path folder) : folder_(std::move(folder)) {}

    HRESULT VEMO_STDCALL GetValue(IVEMOString* keyPath, IVEMOString** value) override;

    // Reads "<folder>/<name>.ini" (and the default language once). Raises EBRXFileError
    // when the file is missing or unreadable, and EInvalidArgument for a name that is not a
    // plain word; the current language stays then. Problems in the file go to standard
    // error.
    void SetLanguage(const std::string& name);
    const std::string& Language() const { return name_; }
    // Splits the key path at its last backslash; empty without a language or a backslash.
    std::optional<std::string> Lookup(std::string_view keyPath) const;

private:
    TVEMOLanguageFile Load(const std::string& name) const;

    std::filesystem::path folder_;
    std::string name_;
    TVEMOLanguageFile current_;
    std::optional<TVEMOLanguageFile> fallback_;
};
