// The window's time formats and texts in every language, and its platform parts: the power
// commands and the termination signals.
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

TEST(PlayerTexts, TimeLeftAndLengths) {
    const struct {
        int64_t seconds;
        const char* shown;
    } timesLeft[] = {{0, "0:00:00"},      {59, "0:00:59"},       {3599, "0:59:59"},
                     {3600, "1:00:00"},   {90061, "25:01:01"},   {-1, "0:00:00"},
                     {-90061, "0:00:00"}, {1000000, "277:46:40"}};
    for (const auto& c : timesLeft)
        EXPECT_EQ(TVEMOPlayerTexts::FormatTimeLeft(c.seconds).toStdString(), c.shown) << c.seconds;

    const struct {
        double seconds;
        const char* shown;
    } lengths[] = {{214, "3:34"},       {59.6, "1:00"}, {5, "0:05"}, {3600, "1:00:00"},
                   {4000.4, "1:06:40"}, {0, ""},        {-3, ""},    {std::nan(""), ""}};
    for (const auto& c : lengths)
        EXPECT_EQ(TVEMOPlayerTexts::FormatLength(c.seconds).toStdString(), c.shown) << c.seconds;
}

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
    EXPECT_FALSE(TVEMOSystemPowerControl().Carry(VEMO_SHUTDOWN_NONE, error));
    EXPECT_FALSE(error.isEmpty());
}

#if !defined(_WIN32)
TEST(TerminationSignals, EndTheEventLoopInsteadOfTheProcess) {
    QuitOnTermination(*QCoreApplication::instance());
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QTimer guard; // should the signal not reach the loop
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}
#endif

// The keys of the window's section in a language file.
std::set<std::string> PlayerKeys(const std::string& file) {
    std::ifstream in(std::string(VEMO_TEST_LANG_DIR) + "/" + file);
    std::set<std::string> keys;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '[')
            inside = line.rfind("[Player]", 0) == 0;
        else if (inside && !line.empty() && line.front() != ';')
            keys.insert(line.substr(0, line.find('=')));
    }
    return keys;
}

TEST(PlayerTexts, EveryLanguageHasEveryKey) {
    const std::set<std::string> english = PlayerKeys("en.ini");
    EXPECT_GT(english.size(), 40u);
    EXPECT_EQ(PlayerKeys("ru.ini"), english);
}

} // namespace
