// The module's own path on Linux, from the dynamic loader.
#include "host/ModulePath.h"

#include <dlfcn.h>

std::string GetOwnModulePath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&GetOwnModulePath), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}
