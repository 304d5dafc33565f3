// Bounded non-blocking reads and atomic replacement of files, on POSIX.
#include "Files.h"

#include "Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads files within a size limit and replaces them by way of a temporary file. A save walks the
// symbolic links to the real target, writes its data under a random name in the target's folder,
// flushes it and renames it into place. The cleanup walks the links in the same way and recognises
// leftovers by the same mark, length and alphabet, so changing one of these constants would leave
// older leftovers unrecognised. Saves throw on failure, reads answer a status, and the cleanup
// answers a count.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr size_t kTemporaryRandomLength = 6;
constexpr std::string_view kTemporaryAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// As the kernel counts the links it follows when it opens a path.
constexpr int kMaxLinks = 40;

std::function<void(const std::string&)> g_writeObserver;

[[noreturn]] void Fail(const std::string& what, const std::string& file, const std::string& why) {
    throw EBRXFileError("Cannot " + what + " \"" + file + "\": " + why);
}

[[noreturn]] void Fail(const std::string& what, const std::string& file, int error) {
    Fail(what, file, std::strerror(error));
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can be opened as a
// folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path at the end of the chain of symbolic links that starts at `path`: the file a save
// replaces. It need not exist. Answers 0 or the error that stopped the walk.
int ResolveLinks(std::string path, std::string& resolved) {
    // Up to 40 links are followed: the pass with `followed` at 40 can still accept the file that
    // the fortieth link names, while one more link ends in ELOOP.
    for (int followed = 0; followed <= kMaxLinks; ++followed) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            // A name that does not exist ends the walk with success, because a save may create it.
            if (errno != ENOENT)
                return errno;
            resolved = path;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            resolved = path;
            return 0;
        }
        std::string target(PATH_MAX, '\0');
        // readlink cuts a long target without an error, so a completely filled buffer counts as
        // too long below.
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return errno;
        if (n == 0 || static_cast<size_t>(n) >= target.size())
            return ENAMETOOLONG;
        target.resize(static_cast<size_t>(n));
        // A relative target counts from the link's own folder, not the working directory: "/p/a"
        // pointing to "sub/b" becomes "/p/sub/b".
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return ELOOP;
}

std::string KindOfFile(mode_t mode) {
    if (S_ISDIR(mode))
        return "not a regular file but a folder";
    if (S_ISFIFO(mode))
        return "not a regular file but a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "not a regular file but a device";
    if (S_ISSOCK(mode))
        return "not a regular file but a socket";
    return "not a regular file";
}

// Whole megabytes are shortened: 3145728 gives "3 MB", but 1500000 gives "1500000 bytes".
std::string SizeText(size_t bytes) {
    constexpr size_t kMB = size_t{1} << 20;
    if (bytes >= kMB && bytes % kMB == 0)
        return std::to_string(bytes / kMB) + " MB";
    return std::to_string(bytes) + " bytes";
}

// Drawn afresh for every save: a generator seeded once would hand a forked process the same
// names as its parent.
std::string RandomSuffix() {
    std::random_device device;
    uint64_t bits = (uint64_t{device()} << 32) | device();
    std::string suffix(kTemporaryRandomLength, '\0');
    // Each character takes the remainder by 62 and divides it away; six of them use about 5.7e10
    // values, well within 64 bits.
    for (char& c : suffix) {
        c = kTemporaryAlphabet[bits % kTemporaryAlphabet.size()];
        bits /= kTemporaryAlphabet.size();
    }
    return suffix;
}

// With the prefix "a.txt.tmp-", "a.txt.tmp-Xy12Zw" matches; "a.txt.tmp-Xy12" is too short and
// "a.txt.tmp-Xy12Z_" has a character outside the alphabet.
bool IsTemporaryName(std::string_view entry, std::string_view prefix) {
    if (entry.size() != prefix.size() + kTemporaryRandomLength || !entry.starts_with(prefix))
        return false;
    entry.remove_prefix(prefix.size());
    return entry.find_first_not_of(kTemporaryAlphabet) == std::string_view::npos;
}

// Owns one descriptor and closes it once. Close sets the number to -1, so the destructor does
// nothing after an explicit Close and cannot hit a number the system has since given to another
// file. A negative number from a failed open is accepted.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) : fd_(fd) {}
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    ~TFileDescriptor() { Close(); }
    int Get() const { return fd_; }
    // Answers 0 or the error of close.
    int Close() {
        if (fd_ < 0)
            return 0;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

} // namespace

TBRXFileRead ReadRegularFile(const std::string& fileName, size_t maxBytes, std::string& data) {
    using Status = TBRXFileRead::Status;
    data.clear();
    // Looked at before it is opened: opening a device may already do something.
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return {Status::Missing, "no such file"};
        return {Status::Unreadable, std::strerror(error)};
    }
    if (!S_ISREG(st.st_mode))
        return {Status::NotRegular, KindOfFile(st.st_mode)};
    const std::string tooLarge = "larger than " + SizeText(maxBytes);
    if (static_cast<uintmax_t>(st.st_size) > maxBytes)
        return {Status::TooLarge, tooLarge};

    // Without blocking: it may have been swapped for a FIFO since.
    TFileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        const int error = errno;
        return {error == ENOENT ? Status::Missing : Status::Unreadable, std::strerror(error)};
    }
    // The path may name another file by now, so type and size are checked again on the descriptor
    // that is read.
    if (::fstat(fd.Get(), &st) != 0)
        return {Status::Unreadable, std::strerror(errno)};
    if (!S_ISREG(st.st_mode))
        return {Status::NotRegular, KindOfFile(st.st_mode)};
    if (static_cast<uintmax_t>(st.st_size) > maxBytes)
        return {Status::TooLarge, tooLarge};

    // One byte past the limit tells a file that grew too large while it was read.
    const size_t limit = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
    // The spare byte lets the end of the file show without growing the buffer: a 10-byte file gets
    // 11 bytes, the first read fills 10 and the next answers 0. A size of 0 starts with one byte
    // and grows to 65536 if data comes after all, within `limit`.
    data.resize(std::min(limit, static_cast<size_t>(st.st_size) + 1));
    size_t done = 0;
    for (;;) {
        if (done == data.size()) {
            if (data.size() >= limit)
                break;
            data.resize(std::min(limit, std::max(data.size() * 2, size_t{1} << 16)));
        }
        const ssize_t n = ::read(fd.Get(), data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            data.clear();
            return {Status::Unreadable, std::strerror(error)};
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    // Only the extra byte can bring `done` above the limit; the partial content is dropped so that
    // the caller gets none of it.
    if (done > maxBytes) {
        data.clear();
        return {Status::TooLarge, tooLarge};
    }
    data.resize(done);
    return {};
}

void WriteFileAtomically(const std::string& fileName, std::string_view data) {
    std::string target;
    if (const int error = ResolveLinks(fileName, target))
        Fail("follow the link", fileName, error);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        Fail("replace", fileName, KindOfFile(old.st_mode));
    const std::string folder = FolderOf(target);
    const std::string prefix = folder + "/" + NameOf(target) + std::string(kTemporaryMark);

    std::string temp;
    int created = -1;
    // Only a name already taken is worth another draw; any other error ends the loop at once.
    for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
        temp = prefix + RandomSuffix();
        // 0644 less the umask, as for any new file; the old file's bits replace it below.
        created = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (created < 0 && errno != EEXIST)
            break;
    }
    if (created < 0)
        Fail("create a temporary file for", fileName, errno);
    TFileDescriptor fd(created);
    // Closes and removes the temporary file, then throws, so no caller goes on after it. The error
    // comes in as a value because close and unlink may overwrite errno.
    auto abandon = [&](const char* what, int error) {
        fd.Close();
        ::unlink(temp.c_str());
        Fail(what, fileName, error);
    };
    // Unlike the mode given to open, fchmod is not reduced by the umask, so the old bits arrive
    // whole.
    if (replacing && ::fchmod(fd.Get(), old.st_mode & 07777) != 0)
        abandon("keep the permissions of", errno);
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd.Get(), p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            abandon("write", errno);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Flushed before the rename; otherwise a crash could leave the final name on incomplete data.
    if (::fsync(fd.Get()) != 0)
        abandon("flush", errno);
    if (const int error = fd.Close())
        abandon("close", error);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        abandon("replace", errno);
    // Flushing the folder makes the rename itself durable. The new file is already in place here,
    // so a failure no longer fails the save.
    TFileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        ::fsync(dir.Get());
    if (g_writeObserver)
        RunGuarded("file write observer", [&] { g_writeObserver(fileName); });
}

void BRXSetFileWriteObserver(std::function<void(const std::string&)> observer) {
    g_writeObserver = std::move(observer);
}

size_t RemoveStaleTemporaryFiles(const std::string& fileName) {
    std::string target;
    if (ResolveLinks(fileName, target) != 0)
        return 0;
    const std::string folder = FolderOf(target);
    const std::string prefix = NameOf(target) + std::string(kTemporaryMark);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    size_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name, prefix))
            continue;
        struct stat st {};
        // The entry itself is examined, not what a link points to, and both calls work relative to
        // the opened folder, so they stay in it even if its path is renamed meanwhile.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}
