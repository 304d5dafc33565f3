// Text forms of attribute values and the characters an XML document may hold.
#pragma once

#include "DateUtils.h"
#include "RuntimeApi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Text forms of attribute values, shared by the XML wrappers and anything else that stores
// values as text:
// - boolean: "true"/"false"; reading also accepts "1", "0", "-1", "yes", "no", any case;
// - integer: decimal, saturated to the 32-bit range when it is larger;
// - floating point: the shortest text that reads back to the same value of its own type
//   (single or double precision), "." as separator in every locale, "NaN" for
//   not-a-number, "inf"/"-inf" for the infinities;
// - DateTime: local "YYYY-MM-DDTHH:MM:SS.mmm"; a plain decimal number of days also reads.
//   Values outside the calendar are written as plain numbers.
// Surrounding white space is ignored; unreadable text answers false and leaves `value` alone.
//
// Characters: XML 1.0 allows tab, line feed, carriage return and every Unicode character from
// U+0020 on except the surrogates, U+FFFE and U+FFFF. Whatever else a text holds (invalid
// UTF-8 included) becomes U+FFFD, the replacement character, so that a saved document is
// well-formed and a name is never cut short.
namespace BRXText {
VEMO_RUNTIME_API bool ParseBoolean(std::string_view text, bool& value);
VEMO_RUNTIME_API bool ParseInteger(std::string_view text, int32_t& value);
VEMO_RUNTIME_API bool ParseDouble(std::string_view text, double& value);
VEMO_RUNTIME_API bool ParseDateTime(std::string_view text, TDateTime& value);
// The same of a C string, without measuring it first for the forms written.
VEMO_RUNTIME_API bool ParseBoolean(const char* text, bool& value);
VEMO_RUNTIME_API bool ParseInteger(const char* text, int32_t& value);
VEMO_RUNTIME_API bool ParseDouble(const char* text, double& value);
VEMO_RUNTIME_API std::string FormatBoolean(bool value);
VEMO_RUNTIME_API std::string FormatInteger(int64_t value);
VEMO_RUNTIME_API std::string FormatDouble(double value);
VEMO_RUNTIME_API std::string FormatFloat(float value);
VEMO_RUNTIME_API std::string FormatDateTime(TDateTime value);

// Whether `text` is valid UTF-8 holding only characters XML allows.
VEMO_RUNTIME_API bool IsXmlText(std::string_view text);
// Replaces invalid UTF-8 and characters XML does not allow with U+FFFD, one for each
// character or for each broken sequence. Answers how many were replaced.
VEMO_RUNTIME_API size_t ReplaceNonXmlCharacters(std::string& text);
// The same over the text of a whole document, where character references ("&#0;",
// "&#x1;") to characters XML does not allow are replaced too.
VEMO_RUNTIME_API size_t ReplaceNonXmlCharactersInDocument(std::string& text);
} // namespace BRXText
