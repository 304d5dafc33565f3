// Language files and the localization service.
#include "player/Localization.h"
#include "player/HostNotices.h"

#include "runtime/base/Exceptions.h"
#include "runtime/base/Localization.h"
#include "runtime/base/Notices.h"

#include <gtest/gtest.h>

namespace {

// Every key the plug-in reads, with the number of parts its value must have.
const std::pair<const char*, int> kPluginKeys[] = {
    {"Scheduler.Actions\\PausePlayback", 1},
    {"Scheduler.Actions\\ResumePlayback", 1},
    {"Scheduler.Actions\\StartPlayback", 1},
    {"Scheduler.Actions\\StopPlayback", 1},
    {"Scheduler.Actions\\NextTrack", 1},
    {"Scheduler.Actions\\StartRadioCapture", 1},
    {"Scheduler.Actions\\StopRadioCapture", 1},
    {"Scheduler.Actions\\Hibernate", 1},
    {"Scheduler.Actions\\Shutdown", 1},
    {"Scheduler.Actions\\Sleep", 1},
    {"Scheduler.Actions\\CloseApp", 1},
    {"Scheduler.Actions\\ChangeVolume", 1},
    {"Scheduler\\ChangeModeConfirmation", 1},
    {"Scheduler\\Every", 4},
    {"Scheduler\\Days", 4},
    {"Scheduler\\Weeks", 4},
    {"Scheduler\\Months", 4},
    {"Scheduler\\Years", 4},
    {"Scheduler\\Tracks", 4},
    {"Scheduler\\Minutes", 4},
    {"Scheduler\\Running", 1},
    {"Scheduler\\GroupByEvent", 1},
    {"Scheduler\\GroupByTime", 1},
    {"Scheduler\\WeekDays", 7},
    {"Scheduler\\WeekDaysShort", 7},
    {"SchedulerTaskEditorDialog.cbEventKind\\i[0]", 1},
    {"SchedulerTaskEditorDialog.cbEventKind\\i[1]", 1},
    {"SchedulerTaskEditorDialog.cbEventKind\\i[2]", 1},
    {"SchedulerTaskEditorDialog.cbEventKind\\i[3]", 1},
    {"SchedulerTaskEditorDialog.cbEventKind\\i[4]", 1},
    {"Messages\\153", 1},
};

// Every notice the host shows, with the number of values it carries.
const std::pair<const char*, int> kNoticeKeys[] = {
    {BRXNoticeKeys::WakeUpUnavailable, 1},
    {BRXNoticeKeys::TaskFileKept, 3},
    {BRXNoticeKeys::TaskFileNotKept, 3},
    {BRXNoticeKeys::TaskFileNotSaved, 2},
    {BRXNoticeKeys::RunSkipped, 2},
    {VEMOHostNoticeKeys::PluginFolderMissing, 1},
    {VEMOHostNoticeKeys::PlaylistSourceMissing, 1},
};

// Reads the language files themselves and holds them against the two tables above: each value must
// have exactly the listed number of parts, and each notice exactly the listed placeholders. A key
// or notice added to a table therefore needs its text in both languages.
TEST(LanguageFiles, EachLanguageHasEveryKeyWithAllItsParts) {
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        const TVEMOLanguageFile file =
            TVEMOLanguageFile::Read(std::string(VEMO_TEST_LANG_DIR) + "/" + language + ".ini");
        // Bad lines are collected rather than thrown, so they would go unnoticed without this
        // check.
        EXPECT_TRUE(file.Problems().empty());
        for (const auto& [path, parts] : kPluginKeys) {
            const std::string_view keyPath(path);
            // The last backslash parts section from key: "Scheduler.Actions\PausePlayback" gives
            // "Scheduler.Actions" and "PausePlayback".
            const size_t slash = keyPath.rfind('\\');
            const std::optional<std::string> value =
                file.Find(keyPath.substr(0, slash), keyPath.substr(slash + 1));
            // Ends the test when the key is absent, because the value is dereferenced next.
            ASSERT_TRUE(value) << path;
            // Parts count from 0. For a key with 4 parts, 0 to 3 must hold text and part 4, asked
            // for after the loop, must be empty.
            for (int part = 0; part < parts; ++part)
                EXPECT_FALSE(LangExtractPart(*value, part).empty()) << path << " part " << part;
            EXPECT_TRUE(LangExtractPart(*value, parts).empty()) << path << " has too many parts";
        }
        for (const auto& [key, values] : kNoticeKeys) {
            const std::optional<std::string> text = file.Find("Notices", key);
            ASSERT_TRUE(text) << key;
            // Tests both directions: a notice with 2 values must mention %1 and %2 and none of %3
            // to %9, so no value is lost and no placeholder stays unfilled.
            for (int n = 1; n <= 9; ++n)
                EXPECT_EQ(text->find('%' + std::to_string(n)) != std::string::npos, n <= values)
                    << key << " and %" << n;
        }
    }
    // Russian needs its four plural forms to differ where the grammar does.
    const TVEMOLanguageFile ru =
        TVEMOLanguageFile::Read(std::string(VEMO_TEST_LANG_DIR) + "/ru.ini");
    // Dereferenced without a check, since the loop above has already ended the test if the key is
    // absent.
    const std::string minutes = *ru.Find("Scheduler", "Minutes");
    EXPECT_NE(LangExtractPart(minutes, 0), LangExtractPart(minutes, 1));
    EXPECT_NE(LangExtractPart(minutes, 1), LangExtractPart(minutes, 2));
}

TEST(LanguageFiles, ParseSectionsKeysEscapesAndProblems) {
    // The text begins with a UTF-8 byte order mark, which does not disturb the line numbers. The
    // doubled backslashes are single ones in the parsed text, so Multi is one line there.
    const TVEMOLanguageFile file = TVEMOLanguageFile::Parse("\xEF\xBB\xBF"
                                                            "orphan=1\n"
                                                            "[Main]\n"
                                                            " Key = a value \n"
                                                            "Multi=one\\ntwo \\\\ three\n"
                                                            "; comment\n"
                                                            "no equals sign\n"
                                                            "Key=replaced\n"
                                                            "[Broken\n"
                                                            "Empty=\n");
    // Names are matched without regard to case, and of two lines with the same key the later one
    // wins.
    EXPECT_EQ(file.Find("main", "KEY"), "replaced");
    // In a value, backslash-n becomes a line break and a double backslash a single one.
    EXPECT_EQ(file.Find("Main", "Multi"), "one\ntwo \\ three");
    EXPECT_FALSE(file.Find("Main", "orphan"));
    EXPECT_FALSE(file.Find("Main", "Empty")); // not put under the section before the bad one
    EXPECT_EQ(file.Problems(), (std::vector<std::string>{
                                   "line 1: key outside a section", "line 6: not Key=Value",
                                   "line 8: bad section header", "line 9: key outside a section"}));
    // A key with nothing after the equals sign is found with an empty value, unlike an absent key,
    // which gives no value at all.
    EXPECT_EQ(TVEMOLanguageFile::Parse("[S]\nEmpty=\n").Find("s", "empty"), "");
}

TEST(LocalizationService, AnswersKeyPathsFallsBackToEnglishAndRefusesUnknownKeys) {
    TVEMOLocalizationService service(VEMO_TEST_LANG_DIR);
    TComPtr<IVEMOString> value;
    // Before SetLanguage is called even a key that both language files contain is refused.
    EXPECT_EQ(
        service.GetValue(MakeHostString(std::string_view("Messages\\153")).Get(), value.Put()),
        VEMO_E_INVALIDARG);
    service.SetLanguage("ru");
    ASSERT_EQ(
        service.GetValue(MakeHostString(std::string_view("Messages\\153")).Get(), value.Put()),
        VEMO_S_OK);
    EXPECT_EQ(HostStringToUtf8(value.Get()), "сек");
    // An unknown key, a path without a backslash, an empty path and an empty section all give the
    // same error.
    for (const char* missing : {"Messages\\999", "Messages", "", "\\153"})
        EXPECT_EQ(service.GetValue(MakeHostString(std::string_view(missing)).Get(), value.Put()),
                  VEMO_E_INVALIDARG)
            << missing;
    // A language without a readable file is a file error, while a name that reaches outside the
    // folder is refused as an argument.
    EXPECT_THROW(service.SetLanguage("de"), EBRXFileError);
    EXPECT_THROW(service.SetLanguage("../en"), EInvalidArgument);
    // Neither failed call may change the language in use.
    EXPECT_EQ(service.Language(), "ru");
}

TEST(LocalizationService, NoticesInTheLanguageWithTheirValuesElseInEnglish) {
    TVEMOLocalizationService service(VEMO_TEST_LANG_DIR);
    service.SetLanguage("ru");
    // The first value itself contains "%2". It must come out unchanged: if inserted values were
    // searched for placeholders again, the time would land inside the task's name.
    const TBRXNotice skipped{BRXNoticeKeys::RunSkipped,
                             {"Будильник %2", "2026-12-22T07:00:00"},
                             "the run was skipped",
                             true};
    EXPECT_EQ(NoticeText(service, skipped),
              "Задача «Будильник %2» должна была выполниться в 2026-12-22T07:00:00, когда "
              "компьютер спал или плеер не работал; этот запуск пропущен.");
    // No language file has this key, so the English text carried by the notice is used.
    EXPECT_EQ(NoticeText(service, {"NoSuchKey", {"x"}, "in English"}), "in English");
    // A value that is missing leaves its place empty.
    EXPECT_EQ(NoticeText(service, {VEMOHostNoticeKeys::PluginFolderMissing, {}, ""}),
              "Папка модулей  не существует; модули не загружены.");
}

} // namespace
