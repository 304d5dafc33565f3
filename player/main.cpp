// vemo-player's entry: reads the command line and runs the player.
#include "HeadlessRunner.h"
#include "Platform.h"
#include "window/PlayerSession.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>

#include <iostream>

namespace fs = std::filesystem;

// Turns the command line into options and hands control to one of two runners, whose result
// becomes the exit code. Parsing and the checks come first, so a bad combination ends with
// kHeadlessSetupError, and --help with kHeadlessOk, before an application object exists. Without
// --headless the sources are opened in the window by RunPlayerWindow. With it a script is
// required, and the QApplication is built here before RunHeadless starts.
int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription("The stand-in media player that hosts the VEMO plug-ins.");
    const QCommandLineOption help({"h", "help"}, "Shows this help.");
    const QCommandLineOption headless("headless", "Runs without a window, on a virtual clock.");
    const QCommandLineOption script("script", "The scenario to run headless.", "FILE");
    const QCommandLineOption profile(
        "profile",
        "The profile folder (default: vemo-player in the user's configuration folder; headless: "
        "a fresh temporary one).",
        "DIR");
    const QCommandLineOption lang(
        "lang", "The language of the host's texts (default: the one last chosen, else en).", "NAME",
        "en");
    const QCommandLineOption plugins("plugins", "The plug-in folder (default: plugins beside bin).",
                                     "DIR");
    const QCommandLineOption allowPower(
        "allow-power", "Carries out the plug-ins' requests to shut down, hibernate or sleep "
                       "(default: only a notice).");
    parser.addOptions({help, headless, script, profile, lang, plugins, allowPower});
    parser.addPositionalArgument("sources", "M3U files and folders to open as playlists.",
                                 "[FILE.m3u|FOLDER ...]");
    // parse only reports an error, where process would print it and exit by itself and would need
    // an application object. The help option is therefore handled by hand below.
    if (!parser.parse(arguments)) {
        std::cerr << "vemo-player: " << parser.errorText().toStdString() << '\n';
        return kHeadlessSetupError;
    }
    if (parser.isSet(help)) {
        // No application object exists yet (the window makes its own), so Qt cannot name
        // the program in the usage line.
        std::cout << parser.helpText().replace("<executable_name>", "vemo-player").toStdString();
        return kHeadlessOk;
    }

    // The installed layout: bin/vemo-player, lang/*.ini and plugins/*.so side by side.
    const fs::path top = ExecutablePath().parent_path().parent_path();
    if (!parser.isSet(headless)) {
        if (parser.isSet(script)) {
            std::cerr << "vemo-player: --script runs headless: add --headless\n";
            return kHeadlessSetupError;
        }
        TVEMOWindowOptions window;
        window.profile = parser.isSet(profile) ? fs::path(parser.value(profile).toStdString())
                                               : DefaultProfileFolder();
        // For /opt/vemo/bin/vemo-player, `top` is /opt/vemo, so the fallback is /opt/vemo/plugins.
        window.pluginFolder =
            parser.isSet(plugins) ? fs::path(parser.value(plugins).toStdString()) : top / "plugins";
        window.languageFolder = top / "lang";
        // value(lang) answers en even when the option was not given. Without this test that
        // default would hide the language last chosen.
        if (parser.isSet(lang))
            window.language = parser.value(lang).toStdString();
        window.allowPower = parser.isSet(allowPower);
        for (const QString& source : parser.positionalArguments())
            window.open.emplace_back(source.toStdString());
        return RunPlayerWindow(argc, argv, window);
    }
    // Sources and --allow-power have no effect on a headless run, so they are refused here instead
    // of being silently ignored.
    if (!parser.isSet(script) || !parser.positionalArguments().isEmpty() ||
        parser.isSet(allowPower)) {
        std::cerr << "vemo-player: the headless player takes --script FILE, and its playlists "
                     "come from the script\n";
        return kHeadlessSetupError;
    }

    TVEMOHeadlessOptions options;
    options.script = parser.value(script).toStdString();
    if (parser.isSet(profile))
        options.profile = fs::path(parser.value(profile).toStdString());
    // Here the option's default does apply: a run without --lang gets en.
    options.language = parser.value(lang).toStdString();
    options.pluginFolder =
        parser.isSet(plugins) ? fs::path(parser.value(plugins).toStdString()) : top / "plugins";
    options.languageFolder = top / "lang";
    // The plug-ins' dialogs are real widgets there, on a screen that needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plug-in while this object is constructed, so the variable has to be
    // set before it. The object must also outlive RunHeadless, since widgets need a living
    // application.
    QApplication application(argc, argv);
    return RunHeadless(options, std::cout, std::cerr);
}
