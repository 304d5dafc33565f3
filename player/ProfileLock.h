// TVEMOProfileLock: one copy of the player per profile folder.
#pragma once

#include "runtime/base/Exceptions.h"

#include <filesystem>
#include <memory>

// Another copy of the player holds the profile.
class EVEMOProfileInUse : public EBRXError {
public:
    using EBRXError::EBRXError;
};

// An advisory lock on the file "vemo-player.lock" in the profile folder, held while the object
// lives. The operating system lets go of it when the process ends however it ends, so a copy
// that crashed leaves nothing locked; the file itself stays and is used again.
class TVEMOProfileLock {
public:
    static constexpr const char* kFileName = "vemo-player.lock";

    // Takes the lock of an existing folder. Raises EVEMOProfileInUse when another process holds
    // it, and EBRXFileError when the lock file cannot be made or locked.
    static std::unique_ptr<TVEMOProfileLock> Acquire(const std::filesystem::path& folder);
    virtual ~TVEMOProfileLock() = default;

protected:
    TVEMOProfileLock() = default;
};
