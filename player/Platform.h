// What the stand-in player needs from the operating system: loading modules and finding its
// own executable. One source file per platform implements it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

class TVEMOModule {
public:
    virtual ~TVEMOModule() = default; // unloads the module

    // Null with `error` set when the file cannot be loaded as a module.
    static std::unique_ptr<TVEMOModule> Open(const std::filesystem::path& file, std::string& error);
    // Whether the name ends as the platform's modules do (".so", ".dll").
    static bool IsModuleFile(const std::filesystem::path& file);

    // The exported symbol, or null.
    virtual void* Symbol(const char* name) = 0;
};

// The running executable's path; empty when the system does not tell.
std::filesystem::path ExecutablePath();
