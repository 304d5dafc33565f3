// The module's own path on Windows, from the module handle that holds this code.
#include "host/ModulePath.h"

#include "runtime/base/TextConversion.h"

#include <windows.h>

// Looks the module up by this function's own address, which finds the library even inside another
// program's process, and converts its path to UTF-8.
std::string GetOwnModulePath() {
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&GetOwnModulePath), &module))
        return {};
    wchar_t buffer[32768];
    const DWORD length =
        ::GetModuleFileNameW(module, buffer, static_cast<DWORD>(std::size(buffer)));
    // A path too long for the buffer is cut and reported with the buffer's full size.
    if (length == 0 || length >= std::size(buffer))
        return {};
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
}
