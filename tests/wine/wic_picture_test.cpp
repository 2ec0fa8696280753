// The Windows Imaging Component makes the same dots of a picture as the
// Linux decoders: the files and the Linux dots come from
// morvane-picture-reference, in the folder MORVANE_PICTURE_REFERENCE.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture_reference_cases.h"
#include "print/picture/monochrome.h"
#include "print/picture/wic_picture_decoder.h"

namespace morvane::wine {
namespace {

struct ReferenceDots {
    bool loads = false;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots;
};

// The folder as Wine sees it: a Unix path is on drive Z:.
std::filesystem::path ReferenceFolder() {
    const char* folder = std::getenv("MORVANE_PICTURE_REFERENCE");
    if (folder == nullptr || *folder == '\0') return {};
    std::string path = folder;
    if (path.front() == '/') path = "Z:" + path;
    return std::filesystem::path(path);
}

bool ReadReference(const std::filesystem::path& file, ReferenceDots& reference) {
    std::ifstream in(file, std::ios::binary);
    std::string first;
    if (!(in >> first)) return false;
    if (first == "fails") return true;
    reference.loads = true;
    reference.width = std::stoi(first);
    if (!(in >> reference.height) || in.get() != '\n') return false;
    reference.dots.resize(static_cast<std::size_t>(reference.width) * static_cast<std::size_t>(reference.height));
    in.read(reinterpret_cast<char*>(reference.dots.data()), static_cast<std::streamsize>(reference.dots.size()));
    return static_cast<std::size_t>(in.gcount()) == reference.dots.size();
}

class WicDecoder : public ::testing::TestWithParam<PictureCase> {};

TEST_P(WicDecoder, MakesTheDotsOfTheLinuxDecoders) {
    const PictureCase& c = GetParam();
    const std::filesystem::path folder = ReferenceFolder();
    if (folder.empty()) GTEST_SKIP() << "MORVANE_PICTURE_REFERENCE is not set: run under scripts/test-windows.sh";
    ReferenceDots reference;
    ASSERT_TRUE(ReadReference(folder / (std::string(c.name) + ".dots"), reference)) << "no reference for " << c.name;
    ASSERT_EQ(reference.loads, c.loads) << "the Linux decoders disagree with the case table";

    picture::WicPictureDecoder decoder;
    int width = c.maxWidth;
    int height = c.maxHeight;
    const std::u16string name = (folder / (std::string(c.name) + "." + c.extension)).u16string();
    const auto dots = picture::LoadMonochromeImage(decoder, name.c_str(), &width, &height);
    if (!c.loads) {
        EXPECT_EQ(dots, nullptr);
        EXPECT_EQ(width, c.maxWidth);  // a failed load leaves the limits alone
        EXPECT_EQ(height, c.maxHeight);
        return;
    }
    ASSERT_NE(dots, nullptr);
    ASSERT_EQ(width, reference.width);
    ASSERT_EQ(height, reference.height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < reference.dots.size(); ++i) differing += dots[i] != reference.dots[i] ? 1 : 0;
    EXPECT_LE(differing * 1000, reference.dots.size() * static_cast<std::size_t>(c.toleratedPerMille))
        << differing << " of " << reference.dots.size() << " dots differ";
}

INSTANTIATE_TEST_SUITE_P(Pictures, WicDecoder, ::testing::ValuesIn(kPictureCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Names that lead to no picture file fail at once.
TEST(WicDecoderNames, OnlyFilesOnADiskAreRead) {
    picture::WicPictureDecoder decoder;
    int width = 384;
    int height = 100;
    EXPECT_EQ(picture::LoadMonochromeImage(decoder, nullptr, &width, &height), nullptr);
    EXPECT_EQ(picture::LoadMonochromeImage(decoder, u"Z:\\no\\such\\picture.png", &width, &height), nullptr);
    // Not files on a disk: a folder, and devices that could block a read.
    EXPECT_EQ(picture::LoadMonochromeImage(decoder, u"C:\\windows", &width, &height), nullptr);
    EXPECT_EQ(picture::LoadMonochromeImage(decoder, u"NUL", &width, &height), nullptr);
    EXPECT_EQ(picture::LoadMonochromeImage(decoder, u"CONIN$", &width, &height), nullptr);
    EXPECT_EQ(width, 384);
    EXPECT_EQ(height, 100);
}

}  // namespace
}  // namespace morvane::wine
