// The profile lock on systems with flock: the lock belongs to the open file, which the kernel
// closes when the process ends.
#include "ProfileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class TPosixProfileLock final : public TVEMOProfileLock {
public:
    explicit TPosixProfileLock(int fd) : fd_(fd) {}
    ~TPosixProfileLock() override { ::close(fd_); }

private:
    int fd_;
};

} // namespace

std::unique_ptr<TVEMOProfileLock> TVEMOProfileLock::Acquire(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / kFileName;
    // Not through a link: the lock is the profile's own file.
    const int fd =
        ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
        throw EBRXFileError("cannot make the lock file " + file.string() + ": " +
                            std::strerror(errno));
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            throw EVEMOProfileInUse("the profile " + folder.string() +
                                    " is in use by another copy of vemo-player");
        throw EBRXFileError("cannot lock " + file.string() + ": " + std::strerror(error));
    }
    return std::make_unique<TPosixProfileLock>(fd);
}
