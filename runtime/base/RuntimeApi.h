// Symbol visibility of the runtime library, which host and plug-in share.
#pragma once

#if defined(_WIN32)
#if defined(VEMO_RUNTIME_BUILD)
#define VEMO_RUNTIME_API __declspec(dllexport)
#else
#define VEMO_RUNTIME_API __declspec(dllimport)
#endif
#else
#define VEMO_RUNTIME_API __attribute__((visibility("default")))
#endif
