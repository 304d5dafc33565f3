// The player's profile: the default playlists at the first start, playlists kept across
// starts with their identifiers, lengths and titles, and an index that does not read.
#include "WindowFixture.h"

#include "player/ProfileLock.h"
#include "player/window/PlayerProfile.h"

#include "runtime/base/Exceptions.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the profile without a window. Each Open() stands for one start of the player: it ends the
// previous profile and host and builds new ones on the same folder, so whatever a test finds
// afterwards has come from disk. Pointers to playlists taken before an Open() are dead after it.
class PlayerProfileTest : public TWindowFixture {
protected:
    // A fresh host on the profile, as at a start of the player.
    TVEMOPlayerProfile& Open() {
        // The profile works on the host and goes before it. It also holds the lock on the folder,
        // which has to be free before the next profile is constructed.
        profile.reset();
        core.reset();
        core = std::make_unique<TVEMOHostCore>(
            TVEMOHostCore::TOptions{profile_, VEMO_TEST_LANG_DIR, "en"});
        profile = std::make_unique<TVEMOPlayerProfile>(*core, errors_);
        // Construction takes the lock and Load() reads the playlists; until then the new host has
        // none from the profile.
        profile->Load();
        return *profile;
    }
    void TearDown() override {
        // Same order as in Open(), and both before the base fixture takes down what they stand on.
        profile.reset();
        core.reset();
        TWindowFixture::TearDown();
    }
    // Makes an empty folder beside the profile, not inside it, so its files are foreign to the
    // profile. For a profile folder "p", the name "music" gives "p-music". Leftovers of an earlier
    // run are removed first.
    fs::path Scratch(const std::string& name) {
        const fs::path path = profile_.parent_path() / (profile_.filename().string() + "-" + name);
        fs::remove_all(path);
        fs::create_directories(path);
        scratch_.push_back(path);
        return path;
    }
    ~PlayerProfileTest() override {
        for (const fs::path& path : scratch_)
            fs::remove_all(path);
    }
    // The names in the order the profile keeps them, which the tests compare as well.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const TVEMOPlayerProfile::TKept& kept : profile->Kept())
            names.push_back(kept.playlist->Name());
        return names;
    }

    // Declared before the profile, so that even without TearDown the members are destroyed profile
    // first.
    std::unique_ptr<TVEMOHostCore> core;
    std::unique_ptr<TVEMOPlayerProfile> profile;
    std::vector<fs::path> scratch_;
};

TEST_F(PlayerProfileTest, FirstStartLaysDownTheSamplePlaylists) {
    Open();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Morning", "Evening"}));
    TVEMOPlaylist* morning = core->Playlists().FindByName("Morning");
    // The sample's identifier is a fixed one, not made up at each first start.
    EXPECT_EQ(morning->Id(), "{5D0E2A61-7C3B-4B8E-9F21-0A6C3D4E5F01}");
    EXPECT_EQ(morning->GetItemCount(), 6);
    EXPECT_EQ(morning->Item(0)->Title(), "First Light");
    EXPECT_DOUBLE_EQ(morning->Item(0)->Seconds(), 214);
    EXPECT_EQ(core->Playlists().Active(), morning);
    EXPECT_FLOAT_EQ(profile->Settings().volume, 0.8f);
    // No Save() has been called: the first Load() itself writes the sample files.
    EXPECT_TRUE(fs::exists(profile_ / "playlists" / "Evening.m3u"));
    // The scheduler starts in its simple view.
    EXPECT_TRUE(fs::exists(profile_ / "vemo_scheduler.xml"));
    // The tracks need not exist: the host knows them by their lengths, so plug-ins can play
    // them by file name.
    EXPECT_FALSE(fs::exists(morning->Item(0)->FileName()));
    EXPECT_EQ(
        core->Player().PlayMediaFile(morning->Item(0)->FileName(), -1, VEMO_PLAYFILE_FLAG_SEPARATE),
        VEMO_S_OK);
    ASSERT_TRUE(core->Player().Current());
    EXPECT_DOUBLE_EQ(core->Player().Current()->Seconds(), 214);
    EXPECT_EQ(core->Player().Current()->Title(), "First Light");
    EXPECT_TRUE(errors_.str().empty()) << errors_.str();
}

TEST_F(PlayerProfileTest, OpenedPlaylistsAreKeptAcrossStarts) {
    const fs::path music = Scratch("music");
    // Three kinds of entry: a relative name, which is resolved against the folder of the playlist,
    // an absolute path, which stays as it is, and a name without #EXTINF, whose length is 0.
    std::ofstream(music / "Mix.m3u") << "#EXTM3U\n#EXTINF:61.5,Long Intro\nintro.mp3\n"
                                        "#EXTINF:200,Outside\n/elsewhere/outside.flac\n"
                                        "no-length.ogg\n";
    fs::create_directories(music / "Album" / "CD2");
    // A folder opens as a playlist of the tracks below it, subfolders included; notes.txt is left
    // out, hence the two items expected.
    for (const char* file : {"Album/b.mp3", "Album/CD2/a.flac", "Album/notes.txt"})
        std::ofstream(music / file) << "x";

    Open();
    TVEMOPlaylist* mix = profile->Open(music / "Mix.m3u");
    TVEMOPlaylist* album = profile->Open(music / "Album");
    // The source is compared after its path is resolved: "Album/../Mix.m3u" and, in the next
    // check, "Album/" with its trailing separator lead back to the playlists already open.
    EXPECT_EQ(profile->Open(music / "Album" / ".." / "Mix.m3u"), mix) << "a source is kept once";
    EXPECT_EQ(profile->Open(music / "Album" / ""), album);
    // A single track is no playlist source, and a missing file is an error too. Neither failure
    // may leave an entry behind, as the list of names shows next.
    EXPECT_THROW(profile->Open(music / "Album" / "b.mp3"), EBRXFileError);
    EXPECT_THROW(profile->Open(music / "missing.m3u"), EBRXFileError);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Morning", "Evening", "Mix", "Album"}));
    EXPECT_EQ(album->GetItemCount(), 2);
    // Copied as strings, because the playlists themselves end with the next Open().
    const std::string mixId = mix->Id(), albumId = album->Id();
    core->Playlists().FindByName("Morning")->Remove(0);
    mix->SetPlayingIndex(1);
    core->Playlists().SetActive(mix);
    profile->Settings().tab = 2;
    // The removed track, the playing index, the active playlist and the tab were changed directly
    // on the objects; Save() puts them on disk before the restart.
    ASSERT_TRUE(profile->Save());

    Open();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Morning", "Evening", "Mix", "Album"}));
    // The old pointers belonged to the previous host, so both playlists are looked up again.
    mix = core->Playlists().FindByName("Mix");
    album = core->Playlists().FindByName("Album");
    EXPECT_EQ(mix->Id(), mixId);
    EXPECT_EQ(album->Id(), albumId);
    EXPECT_EQ(core->Playlists().Active(), mix);
    EXPECT_EQ(mix->PlayingIndex(), 1);
    EXPECT_EQ(profile->Settings().tab, 2);
    // With "First Light" removed before the save, the second track has moved up to index 0.
    EXPECT_EQ(core->Playlists().FindByName("Morning")->Item(0)->Title(), "Coffee on the Balcony");
    ASSERT_EQ(mix->GetItemCount(), 3);
    // The kept copy lies in the profile's playlist folder, yet the track still points into the
    // music folder: the relative name must have been resolved before the copy was written.
    EXPECT_EQ(mix->Item(0)->FileName(), music / "intro.mp3");
    EXPECT_EQ(mix->Item(0)->Title(), "Long Intro");
    EXPECT_DOUBLE_EQ(mix->Item(0)->Seconds(), 61.5);
    EXPECT_EQ(mix->Item(1)->FileName(), fs::path("/elsewhere/outside.flac"));
    EXPECT_DOUBLE_EQ(mix->Item(2)->Seconds(), 0);
    // The track in the subfolder comes before Album/b.mp3, in the same order after the restart.
    EXPECT_EQ(album->Item(0)->FileName(), music / "Album" / "CD2" / "a.flac");
    // The profile keeps where a playlist came from, so opening the source again after a restart
    // finds the existing one and makes no "Mix (2)".
    EXPECT_EQ(profile->Open(music / "Mix.m3u"), mix) << "the source is remembered";
}

// A name already taken gets a number, and the file in the profile gets the same one, so that the
// second "Mix" does not overwrite the first one's file.
TEST_F(PlayerProfileTest, SameNamesGetTheirOwnPlaylistsAndFiles) {
    const fs::path one = Scratch("one"), two = Scratch("two");
    for (const fs::path& folder : {one, two})
        std::ofstream(folder / "Mix.m3u") << "#EXTINF:10,T\nt.mp3\n";
    Open();
    profile->Open(one / "Mix.m3u");
    profile->Open(two / "Mix.m3u");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Morning", "Evening", "Mix", "Mix (2)"}));
    EXPECT_EQ(profile->Kept()[3].file, "Mix (2).m3u");
    // Again without a Save() in the test: opening a playlist has to be enough for it to survive
    // the restart.
    Open();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Morning", "Evening", "Mix", "Mix (2)"}));
    // Each kept file holds its own source's tracks; the second resolves t.mp3 against folder two.
    EXPECT_EQ(core->Playlists().FindByName("Mix (2)")->Item(0)->FileName(), two / "t.mp3");
}

TEST_F(PlayerProfileTest, AnIndexThatDoesNotReadIsKeptAndThePlaylistFolderRead) {
    Open();
    Open(); // a second start: the index exists now
    WriteProfileFile("vemo-player.json", "{ \"playlists\": [ broken");
    Open();
    // Without an index the order is no longer Morning, Evening: the playlists come in the order of
    // their file names.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Evening", "Morning"}));
    EXPECT_EQ(core->Playlists().FindByName("Morning")->GetItemCount(), 6);
    std::ifstream bad(profile_ / "vemo-player.json.bad");
    // The extra parentheses keep this from being parsed as a function declaration; the empty
    // braces are the end-of-stream iterator.
    std::string kept((std::istreambuf_iterator<char>(bad)), {});
    EXPECT_EQ(kept, "{ \"playlists\": [ broken");
    EXPECT_NE(errors_.str().find("does not read"), std::string::npos);
}

TEST_F(PlayerProfileTest, IndexEntriesThatAreNoPlainFileOfThePlaylistFolderAreLeftOut) {
    // The first three names lead out of the folder or are the folder itself, "sub" is a directory,
    // and "gone.m3u" is a proper name with no file behind it. The last entry is good, and the
    // volume follows the bad ones to show that the rest of the index is still used.
    const std::string index = R"({"playlists": [{"name": "Up", "file": "../secret.m3u"},
                                       {"name": "Parent", "file": ".."},
                                       {"name": "Self", "file": "."},
                                       {"name": "Folder", "file": "sub"},
                                       {"name": "Gone", "file": "gone.m3u"},
                                       {"name": "Here", "file": "here.m3u"}],
                        "volume": 0.25})";
    WriteProfileFile("vemo-player.json", index);
    // The folder has to exist, so that the entry is refused for being a folder and not for being
    // missing.
    fs::create_directories(profile_ / "playlists" / "sub");
    std::ofstream(profile_ / "playlists" / "here.m3u") << "#EXTINF:5,Here\nhere.mp3\n";
    Open();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Here"}));
    for (const char* name : {"Up", "Parent", "Self", "Folder"})
        EXPECT_NE(errors_.str().find('"' + std::string(name) + "\" without a plain file name"),
                  std::string::npos)
            << name;
    // A plain name whose file is absent gets a different message from the four above.
    EXPECT_NE(errors_.str().find("\"Gone\" is left out"), std::string::npos);
    // The index as it was is kept aside, and the one written now keeps what did read.
    std::ifstream bad(profile_ / "vemo-player.json.bad");
    // The copy has to match byte for byte, so the entries left out can still be recovered by hand.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(bad)), {}), index);
    EXPECT_TRUE(profile->Save());
    Open();
    // The second start reads the index just written, which no longer has the refused entries but
    // still has the volume.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Here"}));
    EXPECT_FLOAT_EQ(profile->Settings().volume, 0.25f);
}

TEST_F(PlayerProfileTest, APlaylistThatCannotBeSavedStopsNeitherTheOthersNorTheIndex) {
    const fs::path music = Scratch("music");
    std::ofstream(music / "Mix.m3u") << "#EXTINF:10,T\nt.mp3\n";
    Open();
    profile->Open(music / "Mix.m3u");
    // Morning's file becomes a folder: its save fails from now on.
    fs::remove(profile_ / "playlists" / "Morning.m3u");
    // The inner folder keeps Morning.m3u from being an empty directory that could simply be
    // removed to make room for the file.
    fs::create_directories(profile_ / "playlists" / "Morning.m3u" / "in-the-way");
    // Evening and Mix come after Morning, so their changes reach the disk if saving goes on past
    // the failure.
    core->Playlists().FindByName("Evening")->Remove(0);
    profile->Settings().volume = 0.5f;
    // The result tells of the one failure even though the other playlists and the index were
    // written.
    EXPECT_FALSE(profile->Save());
    Open();
    // Morning is absent because its file is now a folder, which does not load.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Evening", "Mix"}));
    EXPECT_FLOAT_EQ(profile->Settings().volume, 0.5f);
    EXPECT_EQ(core->Playlists().FindByName("Evening")->GetItemCount(), 4);
}

TEST_F(PlayerProfileTest, ASecondCopyOnTheProfileDoesNotStartUntilTheFirstEnds) {
    Open();
    // A second host on the same folder is allowed; the lock belongs to the profile object, whose
    // constructor throws.
    TVEMOHostCore second(TVEMOHostCore::TOptions{profile_, VEMO_TEST_LANG_DIR, "en"});
    EXPECT_THROW(TVEMOPlayerProfile(second, errors_), EVEMOProfileInUse);
    // Ending the first profile releases the lock, although its host lives on.
    profile.reset();
    EXPECT_NO_THROW(TVEMOPlayerProfile(second, errors_));
}

// Files of the profile that are not what they claim: each is read without blocking, never
// past its limit, and either read as a playlist or left out with the reason, while the rest of
// the profile loads.
TEST_F(PlayerProfileTest, HostileIndexAndPlaylistFilesNeitherHangNorExhaustTheStart) {
    const fs::path outside = Scratch("outside");
    std::ofstream(outside / "elsewhere.m3u") << "#EXTINF:7,Outside\nout.mp3\n";
    // One byte past the limit for a line.
    const std::string longLine(kMaxPlaylistLineBytes + 1, 'x');
    struct TCase {
        const char* what;
        // Puts the file under test at the given path, which is that of "Here" in the index.
        std::function<void(const fs::path& file)> make;
        std::vector<std::string> names; // the playlists that load
        const char* error;              // in the error stream; empty: none
        std::string title = {};         // of the first track of "Here", when it loads
    };
    const std::vector<TCase> cases = {
        {"a FIFO",
         [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
         {"Good"},
         "not a regular file"},
        {"a link to a device",
         [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         {"Good"},
         "not a regular file"},
        {"a link to a file outside the profile",
         [&](const fs::path& f) { fs::create_symlink(outside / "elsewhere.m3u", f); },
         {"Here", "Good"},
         ""},
        {"invalid UTF-8",
         [](const fs::path& f) { std::ofstream(f) << "#EXTINF:3,Bad \xff\xfe\nx.mp3\n"; },
         {"Here", "Good"},
         ""},
        {"over 64 MB",
         [](const fs::path& f) {
             std::ofstream(f) << "#EXTM3U\n";
             // Growing the file by its size alone gives one byte over the limit without writing 64
             // MB of data.
             fs::resize_file(f, kMaxPlaylistBytes + 1);
         },
         {"Good"},
         "larger than"},
        {"a line over 64 KB",
         [&](const fs::path& f) { std::ofstream(f) << longLine << '\n'; },
         {"Good"},
         "is longer than 64 KB"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty profile. The previous profile and host end before their
        // folder is removed from under them.
        profile.reset();
        core.reset();
        fs::remove_all(profile_);
        fs::create_directories(profile_ / "playlists");
        WriteProfileFile("vemo-player.json",
                         R"({"playlists": [{"name": "Here", "file": "here.m3u"},
                                           {"name": "Good", "file": "good.m3u"}]})");
        // "Good" comes after "Here" in the index, so its loading shows that a bad entry does not
        // stop the ones behind it.
        std::ofstream(profile_ / "playlists" / "good.m3u") << "#EXTINF:5,Good\ngood.mp3\n";
        c.make(profile_ / "playlists" / "here.m3u");
        // The stream is shared by the cases; a message left from the previous one would satisfy
        // the search or spoil the check for silence.
        errors_.str({});
        Open();
        EXPECT_EQ(Names(), c.names);
        if (*c.error) {
            EXPECT_NE(errors_.str().find(c.error), std::string::npos) << errors_.str();
        } else {
            EXPECT_EQ(errors_.str(), "");
        }
        if (!c.title.empty()) {
            EXPECT_EQ(core->Playlists().FindByName("Here")->Item(0)->Title(), c.title);
        }
    }
}

TEST_F(PlayerProfileTest, AHugePlaylistNameLoadsAndAHostileIndexIsReadTheSameWay) {
    // A name of 1048576 characters, far beyond what a file name may have. The playlist still
    // saves, since its file keeps the short name huge.m3u from the index.
    const std::string huge(1 << 20, 'n');
    WriteProfileFile("vemo-player.json",
                     R"({"playlists": [{"name": ")" + huge + R"(", "file": "huge.m3u"}]})");
    fs::create_directories(profile_ / "playlists");
    std::ofstream(profile_ / "playlists" / "huge.m3u") << "#EXTINF:5,T\nt.mp3\n";
    Open();
    EXPECT_EQ(Names(), (std::vector<std::string>{huge}));
    EXPECT_TRUE(profile->Save());

    // An index that is a FIFO is not waited for: the playlist folder is read instead.
    profile.reset();
    core.reset();
    fs::remove(profile_ / "vemo-player.json");
    // Opening a FIFO for reading normally blocks until a writer comes, and here none does, so the
    // check for a regular file has to come without such a wait.
    ASSERT_EQ(mkfifo((profile_ / "vemo-player.json").c_str(), 0644), 0);
    Open();
    EXPECT_NE(errors_.str().find("not a regular file"), std::string::npos) << errors_.str();
}

TEST_F(PlayerProfileTest, StaleTemporariesOfTheIndexAndPlaylistsGoAtTheStart) {
    Open();
    // The files have to be planted between two runs, since the clean-up belongs to the start.
    profile.reset();
    core.reset();
    const fs::path playlists = profile_ / "playlists";
    // The first three have the form of an interrupted save, a file's name followed by ".tmp-" and
    // six characters, and go even where no such playlist exists ("New one"). The last two do not
    // fit it and must stay.
    for (const fs::path& file :
         {profile_ / "vemo-player.json.tmp-a1B2c3", playlists / "Morning.m3u.tmp-Zz9x8Y",
          playlists / "New one.m3u.tmp-q1w2e3", playlists / "notes.txt", profile_ / "keep.tmp-1"})
        std::ofstream(file) << "left by a killed save";
    Open();
    std::vector<std::string> left;
    for (const fs::path& folder : {profile_, playlists})
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                left.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order. Sorting by bytes puts the capitals first, hence
    // Evening before keep.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Evening.m3u", "Morning.m3u", "keep.tmp-1",
                                              "notes.txt", "vemo-player.json", "vemo-player.lock",
                                              "vemo_scheduler.xml"}));
}

} // namespace
