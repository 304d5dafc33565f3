// Reading playlists from disk: M3U files and folders of media files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The largest playlist file, and the longest line in it, that the player reads.
inline constexpr size_t kMaxPlaylistBytes = size_t{64} << 20;
inline constexpr size_t kMaxPlaylistLineBytes = size_t{64} << 10;

struct TVEMOM3UEntry {
    std::string path;   // absolute and normalized; URLs are kept as written
    double seconds = 0; // from #EXTINF; 0 when missing or negative (unknown)
    std::string title;  // from #EXTINF; may be empty
};

struct TVEMOM3UResult {
    std::vector<TVEMOM3UEntry> entries;
    // "line N: why", one per line that was not understood; reading goes on after each.
    std::vector<std::string> problems;
};

// M3U and extended M3U, UTF-8 (a byte-order mark is skipped, invalid bytes become U+FFFD),
// any line ending. Relative paths are taken against `folder`; a backslash separates folders
// like a slash does. An #EXTINF line applies to the next path line; a malformed one is a
// problem and its track is still read, with an unknown length. Other '#' lines are comments.
// Raises EBRXFileError when the text has a line longer than kMaxPlaylistLineBytes.
TVEMOM3UResult ParseM3U(std::string_view text, const std::filesystem::path& folder);
// Reads the file as the player reads every file: without blocking, only a regular file (a
// link is followed), at most kMaxPlaylistBytes. Raises EBRXFileError naming the file and why
// it was not read (missing, a FIFO or device, too large, a line too long, unreadable).
TVEMOM3UResult ReadM3U(const std::filesystem::path& file);
// The whole of a small file of the player's own (its index), read the same way, at most
// `maxBytes`; raises EBRXFileError.
std::string ReadPlayerFile(const std::filesystem::path& file, size_t maxBytes);

// Whether the file name (not its folder) matches one of the ';'-separated masks, with '*' and
// '?' wildcards and ASCII letters compared without case.
bool MatchesMasks(std::string_view fileName, std::string_view masks);
// The regular files below `folder` (recursively) whose names match, sorted by their paths,
// so the order is the same on every machine. Raises EBRXFileError when the folder cannot be
// listed.
std::vector<std::filesystem::path> ScanFolder(const std::filesystem::path& folder,
                                              std::string_view masks);
