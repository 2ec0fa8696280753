#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "print/picture/file_name.h"

namespace morvane::test {
namespace {

using picture::NarrowFileName;
using picture::WidenFileName;

// 8-bit names are in the ANSI code page, whichever it is.
TEST(WidenFileName, ConvertsFromTheAnsiCodePage) {
    EXPECT_EQ(WidenFileName("C:\\receipts\\logo.bmp"), std::u16string(u"C:\\receipts\\logo.bmp"));
    EXPECT_EQ(WidenFileName(""), std::u16string());
    wchar_t expected = 0;
    const char accented[] = "\xE9";
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, accented, 1, &expected, 1), 1);
    EXPECT_EQ(WidenFileName("caf\xE9"), (std::u16string(u"caf") + static_cast<char16_t>(expected)));
}

TEST(WidenFileName, NullAndOverlongNamesFail) {
    EXPECT_EQ(WidenFileName(nullptr), std::nullopt);
    // 259 units and the terminating null fit the 260-unit buffer; 260 do not.
    EXPECT_EQ(WidenFileName(std::string(259, 'a').c_str())->size(), 259u);
    EXPECT_EQ(WidenFileName(std::string(260, 'a').c_str()), std::nullopt);
}

TEST(NarrowFileName, RoundTripsThroughTheAnsiCodePage) {
    EXPECT_EQ(NarrowFileName(u"C:\\logo.png"), std::string("C:\\logo.png"));
    EXPECT_EQ(NarrowFileName(nullptr), std::nullopt);
    // A character no single-byte ANSI code page has.
    if (GetACP() != CP_UTF8) {
        EXPECT_EQ(NarrowFileName(u"\u4E2D.png"), std::nullopt);
    }
}

}  // namespace
}  // namespace morvane::test
