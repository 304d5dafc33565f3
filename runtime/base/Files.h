// Reading and replacing the files of a profile without trusting what is found there: a read
// never blocks on a FIFO or a device and never runs past a size limit; a save replaces the
// file whole or not at all, also through a symbolic link.
#pragma once

#include "RuntimeApi.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct TBRXFileRead {
    enum class Status {
        Ok,         // the whole file was read
        Missing,    // there is no such file (or a link points nowhere)
        NotRegular, // a folder, FIFO, device or socket: not opened for reading, or not read
        TooLarge,   // larger than the limit: not read
        Unreadable, // it exists but could not be read (no right to, an input/output error)
    };
    Status status = Status::Ok;
    std::string description; // why it was not read, in English; empty when it was
    bool Ok() const { return status == Status::Ok; }
};

// Reads the whole of `fileName` into `data` (emptied first) when it is a regular file of at
// most `maxBytes` bytes. Symbolic links are followed. The file is opened without blocking and
// checked to be a regular file before anything is read, and no more than `maxBytes` + 1 bytes
// are ever read, so a FIFO, /dev/zero or a file that grows while it is read cannot hang or
// exhaust the caller. Nothing throws but std::bad_alloc.
VEMO_RUNTIME_API TBRXFileRead ReadRegularFile(const std::string& fileName, size_t maxBytes,
                                              std::string& data);

// Replaces the content of `fileName` with `data` atomically and durably: the data goes into a
// temporary file in the same folder ("<name>.tmp-XXXXXX"), which is flushed to disk, renamed
// over the old file, and then the folder is flushed. A crash at any moment leaves the complete
// old file or the complete new one.
// - A symbolic link stays a link: the file it points to (through any chain of links) is the
//   one replaced, and a link to a file that does not exist yet creates it.
// - The old file's permission bits are kept when it is a regular file; a new file gets 0644
//   less the process's umask.
// - Anything but a regular file (a folder, FIFO or device, also at the end of a link) is not
//   replaced.
// Raises EBRXFileError naming the file and the reason; the old file is then untouched and no
// temporary file is left.
VEMO_RUNTIME_API void WriteFileAtomically(const std::string& fileName, std::string_view data);

// Called with the file's name, as it was given, after every file that WriteFileAtomically
// replaced (the headless player logs the writes to its profile); an empty function stops it.
// What the observer throws is reported and does not reach the writer.
VEMO_RUNTIME_API void BRXSetFileWriteObserver(std::function<void(const std::string&)> observer);

// Removes the temporary files that saves of `fileName` by WriteFileAtomically left behind when
// they were killed, from the folder of the file that the saves replace (for a link, the
// folder of its target). Only regular files of exactly that naming are removed; the caller
// must know that no save of `fileName` is under way (a lock on the profile). Answers how many
// were removed; errors are not reported.
VEMO_RUNTIME_API size_t RemoveStaleTemporaryFiles(const std::string& fileName);
