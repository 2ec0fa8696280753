// 8-bit and UTF-16 file names.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "picture_files.h"
#include "print/picture/file_name.h"
#include "print/picture/monochrome.h"

namespace morvane::picture {
namespace {

// Switches the C locale's character encoding for one test.
class Utf8Locale {
public:
    // The previous name is copied into a std::string before the switch because the pointer
    // setlocale returns may be overwritten by the next setlocale call, which would leave nothing
    // valid to restore.
    Utf8Locale() : previous_(std::setlocale(LC_CTYPE, nullptr)) {
        active_ = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    }
    // Restores the saved LC_CTYPE even when the switch to "C.UTF-8" failed, in which case the
    // restore sets the same locale back.
    ~Utf8Locale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    bool Active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

class FileNames : public ::testing::Test {
protected:
    // The Utf8Locale member is constructed before SetUp runs and destroyed with the fixture, so
    // the locale stays switched for the whole test body and each test starts from the previous
    // locale.
    void SetUp() override {
        if (!locale_.Active()) GTEST_SKIP() << "no UTF-8 locale on this machine";
    }
    Utf8Locale locale_;
};

TEST_F(FileNames, WidenDecodesMultibyteAndSurrogatePairs) {
    // "café €😀": two-, three- and four-byte UTF-8 sequences.
    EXPECT_EQ(WidenFileName("caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80"),
              std::u16string(u"caf\u00E9 \u20AC\xD83D\xDE00"));
    // An empty name widens to an empty string rather than to nullopt, so an empty result and a
    // failed conversion stay distinguishable.
    EXPECT_EQ(WidenFileName(""), std::u16string());
}

TEST_F(FileNames, WidenFailsOnInvalidInput) {
    EXPECT_EQ(WidenFileName(nullptr), std::nullopt);
    EXPECT_EQ(WidenFileName("bad\xC3("), std::nullopt);     // broken sequence
    EXPECT_EQ(WidenFileName("cut\xE2\x82"), std::nullopt);  // ends inside a sequence
}

// Limits are counted in UTF-16 units, not bytes: 257 'a' plus the four-byte emoji is 261 bytes but
// 259 units, so it fits, while 258 'a' plus the emoji gives 260 units and leaves no room for the
// null.
TEST_F(FileNames, WidenKeepsToTheBuffer) {
    // 259 units and the terminating null fill the 260-unit buffer exactly.
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
    struct Case {
        std::string name;
        bool fits;
    };
    const Case cases[] = {
        {std::string(259, 'a'), true},          {std::string(260, 'a'), false},  {std::string(257, 'a') + emoji, true},
        {std::string(258, 'a') + emoji, false}, {std::string(2000, 'a'), false},
    };
    for (const Case& c : cases) {
        const auto wide = WidenFileName(c.name.c_str());
        EXPECT_EQ(wide.has_value(), c.fits) << c.name.size() << " bytes";
        if (wide) {
            // Strictly less, so every accepted name leaves one unit of the buffer for the
            // terminating null.
            EXPECT_LT(wide->size(), kWideFileNameBufferUnits);
        }
    }
}

TEST_F(FileNames, NarrowEncodesForTheFileSystem) {
    EXPECT_EQ(NarrowFileName(u"caf\u00E9\xD83D\xDE00"), std::string("caf\xC3\xA9\xF0\x9F\x98\x80"));
    EXPECT_EQ(NarrowFileName(nullptr), std::nullopt);
    EXPECT_EQ(NarrowFileName(u"x\xD83Dy"), std::nullopt);  // high surrogate alone
    EXPECT_EQ(NarrowFileName(u"x\xD83D"), std::nullopt);   // high surrogate at the end
    EXPECT_EQ(NarrowFileName(u"x\xDE00"), std::nullopt);   // low surrogate alone
}

// Writes a GIF under a name with two-, three- and four-byte UTF-8 sequences, then opens it only
// through the widened full path, so the file opens only if widening keeps every character.
TEST_F(FileNames, NonAsciiNameRoundTripsToOpenTheFile) {
    testing::TempDir dir;
    const std::string name =
        "r\xC3\xA9"
        "c\xE2\x82\xAC"
        "pt\xF0\x9F\x98\x80.gif";
    dir.Write(name, testing::EncodeGif(testing::MakePattern(5, 4, 8)));
    const std::string path = dir.Path().string() + "/" + name;

    const auto wide = WidenFileName(path.c_str());
    ASSERT_TRUE(wide);
    // The sizes start at values other than 5 and 4, so the checks below show the load wrote the
    // picture's real size.
    int width = 384;
    int height = 100;
    ASSERT_NE(LoadMonochromeImage(wide->c_str(), &width, &height), nullptr);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 4);
}

}  // namespace
}  // namespace morvane::picture
