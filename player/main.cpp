// vemo-player's entry: reads the command line and runs the player.
#include "HeadlessRunner.h"
#include "Platform.h"

#include <QCommandLineParser>
#include <QStringList>

#include <iostream>

namespace fs = std::filesystem;

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription("The stand-in media player that hosts the VEMO plug-ins.");
    const QCommandLineOption help({"h", "help"}, "Shows this help.");
    const QCommandLineOption headless("headless", "Runs without a window, on a virtual clock.");
    const QCommandLineOption script("script", "The scenario to run headless.", "FILE");
    const QCommandLineOption profile("profile",
                                     "The profile folder (default: a fresh temporary one).", "DIR");
    const QCommandLineOption lang("lang", "The language of the host's texts (default: en).", "NAME",
                                  "en");
    const QCommandLineOption plugins("plugins", "The plug-in folder (default: plugins beside bin).",
                                     "DIR");
    parser.addOptions({help, headless, script, profile, lang, plugins});
    if (!parser.parse(arguments)) {
        std::cerr << "vemo-player: " << parser.errorText().toStdString() << '\n';
        return kHeadlessSetupError;
    }
    if (parser.isSet(help)) {
        std::cout << parser.helpText().toStdString();
        return kHeadlessOk;
    }
    if (!parser.isSet(headless) || !parser.isSet(script)) {
        std::cerr << "vemo-player: only the headless player is built: --headless --script FILE\n";
        return kHeadlessSetupError;
    }

    // The installed layout: bin/vemo-player, lang/*.ini and plugins/*.so side by side.
    const fs::path top = ExecutablePath().parent_path().parent_path();
    TVEMOHeadlessOptions options;
    options.script = parser.value(script).toStdString();
    if (parser.isSet(profile))
        options.profile = fs::path(parser.value(profile).toStdString());
    options.language = parser.value(lang).toStdString();
    options.pluginFolder =
        parser.isSet(plugins) ? fs::path(parser.value(plugins).toStdString()) : top / "plugins";
    options.languageFolder = top / "lang";
    return RunHeadless(options, std::cout, std::cerr);
}
