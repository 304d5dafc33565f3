// Modules and the executable's path on Linux and other systems with dlopen.
#include "Platform.h"

#include <dlfcn.h>

#include <system_error>

namespace {

class TPosixModule : public TVEMOModule {
public:
    explicit TPosixModule(void* handle) : handle_(handle) {}
    ~TPosixModule() override { dlclose(handle_); }
    void* Symbol(const char* name) override { return dlsym(handle_, name); }

private:
    void* handle_;
};

} // namespace

std::unique_ptr<TVEMOModule> TVEMOModule::Open(const std::filesystem::path& file,
                                               std::string& error) {
    // Local symbols: two plug-ins may define the same names without meeting.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = reason ? reason : "cannot load the module";
        return nullptr;
    }
    return std::make_unique<TPosixModule>(handle);
}

bool TVEMOModule::IsModuleFile(const std::filesystem::path& file) {
#if defined(__APPLE__)
    return file.extension() == ".dylib" || file.extension() == ".so";
#else
    return file.extension() == ".so";
#endif
}

std::filesystem::path ExecutablePath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}
