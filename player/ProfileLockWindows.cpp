// The profile lock on Windows: the lock file is opened without sharing, and the system closes
// the handle when the process ends.
#include "ProfileLock.h"

#include <windows.h>

namespace {

class TWindowsProfileLock final : public TVEMOProfileLock {
public:
    explicit TWindowsProfileLock(HANDLE handle) : handle_(handle) {}
    ~TWindowsProfileLock() override { CloseHandle(handle_); }

private:
    HANDLE handle_;
};

} // namespace

std::unique_ptr<TVEMOProfileLock> TVEMOProfileLock::Acquire(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / kFileName;
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_SHARING_VIOLATION)
            throw EVEMOProfileInUse("the profile " + folder.string() +
                                    " is in use by another copy of vemo-player");
        throw EBRXFileError("cannot make the lock file " + file.string());
    }
    return std::make_unique<TWindowsProfileLock>(handle);
}
