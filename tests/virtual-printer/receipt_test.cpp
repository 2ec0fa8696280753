// Receipts: cut into PNG files by the cuts, by the host closing the line of
// a tear-off model, and on request.
#include <fcntl.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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
    std::vector<WrittenReceipt> WaitFor(std::size_t count, std::chrono::milliseconds limit = testing::kPatience) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, limit, [&] { return receipts_.size() >= count; });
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
    ASSERT_TRUE(host.Write(Text("First receipt\n")));
    ASSERT_TRUE(printer.WaitForReceived(kRawChannel, 14, testing::kPatience));
    const Bitmap expected = printer.Inspect(&PrinterView::RenderReceipt);
    ASSERT_TRUE(host.Write({0x1B, 0x69}));
    ASSERT_EQ(log.WaitFor(1).size(), 1u);

    const Bytes second = Concat({Text("Second\n"), {0x1D, 0x56, 0x42, 0x20}});
    ASSERT_TRUE(host.Write(second));
    const auto receipts = log.WaitFor(2);
    ASSERT_EQ(receipts.size(), 2u);

    const std::vector<std::string> paths{out.File("receipt-0001.png"), out.File("receipt-0002.png")};
    EXPECT_EQ(printer.Inspect(&PrinterView::WrittenReceipts), paths);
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
    EXPECT_EQ(printer.Inspect(&PrinterView::RenderReceipt).height, 0);  // nothing in progress after a cut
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
    const Bitmap pending = printer.Inspect(&PrinterView::RenderReceipt);
    EXPECT_EQ(pending.width, 576);
    EXPECT_EQ(pending.height, 30);
    EXPECT_GT(pending.BlackCount(), 0);

    EXPECT_EQ(quiet.WriteReceiptNow(), "");  // no output folder
    EXPECT_EQ(quiet.Inspect(&PrinterView::RenderReceipt), pending);
    EXPECT_EQ(printer.WriteReceiptNow(), out.File("receipt-0001.png"));
    EXPECT_EQ(ReadPng(out.File("receipt-0001.png")), pending);
    EXPECT_EQ(printer.Inspect(&PrinterView::RenderReceipt).height, 0);
    EXPECT_EQ(printer.WriteReceiptNow(), "");  // nothing printed since
    printer.ClearLog();
    EXPECT_EQ(printer.Inspect(&PrinterView::WrittenReceipts).size(), 1u);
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

// A band of 24 black rows across 576 dots: 1728 bytes FF as 27 runs of 63
// and one of 27.
Bytes BlackBand576() {
    Bytes band{0x1B, 0x2A, 0x12, 72, 24, 0x00};
    for (int run = 0; run < 27; ++run) band.insert(band.end(), {0xFF, 0xFF});
    band.insert(band.end(), {0xC0 + 27, 0xFF});
    return band;
}

// A picture job: `bands` black bands with their line feeds.
Bytes PictureJob(int bands) {
    Bytes job;
    for (int i = 0; i < bands; ++i) {
        const Bytes band = BlackBand576();
        job.insert(job.end(), band.begin(), band.end());
        job.push_back(0x0A);
    }
    return job;
}

struct EndingCase {
    std::string name;
    int model;
    bool toFolder;
    bool hostCloses;  // the receipt ends by the host closing the line, not by a cut
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class EndedReceipt : public ::testing::TestWithParam<EndingCase> {};

// A printer that runs for long must not hold what it printed before: once a
// receipt ends (and is written, with a folder) its items are let go.
TEST_P(EndedReceipt, IsLetGo) {
    const EndingCase& c = GetParam();
    const OutputDir out("release-" + c.name);
    ReceiptLog log;
    VirtualPrinter printer(RawModel(c.model, c.toFolder ? out.Path() : ""), log.Listener());
    ASSERT_TRUE(printer.Start());
    const Bytes job = c.hostCloses ? PictureJob(10) : Concat({PictureJob(10), {0x1B, 0x69}});
    constexpr int kJobs = 5;
    for (int n = 1; n <= kJobs; ++n) {
        {
            HostLine host(printer.DevicePath());
            ASSERT_TRUE(host.Write(job));
            ASSERT_TRUE(printer.WaitForReceived(kRawChannel, job.size() * n, testing::kPatience));
        }
        if (c.toFolder) {
            ASSERT_EQ(log.WaitFor(n).size(), static_cast<std::size_t>(n));
        }
        if (!c.toFolder && c.hostCloses) {
            // Nothing announces the end of a receipt that is not written.
            const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
            while (!printer.Inspect(&PrinterView::PageItems).empty() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(printer.Inspect(&PrinterView::PageItems).empty()) << "after job " << n;
        EXPECT_EQ(printer.Inspect(&PrinterView::RenderReceipt).height, 0);
    }
    EXPECT_EQ(printer.Inspect(&PrinterView::WrittenReceipts).size(), c.toFolder ? std::size_t{kJobs} : 0u);

    // The receipt in progress is kept until it ends.
    HostLine host(printer.DevicePath());
    ASSERT_TRUE(host.Write(PictureJob(1)));
    ASSERT_TRUE(printer.WaitForReceived(kRawChannel, job.size() * kJobs + PictureJob(1).size(), testing::kPatience));
    EXPECT_EQ(printer.Inspect(&PrinterView::PageItems).size(), 2u);
    EXPECT_EQ(printer.Inspect(&PrinterView::RenderReceipt).height, 30);  // the band within the line spacing
}

INSTANTIATE_TEST_SUITE_P(Endings, EndedReceipt,
                         ::testing::Values(EndingCase{"CutWritten", kZL12, true, false},
                                           EndingCase{"CutWithoutFolder", kZL12, false, false},
                                           EndingCase{"TornOffWritten", kHX41, true, true},
                                           EndingCase{"TornOffWithoutFolder", kHX41, false, true}),
                         [](const auto& testCase) { return testCase.param.name; });

// Width and height from a PNG's head, without reading its rows.
std::optional<std::pair<int, int>> PngSize(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
    const std::pair<int, int> size{static_cast<int>(image.width), static_cast<int>(image.height)};
    png_image_free(&image);
    return size;
}

TEST(ReceiptTest, ReceiptTallerThanOnePngHoldsIsWrittenInParts) {
    const OutputDir out("tall");
    ReceiptLog log;
    VirtualPrinter printer(RawModel(kZL12, out.Path()), log.Listener());
    ASSERT_TRUE(printer.Start());
    HostLine host(printer.DevicePath());
    // Two million dots of feed (7843 x 255 + 35), a line of text, a cut.
    constexpr std::int64_t kFeed = 2'000'000;
    Bytes feeds;
    for (std::int64_t fed = 0; fed < kFeed;) {
        const auto step = static_cast<uint8_t>(std::min<std::int64_t>(255, kFeed - fed));
        feeds.insert(feeds.end(), {0x1B, 0x4A, step});
        fed += step;
    }
    ASSERT_TRUE(host.Write(Concat({feeds, Text("Tall\n"), {0x1B, 0x69}})));
    // Two million rows take a while to compress on a busy machine.
    const auto receipts = log.WaitFor(1, std::chrono::minutes(2));
    ASSERT_EQ(receipts.size(), 1u);
    const std::vector<std::string> parts{out.File("receipt-0001-001.png"), out.File("receipt-0001-002.png"),
                                         out.File("receipt-0001-003.png")};
    EXPECT_EQ(receipts[0].paths, parts);
    EXPECT_EQ(receipts[0].path, parts[0]);
    EXPECT_EQ(receipts[0].height, kFeed + 30);
    EXPECT_EQ(printer.Inspect(&PrinterView::WrittenReceipts), parts);
    EXPECT_EQ(PngSize(parts[0]), (std::pair{576, 1'000'000}));
    EXPECT_EQ(PngSize(parts[1]), (std::pair{576, 1'000'000}));
    EXPECT_EQ(PngSize(parts[2]), (std::pair{576, 30}));

    // The last part holds the line as it prints on a receipt of its own.
    VirtualPrinter plain(RawModel(kZL12, ""));
    ASSERT_TRUE(plain.Start());
    HostLine plainHost(plain.DevicePath());
    ASSERT_TRUE(plainHost.Write(Text("Tall\n")));
    ASSERT_TRUE(plain.WaitForReceived(kRawChannel, 5, testing::kPatience));
    EXPECT_EQ(ReadPng(parts[2]), plain.Inspect(&PrinterView::RenderReceipt));
}

// Files of this process may grow to `bytes` only, as on a disk that is
// full; a write past that fails instead of stopping the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = SIG_DFL;
};

// Standard error of this process caught in a pipe, which no file size limit touches.
class StandardErrorCatcher {
public:
    StandardErrorCatcher() {
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(pipe_[1], STDERR_FILENO);
    }
    ~StandardErrorCatcher() { Text(); }
    StandardErrorCatcher(const StandardErrorCatcher&) = delete;
    StandardErrorCatcher& operator=(const StandardErrorCatcher&) = delete;

    // Puts standard error back and gives what was written to it.
    std::string Text() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
            ::close(pipe_[1]);
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::read(pipe_[0], buffer, sizeof buffer)) > 0) text_.append(buffer, static_cast<std::size_t>(n));
            ::close(pipe_[0]);
        }
        return text_;
    }

private:
    int pipe_[2] = {-1, -1};
    int saved_ = -1;
    std::string text_;
};

TEST(ReceiptTest, FailedWriteLeavesNoFileAndSaysSoOnStandardError) {
    const OutputDir out("full");
    std::filesystem::create_directories(out.Path());
    ReceiptLog log;
    VirtualPrinter printer(RawModel(kZL12, out.Path()), log.Listener());
    ASSERT_TRUE(printer.Start());
    HostLine host(printer.DevicePath());
    const Bytes first = Concat({Text("Lost\n"), {0x1B, 0x69}});
    std::string errors;
    {
        StandardErrorCatcher catcher;
        const FileSizeLimit full(64);  // the PNG's head fits, its rows do not
        ASSERT_TRUE(host.Write(first));
        ASSERT_TRUE(printer.WaitForReceived(kRawChannel, first.size(), testing::kPatience));
        errors = catcher.Text();
    }
    EXPECT_NE(errors.find("receipt 1 not written: " + out.File("receipt-0001.png")), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(out.File("receipt-0001.png")));
    EXPECT_TRUE(printer.Inspect(&PrinterView::WrittenReceipts).empty());
    EXPECT_TRUE(printer.Inspect(&PrinterView::PageItems).empty());  // the lost receipt is not kept either

    // The next receipt is written as usual, under the next number.
    ASSERT_TRUE(host.Write(Concat({Text("Kept\n"), {0x1B, 0x69}})));
    const auto receipts = log.WaitFor(1);
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].path, out.File("receipt-0002.png"));
    EXPECT_TRUE(ReadPng(receipts[0].path).has_value());
}

}  // namespace
}  // namespace morvane::virtualprinter
