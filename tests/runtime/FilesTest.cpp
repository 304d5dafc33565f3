// Bounded non-blocking reads, atomic replacement through links, and stale temporary files.
#include "runtime/base/Files.h"
#include "runtime/base/Exceptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the name it chose over the X characters, so the pattern must be a
        // writable string. Each test gets an empty folder of its own.
        std::string pattern = (fs::temp_directory_path() / "vemo-files-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // lstat does not follow links, so a link is reported as a link and not as its target. The
    // result holds the file type along with the permissions; callers mask with 07777 to get the
    // permissions alone.
    static mode_t Mode(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_mode;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        // Directory entries come in no defined order, so they are sorted before they are compared
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

} // namespace

TEST_F(FilesTest, ReadsOnlyRegularFilesWithinTheLimitAndNeverBlocks) {
    using S = TBRXFileRead::Status;
    Write(Path("ten"), "0123456789");
    fs::create_symlink(Path("ten"), Path("link-to-ten"));
    fs::create_symlink(Path("nowhere"), Path("dangling"));
    // This device never reaches an end, and opening a FIFO without a writer normally waits. Both
    // must be turned away by their type, also when reached through a link, or the test would not
    // finish.
    fs::create_symlink("/dev/zero", Path("zero"));
    fs::create_directory(Path("folder"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_symlink(Path("fifo"), Path("link-to-fifo"));
    struct Case {
        const char* name;
        // The largest size still accepted: ten bytes pass with a limit of 10 and are too large
        // with 9.
        size_t limit;
        S status;
        const char* data;
    };
    const Case cases[] = {
        {"ten", 10, S::Ok, "0123456789"},          {"ten", 9, S::TooLarge, ""},
        {"link-to-ten", 100, S::Ok, "0123456789"}, {"missing", 100, S::Missing, ""},
        {"dangling", 100, S::Missing, ""},         {"zero", 100, S::NotRegular, ""},
        {"folder", 100, S::NotRegular, ""},        {"fifo", 100, S::NotRegular, ""},
        {"link-to-fifo", 100, S::NotRegular, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.limit));
        // Filled beforehand to show that a failed read empties the output, so that a caller cannot
        // take old content for the file's.
        std::string data = "stale";
        const TBRXFileRead read = ReadRegularFile(Path(c.name), c.limit, data);
        EXPECT_EQ(read.status, c.status) << read.description;
        EXPECT_EQ(data, c.data);
        // The description is empty exactly when the read succeeded, so it can be shown whenever
        // the status is not Ok.
        EXPECT_EQ(read.description.empty(), c.status == S::Ok) << read.description;
    }
    std::string data;
    EXPECT_EQ(ReadRegularFile(Path("ten"), 9, data).description, "larger than 9 bytes");
    EXPECT_EQ(ReadRegularFile(Path("fifo"), 9, data).description, "not a regular file but a FIFO");
}

TEST_F(FilesTest, ASaveThroughALinkReplacesItsTargetAndKeepsTheLink) {
    fs::create_directory(Path("elsewhere"));
    Write(Path("elsewhere/tasks.xml"), "old");
    ::chmod(Path("elsewhere/tasks.xml").c_str(), 0600);
    // A chain: a relative link to an absolute one.
    fs::create_symlink(Path("elsewhere/tasks.xml"), Path("absolute"));
    // A relative link counts from the folder that holds it and not from the working directory, so
    // the save has to resolve each link of the chain from its own place.
    fs::create_symlink("absolute", Path("tasks.xml"));
    WriteFileAtomically(Path("tasks.xml"), "new");
    EXPECT_TRUE(S_ISLNK(Mode(Path("tasks.xml"))));
    EXPECT_TRUE(S_ISLNK(Mode(Path("absolute"))));
    EXPECT_EQ(Read(Path("elsewhere/tasks.xml")), "new");
    // The replacement takes over the permissions of the file it replaces. With the mode of a new
    // file, a private task list could become readable to other users.
    EXPECT_EQ(Mode(Path("elsewhere/tasks.xml")) & 07777, 0600u);
    // The text of the link is unchanged, still relative, so the folder can be moved as before.
    EXPECT_EQ(fs::read_symlink(Path("tasks.xml")), "absolute");

    // A link to a file that does not exist yet creates it.
    fs::create_symlink("elsewhere/fresh.xml", Path("fresh.xml"));
    WriteFileAtomically(Path("fresh.xml"), "created");
    EXPECT_TRUE(S_ISLNK(Mode(Path("fresh.xml"))));
    EXPECT_EQ(Read(Path("elsewhere/fresh.xml")), "created");
    // No temporary file is left beside the links either.
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"absolute", "elsewhere", "fresh.xml", "tasks.xml"}));
}

TEST_F(FilesTest, ANewFileGetsTheUsualModeLessTheUmask) {
    // With 022 the new file gets 0644, and with 027 it gets 0640. A mask of 0 shows that the base
    // is 0644 and not 0666. The mask belongs to the whole process, so the old one is put back
    // after each save.
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        const mode_t old = ::umask(mask);
        const std::string path = Path("new-" + std::to_string(mask));
        WriteFileAtomically(path, "x");
        ::umask(old);
        EXPECT_EQ(Mode(path) & 07777, 0644u & ~mask);
    }
}

TEST_F(FilesTest, WhatIsNotARegularFileIsNeverReplaced) {
    fs::create_directory(Path("folder"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_symlink(Path("fifo"), Path("link-to-fifo"));
    // A link that leads to itself can never be resolved; the save must give up with an error and
    // not follow it forever.
    fs::create_symlink("link-to-self", Path("link-to-self"));
    // The last name lies in a folder that does not exist. Saving does not create folders, so this
    // is an error as well.
    for (const char* name : {"folder", "fifo", "link-to-fifo", "link-to-self", "no/such/x"}) {
        SCOPED_TRACE(name);
        try {
            WriteFileAtomically(Path(name), "data");
            ADD_FAILURE() << "replaced";
        } catch (const EBRXFileError& e) {
            // The message names the path the caller passed, even when the obstacle is the target
            // of a link.
            EXPECT_NE(std::string(e.what()).find(Path(name)), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(S_ISDIR(Mode(Path("folder"))));
    EXPECT_TRUE(S_ISFIFO(Mode(Path("fifo"))));
    EXPECT_TRUE(S_ISLNK(Mode(Path("link-to-fifo"))));
    // Besides leaving no temporary, a refused save must not create the missing "no" folder.
    EXPECT_EQ(Names(), (std::vector<std::string>{"fifo", "folder", "link-to-fifo",
                                                 "link-to-self"})); // no temporary left
}

TEST_F(FilesTest, OnlyStaleTemporariesOfTheSavesOfThatFileAreRemoved) {
    fs::create_directory(Path("profile"));
    fs::create_directory(Path("target"));
    // A save through this link puts its temporary next to the target, since renaming over a file
    // works only within one file system. The clean-up must therefore search the target's folder.
    fs::create_symlink(Path("target/tasks.xml"), Path("profile/tasks.xml"));
    // Only the second and third names fit: the file's own name, ".tmp-" and exactly six letters or
    // digits. The near misses have five or seven characters, a dot among them, no ".tmp-", or
    // another file's name.
    for (const char* name : {"tasks.xml", "tasks.xml.tmp-Ab3xY9", "tasks.xml.tmp-000000",
                             "tasks.xml.tmp-Ab3xY", "tasks.xml.tmp-Ab3xY9a", "tasks.xml.tmp-Ab3x.9",
                             "tasks.xml.bad", "other.xml.tmp-Ab3xY9", "tasks.xml.Ab3xY9"})
        Write(Path(std::string("target/") + name), "x");
    // "folder" and "linked" have six letters, so these two names fit the pattern. They are kept
    // because they are a directory and a link, and a save's temporary is a regular file.
    fs::create_directory(Path("target/tasks.xml.tmp-folder"));
    fs::create_symlink(Path("target/tasks.xml"), Path("target/tasks.xml.tmp-linked"));
    Write(Path("profile/tasks.xml.tmp-Ab3xY9"), "next to the link, not a save's");

    EXPECT_EQ(RemoveStaleTemporaryFiles(Path("profile/tasks.xml")), 2u);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(Path("target")))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{
                        "other.xml.tmp-Ab3xY9", "tasks.xml", "tasks.xml.Ab3xY9", "tasks.xml.bad",
                        "tasks.xml.tmp-Ab3x.9", "tasks.xml.tmp-Ab3xY", "tasks.xml.tmp-Ab3xY9a",
                        "tasks.xml.tmp-folder", "tasks.xml.tmp-linked"}));
    // The name fits, but it lies in the link's folder, where saves to this target put nothing, so
    // it must belong to someone else.
    EXPECT_TRUE(fs::exists(Path("profile/tasks.xml.tmp-Ab3xY9")));
}
