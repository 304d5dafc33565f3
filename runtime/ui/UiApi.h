// Symbol visibility of the runtime's user-interface library.
#pragma once

#include <QtGlobal>

#if defined(VEMO_RUNTIME_UI_BUILD)
#define VEMO_RUNTIME_UI_API Q_DECL_EXPORT
#else
#define VEMO_RUNTIME_UI_API Q_DECL_IMPORT
#endif
