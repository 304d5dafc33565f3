// UTF-8 and UTF-16 conversions of texts crossing between the host and the plug-in.
#pragma once

#include "RuntimeApi.h"

#include <string>
#include <string_view>

// Invalid sequences (malformed UTF-8, lone surrogates) become U+FFFD; nothing throws.
VEMO_RUNTIME_API std::u16string Utf8ToUtf16(std::string_view text);
VEMO_RUNTIME_API std::string Utf16ToUtf8(std::u16string_view text);
