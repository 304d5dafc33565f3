// The headless player's session: host, clock, plug-ins, profile and the event log.
#include "HeadlessSession.h"

#include "HeadlessDialogs.h"
#include "HostCore.h"
#include "HostNotices.h"
#include "PluginLoader.h"
#include "ProfileLock.h"
#include "ScriptLanguage.h"

#include "runtime/base/DateUtils.h"
#include "runtime/base/Exceptions.h"
#include "runtime/base/Notices.h"
#include "runtime/base/Random.h"
#include "runtime/base/VirtualClock.h"
#include "runtime/base/Xml.h"

#include <ostream>
#include <random>

namespace fs = std::filesystem;

namespace {

// The moment a script starts at unless it sets the clock: a Monday morning.
constexpr TBRXDateParts kDefaultStart{2025, 1, 6, 9, 0, 0, 0};
// Every run draws the same random numbers, so new tasks get the same ids each time.
constexpr uint64_t kRandomSeed = 20250106;

std::string FormatMoment(TDateTime local) {
    return TBRXDateUtils::FormatIso(local);
}

// An existing folder is no error for create_directories, so success is judged by the error code
// and by whether a folder is there at the end.
fs::path MadeFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder))
        throw EBRXFileError("cannot make the profile folder " + folder.string());
    return fs::absolute(folder).lexically_normal();
}

} // namespace

// A fresh folder under the system's temporary folder, removed with everything in it.
class THeadlessSession::TTemporaryFolder {
public:
    TTemporaryFolder() {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            fs::path candidate =
                fs::temp_directory_path() / ("vemo-player-" + std::to_string(random()));
            std::error_code error;
            // create_directory answers false without an error when the name is already taken, so a
            // folder that existed before is not adopted, and later not deleted; another random
            // name is tried instead, up to 100 times.
            if (fs::create_directory(candidate, error)) {
                path_ = candidate;
                return;
            }
        }
        throw EBRXFileError("cannot make a temporary profile folder");
    }
    ~TTemporaryFolder() {
        // The error code keeps remove_all from throwing out of the destructor; a file that cannot
        // be deleted simply stays.
        std::error_code error;
        fs::remove_all(path_, error);
    }
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// The order matters: the clock and the random seed are set before the host is built, the lock is
// taken before the host touches the profile, and the log sink and observers are in place before
// the loader exists, so that what the plug-ins do is logged.
THeadlessSession::THeadlessSession(const TVEMOHeadlessOptions& options, fs::path scriptFolder,
                                   std::ostream& log, std::ostream& errors)
    : options_(options), scriptFolder_(std::move(scriptFolder)), log_(log), errors_(errors),
      clock_(InstallVirtualClock()) {
    BRXSeedRandom(kRandomSeed);
    SetDefaultStart();
    if (!options.profile)
        temporary_ = std::make_unique<TTemporaryFolder>();
    profile_ = MadeFolder(options.profile ? *options.profile : temporary_->Path());
    // A folder given as "/data/profile/" keeps an empty last element after normalizing; its parent
    // path is "/data/profile", the form without a final separator that the rest of the session
    // relies on.
    if (!profile_.has_filename())
        profile_ = profile_.parent_path();
    lock_ = TVEMOProfileLock::Acquire(profile_);
    core_ = std::make_unique<TVEMOHostCore>(
        TVEMOHostCore::TOptions{profile_, options.languageFolder, options.language});
    core_->Library().SetBaseFolder(scriptFolder_);
    core_->Log().SetSink([this](const std::string& line) { Write(line); });
    clock_.SetWakeUpObserver([this](const TBRXVirtualClock::WakeUpRecord& record) {
        Write(std::string(record.armed ? "wake-up armed " : "wake-up cancelled ") +
              FormatMoment(TBRXDateUtils::UnixMsToLocalDateTime(record.utcMs)));
    });
    BRXSetFileWriteObserver([this](const std::string& fileName) {
        // Only files inside the profile count. With the profile "/p", "/p/a/b.xml" gives "a/b.xml"
        // and is kept, while "/q/x" gives "../q/x" and is skipped. The path is empty when no
        // relative form exists, and "." is the profile itself.
        const fs::path relative =
            fs::path(fileName).lexically_normal().lexically_relative(profile_);
        if (!relative.empty() && *relative.begin() != ".." && relative != ".")
            written_.insert(relative.generic_string());
    });
    BRXSetNoticeSink([this](const TBRXNotice& notice) { OnNotice(notice); });
    loader_ = std::make_unique<TVEMOPluginLoader>(*core_, errors_);
    if (THeadlessDialogs::Available())
        dialogs_ = std::make_unique<THeadlessDialogs>(*this);
}

// The loader goes first, while the dialogs, sinks and observers are still there for it. The
// callbacks capture this session and are held outside it or by the core, which is destroyed after
// members they use, such as written_; so they are removed before any member goes.
THeadlessSession::~THeadlessSession() {
    loader_.reset();
    dialogs_.reset();
    BRXSetNoticeSink(nullptr);
    BRXSetFileWriteObserver(nullptr);
    clock_.SetWakeUpObserver(nullptr);
    core_->Log().SetSink(nullptr);
}

void THeadlessSession::Write(const std::string& line) {
    log_ << FormatMoment(Now()) << ' ' << line << '\n';
}

// Acts before the first load are left out of the log; those after an unload are still written,
// since loadedOnce_ stays set.
void THeadlessSession::WriteUser(const TScriptArgs& args) {
    if (loadedOnce_)
        Write("user " + args.Text());
}

void THeadlessSession::Warn(const std::string& why) {
    errors_ << script_ << ':' << line_ << ": warning: " << why << '\n';
}

void THeadlessSession::SetLine(const std::string& script, int line) {
    script_ = script;
    line_ = line;
}

void THeadlessSession::OnNotice(const TBRXNotice& notice) {
    Write("notice " + notice.key + ": " + Relative(NoticeText(core_->Localization(), notice)));
}

void THeadlessSession::Load() {
    if (dialogs_ && dialogs_->InModal())
        throw EScriptError("the plug-ins cannot load while a modal dialog is open");
    std::error_code error;
    if (!fs::is_directory(options_.pluginFolder, error)) {
        const std::string folder = options_.pluginFolder.string();
        BRXNotify({VEMOHostNoticeKeys::PluginFolderMissing,
                   {folder},
                   "the plug-in folder " + folder + " does not exist; no plug-in is loaded"});
    } else {
        loader_->LoadFolder(options_.pluginFolder);
    }
    // Both flags are set even when the folder is missing, so the notice about it is not repeated
    // before every command. If LoadFolder throws, neither is set.
    loaded_ = loadedOnce_ = true;
    AfterStep();
}

void THeadlessSession::Unload() {
    if (dialogs_ && dialogs_->InModal())
        throw EScriptError("the plug-ins cannot unload while a modal dialog is open");
    loader_->UnloadAll();
    loaded_ = false;
    AfterStep();
}

// Posted tasks run first, so that the files they write are logged with this step and not the next
// one.
void THeadlessSession::AfterStep() {
    core_->Synchronizer().RunPending();
    if (dialogs_)
        dialogs_->AfterStep();
    // The set is taken over before the loop, so a file written while the lines go out waits for
    // the next step. The set yields each name once, in sorted order. A moved-from set has
    // unspecified contents, hence the clear.
    const std::set<std::string> written = std::move(written_);
    written_.clear();
    for (const std::string& name : written)
        Write("profile wrote " + name);
}

void THeadlessSession::AdvanceToTick(int64_t target) {
    // One step per moment at which timers fall due, so that what they do (a file written,
    // a task posted) is seen at its own time.
    const auto next = [this, target] {
        return options_.leap ? clock_.Leap(target) : clock_.NextDueTick();
    };
    // A negative tick means that no timer is waiting. From tick 1000 to target 5000 with timers
    // due at 2000 and 4500, the clock moves by 1000, then 2500, each followed by AfterStep, and
    // the last 500 are made up below. Asking again each time takes in timers that a step has
    // started or stopped.
    for (int64_t due; (due = next()) >= 0 && due <= target;) {
        clock_.AdvanceBy(due - clock_.TickCountMs());
        AfterStep();
    }
    clock_.AdvanceBy(target - clock_.TickCountMs());
}

fs::path THeadlessSession::ProfileFile(const TScriptWord& name) const {
    const fs::path path(name.text);
    // A name with a folder part differs from its own filename(), so "a/b" is refused. The
    // backslash is checked apart because only some platforms treat it as a separator.
    if (name.text.empty() || path.filename() != path || path.is_absolute() || name.text == "." ||
        name.text == ".." || name.text.find('\\') != std::string::npos)
        throw EScriptError("not a plain file name of the profile: \"" + name.text + "\"");
    return profile_ / path;
}

std::string THeadlessSession::Relative(std::string text) const {
    const auto replace = [&text](const std::string& from, const std::string& to) {
        // The search goes on behind the inserted text, so a replacement is not searched again. An
        // empty pattern would match everywhere without end and is skipped.
        for (size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos;
             at += to.size())
            text.replace(at, from.size(), to);
    };
    // The profile is replaced first because it may lie inside the script's folder. With the folder
    // "/s/" and the profile "/s/p/", "/s/p/x.xml" becomes "<profile>/x.xml"; the other order would
    // cut it to "p/x.xml" and the profile would no longer be found.
    replace(core_->ProfilePath(), "<profile>/");
    replace((scriptFolder_.lexically_normal() / "").string(), "");
    return text;
}

void THeadlessSession::SetDefaultStart() {
    clock_.SetLocalTime(TBRXDateUtils::EncodeDateTime(kDefaultStart));
}
