// The headless player's commands: what each line of a script does to the player.
#pragma once

#include <string_view>

class THeadlessSession;
class TScriptArgs;

struct THeadlessCommand {
    const char* name;
    // Setting the scene: runs without loading the plug-ins. Every other command loads them
    // first, unless a "load" came earlier.
    bool setup;
    // Acts on the session; raises EScriptError for a line it cannot run.
    void (*run)(THeadlessSession& session, const TScriptArgs& args);
};

// The command named by a script line's first word; null for none.
const THeadlessCommand* FindHeadlessCommand(std::string_view name);
