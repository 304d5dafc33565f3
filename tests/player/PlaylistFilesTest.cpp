// M3U reading and wildcard masks.
#include "player/PlaylistFiles.h"

#include "runtime/base/Exceptions.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Runs a table of M3U texts through ParseM3U with /music as the base folder and compares the
// entries and problems that come back. The paths, seconds and titles of a row are parallel lists,
// one element per expected track, so a new row must give all three the same length. Problems are
// compared as one list, so their order and line numbers count as well. The remaining tests check
// that ReadM3U raises for a missing file and how MatchesMasks treats wildcards, case and
// separators.
struct TM3UCase {
    const char* name;
    const char* text;
    std::vector<std::string> paths; // relative to /music
    std::vector<double> seconds;
    std::vector<std::string> titles;
    std::vector<std::string> problems;
};

TEST(M3U, ReadsTracksLengthsTitlesAndReportsBadLines) {
    const TM3UCase cases[] = {
        {"plain", "a.mp3\nsub/b.flac\n", {"a.mp3", "sub/b.flac"}, {0, 0}, {"", ""}, {}},
        {"extended",
         "#EXTM3U\n#EXTINF:200,Artist - Song\na.mp3\n#EXTINF:-1,Radio\nhttp://radio.example/s\n",
         {"a.mp3", "http://radio.example/s"},
         {200, 0},
         {"Artist - Song", "Radio"},
         {}},
        {"attributes and fractions",
         "#EXTINF:12.5 tvg-id=\"x\",T\r\nc.ogg\r\n",
         {"c.ogg"},
         {12.5},
         {"T"},
         {}},
        {"relative, absolute and backslashes",
         "..\\up.mp3\n/abs/x.mp3\n./d/../e.mp3\n",
         {"../up.mp3", "/abs/x.mp3", "e.mp3"},
         {0, 0, 0},
         {"", "", ""},
         {}},
        {"bad length keeps the track",
         "#EXTINF:abc,Title\na.mp3\n",
         {"a.mp3"},
         {0},
         {"Title"},
         {"line 1: #EXTINF without a length in seconds"}},
        {"dangling extinf",
         "#EXTINF:10,One\n#EXTINF:20,Two\nb.mp3\n#EXTINF:5,Last\n",
         {"b.mp3"},
         {20},
         {"Two"},
         {"line 1: #EXTINF is not followed by a track",
          "line 4: #EXTINF is not followed by a track"}},
        {"bom, blanks, comments, old mac endings",
         "\xEF\xBB\xBF  # note\r\r  a.mp3  \rb.mp3",
         {"a.mp3", "b.mp3"},
         {0, 0},
         {"", ""},
         {}},
        {"invalid utf-8 is replaced", "caf\xE9.mp3\n", {"caf\xEF\xBF\xBD.mp3"}, {0}, {""}, {}},
        {"empty", "", {}, {}, {}, {}},
    };
    for (const TM3UCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TVEMOM3UResult result = ParseM3U(c.text, "/music");
        // A wrong count has to end the test here, because the loop below indexes the result by the
        // expected paths.
        ASSERT_EQ(result.entries.size(), c.paths.size());
        for (size_t i = 0; i < c.paths.size(); ++i) {
            // URLs and absolute paths are expected unchanged; the rest are joined to /music and
            // normalized, so "../up.mp3" becomes "/up.mp3" and "sub/b.flac" becomes
            // "/music/sub/b.flac".
            const std::string expected =
                c.paths[i].find("://") != std::string::npos || c.paths[i][0] == '/'
                    ? c.paths[i]
                    : (fs::path("/music") / c.paths[i]).lexically_normal().string();
            EXPECT_EQ(result.entries[i].path, expected);
            // Exact comparison works because lengths such as 12.5 have an exact binary form.
            EXPECT_EQ(result.entries[i].seconds, c.seconds[i]);
            EXPECT_EQ(result.entries[i].title, c.titles[i]);
        }
        EXPECT_EQ(result.problems, c.problems);
    }
}

TEST(M3U, AMissingFileRaises) {
    EXPECT_THROW(ReadM3U("/nonexistent/list.m3u"), EBRXFileError);
}

TEST(Masks, MatchWildcardsWithoutCase) {
    // The blank before "*.ogg" must not count as part of the mask, or "a.b.ogg" would not match.
    const char* audio = "*.mp3;*.flac; *.ogg";
    EXPECT_TRUE(MatchesMasks("Song.MP3", audio));
    EXPECT_TRUE(MatchesMasks("a.b.ogg", audio));
    EXPECT_FALSE(MatchesMasks("song.mp3.txt", audio));
    EXPECT_FALSE(MatchesMasks("mp3", audio));
    EXPECT_TRUE(MatchesMasks("track01.wav", "track??.wav"));
    // Each "?" needs one character, and "track1" has only one where the mask asks for two.
    EXPECT_FALSE(MatchesMasks("track1.wav", "track??.wav"));
    EXPECT_TRUE(MatchesMasks("x", "*"));
    EXPECT_FALSE(MatchesMasks("x", ";;"));
}

} // namespace
