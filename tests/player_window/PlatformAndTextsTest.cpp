// The window's time formats and texts in every language, and its platform parts: the power
// commands and the termination signals.
#include "player/Localization.h"
#include "player/window/PlayerTexts.h"
#include "player/window/PowerControl.h"
#include "player/window/TerminationSignals.h"

#include "host/api/apiCore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <set>
#include <string>

namespace {

// FormatTimeLeft keeps counting in hours, without padding the hour or folding it into days: 90061
// s is 25 hours, 1 minute and 1 second, and 1000000 s is 277:46:40. A time already past reads as
// zero, not with a minus sign.
TEST(PlayerTexts, TimeLeftAndLengths) {
    const struct {
        int64_t seconds;
        const char* shown;
    } timesLeft[] = {{0, "0:00:00"},      {59, "0:00:59"},       {3599, "0:59:59"},
                     {3600, "1:00:00"},   {90061, "25:01:01"},   {-1, "0:00:00"},
                     {-90061, "0:00:00"}, {1000000, "277:46:40"}};
    for (const auto& c : timesLeft)
        EXPECT_EQ(TVEMOPlayerTexts::FormatTimeLeft(c.seconds).toStdString(), c.shown) << c.seconds;

    // FormatLength rounds to the nearest second before splitting, so 59.6 carries over into "1:00"
    // and 4000.4 becomes 4000 s, or 1:06:40. The hour shows from 3600 s on. Zero, negative and NaN
    // lengths give an empty text rather than "0:00".
    const struct {
        double seconds;
        const char* shown;
    } lengths[] = {{214, "3:34"},       {59.6, "1:00"}, {5, "0:05"}, {3600, "1:00:00"},
                   {4000.4, "1:06:40"}, {0, ""},        {-3, ""},    {std::nan(""), ""}};
    for (const auto& c : lengths)
        EXPECT_EQ(TVEMOPlayerTexts::FormatLength(c.seconds).toStdString(), c.shown) << c.seconds;
}

// The day form starts at exactly 86400 s; one second less is still plain hours. The rest of the
// day is padded to two digits, as in 400 * 86400 + 3661, which leaves 01:01:01.
TEST(PlayerTexts, LongCountdownsReadAsDaysInEachLanguage) {
    TVEMOLocalizationService localization(VEMO_TEST_LANG_DIR);
    localization.SetLanguage("en");
    const TVEMOPlayerTexts texts(localization);
    const struct {
        int64_t seconds;
        const char* en;
        const char* ru;
    } cases[] = {{86399, "23:59:59", "23:59:59"},
                 {86400, "1 d 00:00:00", "1 д 00:00:00"},
                 {2 * 86400 + 86371, "2 d 23:59:31", "2 д 23:59:31"},
                 {400 * 86400 + 3661, "400 d 01:01:01", "400 д 01:01:01"},
                 {-5, "0:00:00", "0:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(texts.FormatCountdown(c.seconds).toStdString(), c.en) << c.seconds;
    // The texts object built under English is used again here, so the day's letter has to be
    // looked up at each call and not kept from construction.
    localization.SetLanguage("ru");
    for (const auto& c : cases)
        EXPECT_EQ(texts.FormatCountdown(c.seconds).toStdString(), c.ru) << c.seconds;
}

// The limit counts UTF-16 units with the ellipsis included: "abcd" at 3 keeps two letters. "a😀😀"
// is five units; two fit before the ellipsis, but the second would be half a pair, so just "a"
// stays. "a😀b" is exactly four and passes whole.
TEST(PlayerTexts, ShortenedKeepsWholeCharacters) {
    const struct {
        const char* text;
        int max;
        const char* shown;
    } cases[] = {
        {"abc", 3, "abc"}, {"abcd", 3, "ab…"},
        {"", 3, ""},       {"абвгд", 4, "абв…"}, // two bytes a letter
        {"a😀😀", 3, "a…"},                        // never half of a surrogate pair
        {"a😀b", 4, "a😀b"},
    };
    // The UTF-8 and the QString overload must cut at the same place, though the bytes and the
    // UTF-16 units of a text differ in number.
    for (const auto& c : cases) {
        EXPECT_EQ(TVEMOPlayerTexts::Shortened(std::string_view(c.text), c.max).toStdString(),
                  c.shown)
            << c.text;
        EXPECT_EQ(TVEMOPlayerTexts::Shortened(QString::fromUtf8(c.text), c.max).toStdString(),
                  c.shown)
            << c.text;
    }
    // Megabytes read no further than the kept part (a cut inside a character included).
    std::string huge = "x" + std::string(3 << 20, '\xd0');
    // The leading "x" shifts each two-byte letter to an odd offset, so a cut after an even number
    // of bytes falls inside a letter.
    for (size_t i = 2; i < huge.size(); i += 2)
        huge[i] = '\xb6'; // "ж"
    // Ten units are "x", eight letters and the ellipsis.
    const QString shown = TVEMOPlayerTexts::Shortened(std::string_view(huge), 10);
    EXPECT_EQ(shown.toStdString(), "xжжжжжжжж…");
}

// PowerCommandFor maps a kind to a program and separate arguments, with no shell line to quote. An
// unknown kind such as 7 gives the same empty command as VEMO_SHUTDOWN_NONE.
TEST(PowerControl, CommandsAreFixedArgumentLists) {
    const struct {
        int32_t kind;
        const char* program;
        QStringList arguments;
    } cases[] = {
        {VEMO_SHUTDOWN_HIBERNATE, "systemctl", {"hibernate"}},
        {VEMO_SHUTDOWN_POWEROFF, "systemctl", {"poweroff"}},
        {VEMO_SHUTDOWN_SLEEP, "systemctl", {"suspend"}},
        {VEMO_SHUTDOWN_NONE, "", {}},
        {7, "", {}},
    };
    // By its absolute path in the system's folders, never looked up in PATH.
    const QStringList folders = {"/usr/bin", "/bin", "/usr/sbin", "/sbin"};
    for (const auto& c : cases) {
        const TVEMOPowerCommand command = PowerCommandFor(c.kind);
        const QFileInfo program(command.program);
        EXPECT_EQ(program.fileName().toStdString(), c.program) << c.kind;
        if (!command.program.isEmpty()) {
            EXPECT_TRUE(folders.contains(program.path())) << command.program.toStdString();
        }
        EXPECT_EQ(command.arguments, c.arguments) << c.kind;
    }
    QString error;
    // This is the real power control, so the test asks for the one kind that has no command;
    // another would act on the machine running the tests. A refusal must also give its reason in
    // error.
    EXPECT_FALSE(TVEMOSystemPowerControl().Carry(VEMO_SHUTDOWN_NONE, error));
    EXPECT_FALSE(error.isEmpty());
}

#if !defined(_WIN32)
TEST(TerminationSignals, EndTheEventLoopInsteadOfTheProcess) {
    // The handler has to be in place before the signal is raised, or SIGTERM's default action
    // would end the test process itself.
    QuitOnTermination(*QCoreApplication::instance());
    // A zero timer fires once exec() is running, so the signal arrives while there is a loop to
    // end.
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QTimer guard; // should the signal not reach the loop
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    // After ten seconds the guard leaves the loop with 1, which tells a lost signal from the 0 of
    // a proper quit.
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}
#endif

// The keys of a section in a language file.
std::set<std::string> SectionKeys(const std::string& file, const std::string& section) {
    std::ifstream in(std::string(VEMO_TEST_LANG_DIR) + "/" + file);
    std::set<std::string> keys;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // Each header line decides anew whether the following keys count, so the section ends at
        // the next "[". The name is compared as a prefix, which lets trailing characters pass.
        if (!line.empty() && line.front() == '[')
            inside = line.rfind(section, 0) == 0;
        else if (inside && !line.empty() && line.front() != ';')
            keys.insert(line.substr(0, line.find('=')));
    }
    return keys;
}

TEST(PlayerTexts, EveryLanguageHasEveryKey) {
    const std::set<std::string> english = SectionKeys("en.ini", "[Player]");
    // A file that does not open gives an empty set, and two empty sets are equal; the minimum
    // keeps the comparison below from passing on nothing.
    EXPECT_GT(english.size(), 40u);
    // Comparing whole sets finds keys missing from the Russian file as well as ones that English
    // lacks.
    EXPECT_EQ(SectionKeys("ru.ini", "[Player]"), english);
}

} // namespace
