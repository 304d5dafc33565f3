// Where the plug-in's own module file lives; one implementation file per platform.
#pragma once

#include <string>

// The full path of the module (shared library) that contains this code; for code linked
// into an executable, the executable's path. Empty when the system cannot tell.
std::string GetOwnModulePath();

// The file name of `path` without folder and without its last extension.
std::string FileNameWithoutExtension(const std::string& path);
