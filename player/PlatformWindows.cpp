// Modules and the executable's path on Windows.
#include "Platform.h"

#include <windows.h>

#include <vector>

namespace {

// Loads modules with LoadLibraryW and finds the running executable's path; the object that Open
// returns owns the module handle and frees it when deleted, so symbols taken from it must not be
// used after that.
class TWindowsModule : public TVEMOModule {
public:
    explicit TWindowsModule(HMODULE handle) : handle_(handle) {}
    ~TWindowsModule() override { FreeLibrary(handle_); }
    void* Symbol(const char* name) override {
        return reinterpret_cast<void*>(GetProcAddress(handle_, name));
    }

private:
    HMODULE handle_;
};

} // namespace

std::unique_ptr<TVEMOModule> TVEMOModule::Open(const std::filesystem::path& file,
                                               std::string& error) {
    HMODULE handle = LoadLibraryW(file.c_str());
    if (!handle) {
        error = "LoadLibrary failed with error " + std::to_string(GetLastError());
        return nullptr;
    }
    return std::make_unique<TWindowsModule>(handle);
}

bool TVEMOModule::IsModuleFile(const std::filesystem::path& file) {
    return file.extension() == ".dll";
}

std::filesystem::path ExecutablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        // When the path does not fit, the call returns the full buffer size, 260 at first, and the
        // loop tries again with 520. A smaller length is complete and leaves out the terminating
        // null.
        if (length < buffer.size())
            return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}
