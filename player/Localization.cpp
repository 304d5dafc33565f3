// Language files and the localization service.
#include "Localization.h"

#include "runtime/base/Exceptions.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Turns INI text into a map of lower-case "section\key" names and answers lookups from it. Parse
// cleans a line with Trim, files it under PathKey and collects bad lines as problems instead of
// failing. The service loads such a file in SetLanguage, which must succeed once before Lookup
// finds anything. GetValue is the COM face of Lookup, which tries the current language first and
// the default one second.
std::string_view Trim(std::string_view text) {
    // Files are read in binary and split at '\n' only, so the '\r' of a CRLF line end is dropped
    // here.
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r';
    };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values that
    // UTF-8 bytes have where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Reads a pair of characters at once, so an escaped backslash followed by "n" gives a backslash
// and an "n", not a line break. Another pair, such as "\t", keeps its backslash.
std::string Unescape(std::string_view value) {
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() &&
            (value[i + 1] == 'n' || value[i + 1] == '\\')) {
            text += value[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            text += value[i];
        }
    }
    return text;
}

// Parse and Find both build their keys here, which is what makes names match without case:
// "Notices" and "Key" give "notices\key".
std::string PathKey(std::string_view section, std::string_view key) {
    return Lower(section) + '\\' + Lower(key);
}

} // namespace

TVEMOLanguageFile TVEMOLanguageFile::Parse(std::string_view text) {
    // With the byte order mark left in place, a section header on the first line would not start
    // with '['.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    const std::string valid = Utf16ToUtf8(Utf8ToUtf16(text));
    TVEMOLanguageFile file;
    std::istringstream lines(valid);
    std::string raw, section;
    bool inSection = false;
    for (int number = 1; std::getline(lines, raw); ++number) {
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) {
                file.problems_.push_back("line " + std::to_string(number) + ": bad section header");
                // Leaving the section makes the keys below a bad header problems too, instead of
                // filing them under the section before it.
                inSection = false;
                continue;
            }
            section = std::string(Trim(line.substr(1, line.size() - 2)));
            inSection = true;
            continue;
        }
        const size_t equals = line.find('=');
        // Only the name must be non-empty: "Key=" stores an empty text, which Lookup returns
        // without trying the default language.
        if (equals == std::string_view::npos || Trim(line.substr(0, equals)).empty()) {
            file.problems_.push_back("line " + std::to_string(number) + ": not Key=Value");
            continue;
        }
        if (!inSection) {
            file.problems_.push_back("line " + std::to_string(number) + ": key outside a section");
            continue;
        }
        // Trimming comes before unescaping, so a line break written as "\n" at the end of a value
        // survives.
        file.values_[PathKey(section, Trim(line.substr(0, equals)))] =
            Unescape(Trim(line.substr(equals + 1)));
    }
    return file;
}

TVEMOLanguageFile TVEMOLanguageFile::Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw EBRXFileError("cannot read the language file " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

std::optional<std::string> TVEMOLanguageFile::Find(std::string_view section,
                                                   std::string_view key) const {
    auto it = values_.find(PathKey(section, key));
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

TVEMOLanguageFile TVEMOLocalizationService::Load(const std::string& name) const {
    const std::filesystem::path file = folder_ / (name + ".ini");
    TVEMOLanguageFile loaded = TVEMOLanguageFile::Read(file);
    for (const std::string& problem : loaded.Problems())
        std::cerr << file.string() << ": " << problem << '\n';
    return loaded;
}

void TVEMOLocalizationService::SetLanguage(const std::string& name) {
    // Dots and path separators do not pass, so the name cannot lead out of the language folder.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_';
    });
    if (!plain)
        throw EInvalidArgument("not a language name: \"" + name + "\"");
    // Both loads may throw, so they come before the current language is replaced. The fallback is
    // read on the first switch to a language other than the default and kept from then on.
    TVEMOLanguageFile loaded = Load(name);
    if (!fallback_ && name != kDefaultLanguage)
        fallback_ = Load(kDefaultLanguage);
    current_ = std::move(loaded);
    name_ = name;
}

std::optional<std::string> TVEMOLocalizationService::Lookup(std::string_view keyPath) const {
    const size_t slash = keyPath.rfind('\\');
    if (name_.empty() || slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view section = keyPath.substr(0, slash), key = keyPath.substr(slash + 1);
    if (std::optional<std::string> value = current_.Find(section, key))
        return value;
    // When the default language is current, its file has just been searched.
    if (fallback_ && name_ != kDefaultLanguage)
        return fallback_->Find(section, key);
    return std::nullopt;
}

HRESULT VEMO_STDCALL TVEMOLocalizationService::GetValue(IVEMOString* keyPath, IVEMOString** value) {
    if (!keyPath || !value)
        return VEMO_E_INVALIDARG;
    *value = nullptr;
    std::optional<std::string> text = Lookup(HostStringToUtf8(keyPath));
    if (!text)
        return VEMO_E_INVALIDARG;
    *value = MakeHostString(*text).Detach();
    return VEMO_S_OK;
}
