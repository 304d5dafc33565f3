// The headless player's commands and their table.
#include "HeadlessCommands.h"

#include "HeadlessDialogs.h"
#include "HeadlessSession.h"
#include "HostCore.h"
#include "PlaylistFiles.h"
#include "ScriptLanguage.h"

#include "runtime/base/DateUtils.h"
#include "runtime/base/Exceptions.h"
#include "runtime/base/Files.h"
#include "runtime/base/VirtualClock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>

namespace fs = std::filesystem;

namespace {

using TArgs = TScriptArgs;

// The most of a profile file that "profile show" reads: a task file's largest.
constexpr size_t kMaxShownBytes = size_t{256} << 20;

// The cast to unsigned makes a negative result print as its two's complement bits, always padded
// to eight digits: E_FAIL gives "0x80004005" and S_OK gives "0x00000000". The ten characters and
// the terminating null fit the buffer of 16.
std::string Hex8(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

// Lets a success code pass without a word and turns a failure into a script error. `what` is the
// subject of the message, as in "playing the file failed with 0x80004005".
void Check(HRESULT result, const std::string& what) {
    if (VEMOFailed(result))
        throw EScriptError(what + " failed with " + Hex8(result));
}

// Never returns null: an unknown name ends the line with a script error, so callers use the result
// without a check of their own.
TVEMOPlaylist* PlaylistNamed(THeadlessSession& session, const TScriptWord& word) {
    TVEMOPlaylist* playlist = session.Core().Playlists().FindByName(word.text);
    if (!playlist)
        throw EScriptError("no playlist named \"" + word.text + "\"");
    return playlist;
}

// The playlist named at `at` and its track numbered at `at + 1`, counting from 1.
TVEMOPlaylistItem* TrackOf(THeadlessSession& session, const TArgs& args, size_t at) {
    // Both words must exist, so callers check the argument count before they call. The playlist is
    // looked up first, and an unknown name is reported before the number is read.
    TVEMOPlaylist* playlist = PlaylistNamed(session, args[at]);
    int64_t number = 0;
    // The number is compared as 64 bits before it is narrowed, so a huge one cannot wrap into
    // range. In a playlist of 3 tracks "3" becomes index 2, while "0", "4" and "x" are refused; an
    // empty playlist refuses every number.
    if (!ScriptValues::Integer(args[at + 1].text, number) || number < 1 ||
        number > playlist->GetItemCount())
        throw EScriptError("\"" + args[at].text + "\" has no track " + args[at + 1].text);
    return playlist->Item(static_cast<int32_t>(number - 1));
}

// --- setting the scene ----------------------------------------------------------------------

void Timezone(THeadlessSession& session, const TArgs& args) {
    args.Expect(2, 2, "timezone NAME");
    // Once the plug-ins have been loaded the zone stays fixed, even after an unload. Advance
    // relies on this, because it computes the end of the calendar in local time only once.
    if (session.LoadedOnce())
        throw EScriptError("the time zone is set before the plug-ins load");
#if defined(_WIN32)
    // Setting the variable is not enough: the C library keeps the zone it read earlier, and the
    // tzset call after it makes the new name take effect.
    _putenv_s("TZ", args[1].text.c_str());
    _tzset();
#else
    setenv("TZ", args[1].text.c_str(), 1);
    tzset();
#endif
    // The default start is set anew after the zone changes, but only while no clock line has
    // chosen a moment; a moment the script has set is kept.
    if (!session.clockSet)
        session.SetDefaultStart();
}

void Clock(THeadlessSession& session, const TArgs& args) {
    args.Expect(2, 3, "clock DATE TIME");
    session.Clock().SetLocalTime(args.Moment(1));
    // Tells a later timezone line that the start was chosen by the script and must not be replaced
    // by the default.
    session.clockSet = true;
    // While the scene is being set this command writes nothing; a change of the clock after the
    // first load shows in the log.
    if (session.LoadedOnce())
        session.Write("clock set");
}

// Whether the system lets the player wake the computer; a refusal is what a process without
// the right to (CAP_WAKE_ALARM) meets.
void WakeUp(THeadlessSession& session, const TArgs& args) {
    constexpr const char* usage = "wake-up allowed | wake-up refused [REASON]";
    args.Expect(2, 3, usage);
    // The count is part of the test, so "wake-up allowed" with a further word matches neither
    // branch and ends in the usage error. A refusal without a REASON gets a fixed text.
    if (args[1].Is("allowed") && args.Count() == 2)
        session.Clock().SetWakeUpRefusal({});
    else if (args[1].Is("refused"))
        session.Clock().SetWakeUpRefusal(args.Count() == 3 ? args[2].text
                                                           : "Operation not permitted");
    else
        TArgs::Usage(usage);
}

void File(THeadlessSession& session, const TArgs& args) {
    args.Expect(3, 4, "file PATH LENGTH [TITLE]");
    // Only the library learns the length and title here; no playlist changes and the current
    // playlist stays the same. A track line does both.
    session.Core().Library().Define(args[1].text,
                                    {args.Length(2), args.Count() > 3 ? args[3].text : ""});
}

void Playlist(THeadlessSession& session, const TArgs& args) {
    constexpr const char* usage = "playlist NAME [m3u FILE | folder DIR] [id ID]";
    args.Expect(2, 6, usage);
    // `at` moves over the optional parts in a fixed order, source first and id second. For
    // "playlist Mix m3u a.m3u id 7" it goes 2, 4, 6 and meets the count. With the id written
    // before the source it stops at 4 of 6, which gives the usage error.
    size_t at = 2;
    std::string source, path, id;
    if (at + 1 < args.Count() && (args[at].Is("m3u") || args[at].Is("folder"))) {
        source = args[at].text;
        path = args[at + 1].text;
        at += 2;
    }
    if (at + 1 < args.Count() && args[at].Is("id")) {
        id = args[at + 1].text;
        at += 2;
    }
    if (at != args.Count())
        TArgs::Usage(usage);
    TVEMOMediaLibrary& library = session.Core().Library();
    TVEMOPlaylist* playlist = nullptr;
    // The playlist is made before its source is read, and an argument that Add refuses is reported
    // as an error of this script line.
    try {
        playlist = session.Core().Playlists().Add(args[1].text, id);
    } catch (const EInvalidArgument& e) {
        throw EScriptError(e.what());
    }
    // Problems found in an M3U file are only warnings, and the entries that were read are still
    // added. Without a source the playlist gets no entries here and is left for track lines to
    // fill.
    if (source == "m3u") {
        const TVEMOM3UResult read = ReadM3U(library.Resolve(path));
        for (const std::string& problem : read.problems)
            session.Warn(path + ": " + problem);
        playlist->AddEntries(library, read.entries);
    } else if (source == "folder") {
        // A file gets the length and title the host knows of it: declared, or from a playlist.
        const auto known = session.Core().Playlists().TracksByFile();
        std::vector<TVEMOM3UEntry> entries;
        for (const fs::path& file :
             ScanFolder(library.Resolve(path), TVEMOFileFormats::kAudioMasks)) {
            // A file starts with length 0 and no title, and keeps them unless the same path string
            // is found in `known`. That map is taken once before the loop, so the files of this
            // scan do not affect each other.
            TVEMOM3UEntry entry{file.string(), 0, {}};
            if (const auto it = known.find(entry.path); it != known.end())
                entry = {file.string(), it->second->Seconds(), it->second->Title()};
            entries.push_back(std::move(entry));
        }
        playlist->AddEntries(library, entries);
    }
    // Set last, so that the track lines below add to this playlist; a line that failed earlier
    // leaves the former one current.
    session.currentPlaylist = playlist;
}

void Track(THeadlessSession& session, const TArgs& args) {
    args.Expect(3, 4, "track PATH LENGTH [TITLE]");
    if (!session.currentPlaylist)
        throw EScriptError("a track belongs to the playlist above it; there is none");
    TVEMOMediaLibrary& library = session.Core().Library();
    // The resolved path goes both to the library and into the new item, so the two speak of the
    // same file whatever form the script wrote it in.
    const fs::path path = library.Resolve(args[1].text);
    const TVEMOMediaLibrary::TInfo info{args.Length(2), args.Count() > 3 ? args[3].text : ""};
    library.Define(path, info);
    session.currentPlaylist->Add(MakeComObject<TVEMOPlaylistItem>(path, info.title, info.seconds));
}

void Activate(THeadlessSession& session, const TArgs& args) {
    args.Expect(2, 2, "activate NAME");
    // The name is looked up first, so an unknown playlist raises its error before anything is
    // switched or logged as the user's act.
    session.Core().Playlists().SetActive(PlaylistNamed(session, args[1]));
    session.WriteUser(args);
}

void Remove(THeadlessSession& session, const TArgs& args) {
    args.Expect(3, 3, "remove NAME N");
    // The track is found before the act is logged, so a wrong name or number leaves no user line.
    // The index is then asked of the playlist that holds the track.
    TVEMOPlaylistItem* track = TrackOf(session, args, 1);
    session.WriteUser(args);
    track->Playlist()->Remove(track->Playlist()->IndexOf(track));
}

void Profile(THeadlessSession& session, const TArgs& args) {
    constexpr const char* usage = "profile put FILE [as NAME] | profile show NAME";
    if (args.Count() >= 3 && args[1].Is("put")) {
        // Only two shapes pass: three words, or five with "as" in the fourth place. Four words,
        // such as an "as" without a NAME, give the usage error.
        if (args.Count() != 3 && (args.Count() != 5 || !args[3].Is("as")))
            TArgs::Usage(usage);
        const fs::path source = session.Core().Library().Resolve(args[2].text);
        // Without "as" the profile file takes the last part of the source path as its name:
        // "profile put sets/a.ini" writes a.ini. ProfileFile takes a script word, so the name is
        // wrapped as an unquoted one.
        const fs::path target = session.ProfileFile(
            args.Count() == 5 ? args[4] : TScriptWord{source.filename().string(), false});
        // With an error code the copy reports failure here instead of throwing a filesystem error,
        // so the script gets a message with the path it wrote. An existing target is replaced.
        std::error_code error;
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
        if (error)
            throw EScriptError("cannot copy " + args[2].text + ": " + error.message());
        return;
    }
    if (args.Count() == 3 && args[1].Is("show")) {
        const fs::path file = session.ProfileFile(args[2]);
        std::string text;
        const TBRXFileRead read = ReadRegularFile(file.string(), kMaxShownBytes, text);
        // A missing file is a result to log, not an error, so a script can show that nothing was
        // written. Other read failures end the line with an error.
        if (read.status == TBRXFileRead::Status::Missing) {
            session.Write("profile " + args[2].text + " missing");
            return;
        }
        if (!read.Ok())
            throw EScriptError("cannot show " + args[2].text + ": " + read.description);
        session.Write("profile " + args[2].text + ":");
        std::string_view rest(text);
        while (!rest.empty()) {
            // With no newline left, `end` is npos: substr takes all that remains and the removal
            // empties `rest`, which ends the loop. "a\r\n\r\nb\n" logs "a", an empty line and "b";
            // the final newline adds no further line.
            const size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            session.Write("| " + session.Relative(std::string(line)));
        }
        return;
    }
    TArgs::Usage(usage);
}

void Language(THeadlessSession& session, const TArgs& args) {
    args.Expect(2, 2, "language NAME");
    // Logged before the change, so whatever the switch itself writes follows the user's act in the
    // log.
    session.WriteUser(args);
    try {
        // After the first load the change goes through the core; before it, only the localization
        // object is told. The test is LoadedOnce, so the core is still used after an unload.
        if (session.LoadedOnce())
            session.Core().SetLanguage(args[1].text);
        else
            session.Core().Localization().SetLanguage(args[1].text);
    } catch (const EBRXError& e) {
        throw EScriptError(e.what());
    }
}

void Note(THeadlessSession& session, const TArgs& args) {
    // The words are joined with single spaces and without their quotes, so note "a b" c writes
    // "note a b c". The word alone writes just "note".
    std::string text = "note";
    for (size_t i = 1; i < args.Count(); ++i)
        text += ' ' + args[i].text;
    session.Write(text);
}

// --- acting ---------------------------------------------------------------------------------

void Load(THeadlessSession& session, const TArgs& args) {
    args.Expect(1, 1, "load");
    // Tests whether the plug-ins are loaded now, not whether they ever were, so this check lets a
    // script load again after an unload.
    if (session.Loaded())
        throw EScriptError("the plug-ins are loaded already");
    session.Load();
}

void Unload(THeadlessSession& session, const TArgs& args) {
    args.Expect(1, 1, "unload");
    if (!session.Loaded())
        throw EScriptError("the plug-ins are not loaded");
    session.Unload();
}

// The nearest-task report as the host holds it now (the log shows it only when the task
// changes), so a script can watch the countdown.
void Nearest(THeadlessSession& session, const TArgs& args) {
    args.Expect(1, 1, "nearest");
    const TVEMOHostCore::TNearestTask& nearest = session.Core().NearestTask();
    // Having no nearest task is a normal answer: the name is read only when it is present, and
    // otherwise "none" is written.
    session.Write(nearest.name ? "shown nearest task \"" + *nearest.name + "\" in " +
                                     std::to_string(nearest.seconds) + " s"
                               : std::string("shown nearest task none"));
}

void Play(THeadlessSession& session, const TArgs& args) {
    TVEMOPlayer& player = session.Core().Player();
    // The file form needs at least three words. "play file" alone falls through and plays a
    // playlist named "file".
    if (args.Count() >= 3 && args[1].Is("file")) {
        constexpr const char* usage = "play file PATH [at SECONDS]";
        args.Expect(3, 5, usage);
        // A start of -1 is passed on when the script gives no "at". Three words skip the parsing,
        // five must hold "at" and a readable length, and four give the usage error.
        double at = -1;
        if (args.Count() != 3 &&
            (args.Count() != 5 || !args[3].Is("at") || !ScriptValues::Length(args[4].text, at)))
            TArgs::Usage(usage);
        session.WriteUser(args);
        Check(player.PlayMediaFile(args[2].text, at, VEMO_PLAYFILE_FLAG_SEPARATE),
              "playing the file");
        return;
    }
    args.Expect(1, 3, "play | play NAME [N] | play file PATH [at SECONDS]");
    if (args.Count() == 3) {
        TVEMOPlaylistItem* track = TrackOf(session, args, 1);
        session.WriteUser(args);
        Check(player.Select(track, -1), "playing the track");
        return;
    }
    // With one word the active playlist is used, and this may be null; a named playlist is either
    // found or raises an error. The check below therefore serves only the form without a name.
    TVEMOPlaylist* playlist =
        args.Count() == 2 ? PlaylistNamed(session, args[1]) : session.Core().Playlists().Active();
    if (!playlist)
        throw EScriptError("there is no playlist to play");
    session.WriteUser(args);
    Check(player.PlayPlaylistFromCurrent(playlist), "playing the playlist");
}

void Enqueue(THeadlessSession& session, const TArgs& args) {
    args.Expect(3, 3, "enqueue NAME N");
    // The track is looked up before the act is logged, so a wrong name or number is reported
    // without a user line.
    TComPtr<TVEMOPlaylistItem> track(TrackOf(session, args, 1));
    session.WriteUser(args);
    session.Core().Queue().Enqueue(track);
}

void Pause(THeadlessSession& session, const TArgs& args) {
    args.Expect(1, 1, "pause");
    session.WriteUser(args);
    session.Core().Player().DoPause();
}

void Resume(THeadlessSession& session, const TArgs& args) {
    args.Expect(1, 1, "resume");
    session.WriteUser(args);
    session.Core().Player().DoResume();
}

void Stop(THeadlessSession& session, const TArgs& args) {
    // This form only sets a flag on the player and returns; neither the stop message nor DoStop is
    // reached, so nothing stops at once.
    if (args.Count() == 3 && args[1].Is("after") && args[2].Is("track")) {
        session.WriteUser(args);
        session.Core().Player().SetStopAfterTrack(true);
        return;
    }
    args.Expect(1, 1, "stop | stop after track");
    session.WriteUser(args);
    // The message goes out before DoStop, so its handlers run before the player is told to stop.
    session.Core().Dispatcher().Send(VEMO_MSG_CMD_STOP);
    session.Core().Player().DoStop();
}

void Next(THeadlessSession& session, const TArgs& args) {
    args.Expect(1, 1, "next");
    session.WriteUser(args);
    session.Core().Player().Next(VEMO_QUEUE_FLAG_USER);
}

void Previous(THeadlessSession& session, const TArgs& args) {
    args.Expect(1, 1, "previous");
    session.WriteUser(args);
    session.Core().Player().Previous(VEMO_QUEUE_FLAG_USER);
}

void Volume(THeadlessSession& session, const TArgs& args) {
    args.Expect(2, 2, "volume 50% | volume 0.5");
    std::string_view text = args[1].text;
    // The sign decides the scale: "50%" is read as 50 and divided to 0.5, while "0.5" is passed on
    // as it is. The empty test guards the call to back().
    const bool percent = !text.empty() && text.back() == '%';
    double value = 0;
    if (!ScriptValues::Number(percent ? text.substr(0, text.size() - 1) : text, value))
        throw EScriptError("not a volume: \"" + args[1].text + "\"");
    session.WriteUser(args);
    session.Core().Player().DoSetVolume(static_cast<float>(percent ? value / 100 : value));
}

void Radio(THeadlessSession& session, const TArgs& args) {
    args.Expect(2, 2, "radio on|off");
    // Anything but the two words is refused before the log line, so the last line can treat "not
    // on" as off.
    if (!args[1].Is("on") && !args[1].Is("off"))
        TArgs::Usage("radio on|off");
    session.WriteUser(args);
    session.Core().SetRadioCapture(args[1].Is("on"));
}

void Advance(THeadlessSession& session, const TArgs& args) {
    args.Expect(2, 4, "advance DURATION | advance to DATE TIME");
    TBRXVirtualClock& clock = session.Clock();
    int64_t ms = 0;
    if (args[1].Is("to") && args.Count() >= 3) {
        const int64_t target = TBRXDateUtils::LocalDateTimeToUnixMs(args.Moment(2));
        // The current moment itself is accepted and gives an advance of 0 ms; only an earlier
        // target is refused, so the clock never goes back here.
        if (target < clock.UtcNowMs())
            throw EScriptError("the moment has passed already");
        ms = target - clock.UtcNowMs();
    } else {
        // The first check let up to four words through for the "to" form; a duration has exactly
        // one word after the command, so the count is narrowed here.
        args.Expect(2, 2, "advance DURATION | advance to DATE TIME");
        ms = args.Duration(1);
    }
    // The calendar ends with the year 9999.
    static const int64_t lastUtcMs = TBRXDateUtils::LocalDateTimeToUnixMs(
        TBRXDateUtils::EncodeDateTime({9999, 12, 31, 23, 59, 59, 999}));
    // Two limits apply: the tick count must not overflow 64 bits, and the calendar must not run
    // out. The second compares `ms` with the time that is left instead of adding it to the
    // present, so the comparison cannot overflow for a large duration.
    int64_t targetTick = 0;
    if (__builtin_add_overflow(clock.TickCountMs(), ms, &targetTick) ||
        ms > lastUtcMs - clock.UtcNowMs())
        throw EScriptError("the clock cannot go past the year 9999");
    session.AdvanceToTick(targetTick);
}

void Message(THeadlessSession& session, const TArgs& args) {
    args.Expect(2, 5, "message NUMBER|\"NAME\" [PARAM1 [\"TEXT\" | int N | handle]]");
    TVEMOMessageDispatcher& dispatcher = session.Core().Dispatcher();
    uint32_t message = 0;
    // A quoted word is registered as a name and yields its number; an unquoted one must be the
    // number itself.
    if (args[1].quoted)
        message = dispatcher.RegisterName(Utf8ToUtf16(args[1].text));
    else
        message = static_cast<uint32_t>(args.Integer(1, 0, UINT32_MAX, "a message"));
    // The range takes both the signed and the unsigned spelling of 32 bits: -1 and 4294967295 both
    // end as -1 after the cast, and the log shows -1. A missing parameter counts as 0.
    const int64_t param1 =
        args.Count() > 2 ? args.Integer(2, INT32_MIN, UINT32_MAX, "a 32-bit number") : 0;
    std::u16string text;
    int32_t value = 0;
    VEMOHWND handle = nullptr;
    void* param2 = nullptr;
    std::string shown = args[1].quoted ? '"' + args[1].text + '"' : FormatMessageNumber(message);
    shown += ' ' + std::to_string(static_cast<int32_t>(param1));
    // `param2` points into the local variables above, which live until the function returns, so
    // they outlast the call to Send. A handler may write through the pointer into `value` or
    // `handle`, and the result is read back below.
    if (args.Count() == 4 && args[3].quoted) {
        text = Utf8ToUtf16(args[3].text);
        param2 = text.data();
        shown += " \"" + args[3].text + '"';
    } else if (args.Count() == 5 && args[3].Is("int")) {
        value = static_cast<int32_t>(args.Integer(4, INT32_MIN, UINT32_MAX, "a number"));
        param2 = &value;
        shown += " int " + std::to_string(value);
    } else if (args.Count() == 4 && args[3].Is("handle")) {
        param2 = &handle;
        shown += " handle";
    } else if (args.Count() > 3) {
        throw EScriptError("the data of a message is \"TEXT\", int N or handle");
    }
    // The line is written only after Send returns, so whatever the handlers log comes before it.
    const HRESULT result = dispatcher.Send(message, static_cast<int32_t>(param1), param2);
    shown += " -> " + Hex8(result);
    // The number is shown again after the call, so a handler's change is visible: "int 5 ->
    // 0x00000000 int 7". For a handle only set or 0 is shown, since its value could differ from
    // run to run.
    if (param2 == &value)
        shown += " int " + std::to_string(value);
    if (param2 == &handle)
        shown += handle ? " handle set" : " handle 0";
    session.Write("message " + shown);
}

// Every command, by name.
constexpr THeadlessCommand kCommands[] = {
    {"activate", true, Activate}, {"advance", false, Advance},  {"clock", true, Clock},
    {"enqueue", false, Enqueue},  {"file", true, File},         {"language", true, Language},
    {"load", true, Load},         {"message", false, Message},  {"nearest", false, Nearest},
    {"next", false, Next},        {"note", true, Note},         {"pause", false, Pause},
    {"play", false, Play},        {"playlist", true, Playlist}, {"previous", false, Previous},
    {"profile", true, Profile},   {"radio", false, Radio},      {"remove", true, Remove},
    {"resume", false, Resume},    {"stop", false, Stop},        {"timezone", true, Timezone},
    {"track", true, Track},       {"unload", false, Unload},    {"volume", false, Volume},
    {"wake-up", true, WakeUp},
};

} // namespace

// Searches this table first and then the dialogs' table, so a name found in both would run the
// command from here. The result points into a constant table and stays valid; it is null only when
// neither table knows the name.
const THeadlessCommand* FindHeadlessCommand(std::string_view name) {
    const auto found =
        std::find_if(std::begin(kCommands), std::end(kCommands),
                     [name](const THeadlessCommand& command) { return command.name == name; });
    return found == std::end(kCommands) ? FindHeadlessDialogCommand(name) : found;
}
