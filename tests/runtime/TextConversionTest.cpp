// UTF-8/UTF-16 conversions, including the invalid input a host or a file may hand over.
#include "runtime/base/TextConversion.h"

#include <gtest/gtest.h>

TEST(TextConversion, RoundTripsAndReplacesInvalidSequences) {
    const std::string text = "Wecker 07:00 – Größe 🎵";
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x8E\xB5").size(), 2u); // a surrogate pair
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD"); // cut short
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"x") + char16_t(0xD800) + u"y"), "x\xEF\xBF\xBDy");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToUtf16(""), u"");
}
