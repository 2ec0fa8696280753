// Receipts: cut into PNG files by the cuts, by the host closing the line of
// a tear-off model, and on request.
#include <png.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host_line.h"
#include "morvane/receipt_renderer.h"
#include "morvane/virtual_printer.h"

namespace morvane::virtualprinter {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::HostLine;
using testing::Text;

constexpr int kRawChannel = 0;
constexpr int kHX41 = 4;  // tears off: never sent a cut
constexpr int kZL12 = 7;  // has a knife (ESC i), 576 dots

// A fresh, empty folder under the temporary directory, removed afterwards.
class OutputDir {
public:
    explicit OutputDir(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("morvane-receipts-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
    }
    ~OutputDir() { std::filesystem::remove_all(path_); }
    std::string Path() const { return path_.string(); }
    std::string File(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A PNG read back with libpng as 8-bit grey; dots darker than mid-grey are black.
std::optional<Bitmap> ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr) == 0) return std::nullopt;
    Bitmap bitmap(static_cast<int>(image.width), static_cast<int>(image.height));
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            if (grey[static_cast<std::size_t>(y) * bitmap.width + x] < 128) bitmap.Set(x, y);
        }
    }
    return bitmap;
}

Options RawModel(int model, const std::string& outputDir) {
    Options options;
    options.model = model;
    options.framed = false;
    options.outputDir = outputDir;
    return options;
}

// Collects the receipts the printer announces and lets the test wait for them.
class ReceiptLog {
public:
    VirtualPrinter::ReceiptListener Listener() {
        return [this](const WrittenReceipt& receipt) {
            {
                const std::lock_guard lock(mutex_);
                receipts_.push_back(receipt);
            }
            arrived_.notify_all();
        };
    }
    std::vector<WrittenReceipt> WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, testing::kPatience, [&] { return receipts_.size() >= count; });
        return receipts_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<WrittenReceipt> receipts_;
};

TEST(ReceiptTest, EachCutWritesANumberedPngThatReadsBack) {
    const OutputDir out("cuts");
    ReceiptLog log;
    VirtualPrinter printer(RawModel(kZL12, out.Path()), log.Listener());
    ASSERT_TRUE(printer.Start());
    HostLine host(printer.DevicePath());
    const Bytes first = Concat({Text("First receipt\n"), {0x1B, 0x69}});
    ASSERT_TRUE(host.Write(first));
    ASSERT_EQ(log.WaitFor(1).size(), 1u);
    const Bitmap expected = RenderPage(printer.PageItems(), 576);

    const Bytes second = Concat({Text("Second\n"), {0x1D, 0x56, 0x42, 0x20}});
    ASSERT_TRUE(host.Write(second));
    const auto receipts = log.WaitFor(2);
    ASSERT_EQ(receipts.size(), 2u);

    const std::vector<std::string> paths{out.File("receipt-0001.png"), out.File("receipt-0002.png")};
    EXPECT_EQ(printer.WrittenReceipts(), paths);
    const auto png = ReadPng(paths[0]);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, 576);
    EXPECT_EQ(png->height, 30);  // one line of font 4
    EXPECT_EQ(*png, expected);
    EXPECT_EQ(receipts[0].number, 1);
    EXPECT_EQ(receipts[0].path, paths[0]);
    EXPECT_EQ(receipts[0].height, png->height);

    const auto png2 = ReadPng(paths[1]);
    ASSERT_TRUE(png2.has_value());
    EXPECT_EQ(png2->width, 576);
    EXPECT_EQ(png2->height, 30 + 0x20);  // the line and the feed before the cut
    EXPECT_EQ(receipts[1].number, 2);
    EXPECT_EQ(printer.RenderReceipt().height, 0);  // nothing in progress after a cut
}

TEST(ReceiptTest, TearOffModelWritesItsReceiptWhenTheHostCloses) {
    const OutputDir out("tearoff");
    ReceiptLog log;
    VirtualPrinter printer(RawModel(kHX41, out.Path()), log.Listener());
    ASSERT_TRUE(printer.Start());
    {
        HostLine host(printer.DevicePath());
        ASSERT_TRUE(host.Write(Concat({Text("Torn off\n"), {0x1B, 0x4A, 90}})));
    }
    const auto receipts = log.WaitFor(1);
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].path, out.File("receipt-0001.png"));
    const auto png = ReadPng(receipts[0].path);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, 384);
    EXPECT_EQ(png->height, 30 + 90);
    EXPECT_GT(png->BlackCount(), 0);
}

TEST(ReceiptTest, KnifeModelKeepsTheReceiptOpenWhenTheHostCloses) {
    const OutputDir out("knife");
    ReceiptLog log;
    VirtualPrinter printer(RawModel(kZL12, out.Path()), log.Listener());
    ASSERT_TRUE(printer.Start());
    {
        HostLine host(printer.DevicePath());
        ASSERT_TRUE(host.Write(Text("One\n")));
        ASSERT_TRUE(printer.WaitForReceived(kRawChannel, 4, testing::kPatience));
    }
    HostLine again(printer.DevicePath());
    ASSERT_TRUE(again.Write(Concat({Text("Two\n"), {0x1B, 0x69}})));
    const auto receipts = log.WaitFor(1);
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].height, 2 * 30);  // both lines on the one receipt
}

TEST(ReceiptTest, ReceiptInProgressRendersAndIsWrittenOnRequest) {
    const OutputDir out("request");
    VirtualPrinter quiet(RawModel(kZL12, ""));
    VirtualPrinter printer(RawModel(kZL12, out.Path()));
    for (VirtualPrinter* each : {&quiet, &printer}) {
        ASSERT_TRUE(each->Start());
        HostLine host(each->DevicePath());
        ASSERT_TRUE(host.Write(Text("Pending\n")));
        ASSERT_TRUE(each->WaitForReceived(kRawChannel, 8, testing::kPatience));
    }
    const Bitmap pending = printer.RenderReceipt();
    EXPECT_EQ(pending.width, 576);
    EXPECT_EQ(pending.height, 30);
    EXPECT_GT(pending.BlackCount(), 0);

    EXPECT_EQ(quiet.WriteReceiptNow(), "");  // no output folder
    EXPECT_EQ(quiet.RenderReceipt(), pending);
    EXPECT_EQ(printer.WriteReceiptNow(), out.File("receipt-0001.png"));
    EXPECT_EQ(ReadPng(out.File("receipt-0001.png")), pending);
    EXPECT_EQ(printer.RenderReceipt().height, 0);
    EXPECT_EQ(printer.WriteReceiptNow(), "");  // nothing printed since
    printer.ClearLog();
    EXPECT_EQ(printer.WrittenReceipts().size(), 1u);
}

TEST(ReceiptTest, PngWriterRefusesEmptyBitmapsAndBadPaths) {
    const OutputDir out("png");
    EXPECT_FALSE(WritePng(Bitmap(0, 0), out.File("empty.png")));
    EXPECT_FALSE(WritePng(Bitmap(8, 8), "/nonexistent-folder/x.png"));
    Bitmap odd(13, 3);  // not a whole number of bytes per row
    odd.Set(0, 0);
    odd.Set(12, 2);
    std::filesystem::create_directories(out.Path());
    ASSERT_TRUE(WritePng(odd, out.File("odd.png")));
    EXPECT_EQ(ReadPng(out.File("odd.png")), odd);
}

}  // namespace
}  // namespace morvane::virtualprinter
