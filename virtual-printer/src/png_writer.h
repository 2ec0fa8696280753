// PNG output row by row, so that a receipt never has to exist drawn in full
// to be written, and parted output for receipts taller than one PNG holds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "morvane/receipt_renderer.h"

namespace morvane::virtualprinter {

// The tallest picture put in one file: libpng, and most readers built on
// it, refuse taller pictures unless told otherwise.
inline constexpr int kMaxPngRows = 1000000;

// One 1-bit greyscale PNG file (black dots black), written row by row. A
// file that was not finished without error is removed, so a failed write
// never leaves an empty or cut-off picture behind.
class PngFileWriter {
public:
    PngFileWriter() = default;
    ~PngFileWriter();
    PngFileWriter(const PngFileWriter&) = delete;
    PngFileWriter& operator=(const PngFileWriter&) = delete;

    // Creates the file and writes the head of a width x height picture.
    bool Open(const std::string& path, int width, int height);
    // The next row: width bytes, one per dot (1 black, 0 white).
    bool Row(const uint8_t* dots);
    // The same white row `count` times.
    bool BlankRows(int count);
    // Writes the end and closes the file.
    bool Finish();
    // Stops writing and removes the file unless it was finished.
    void Abandon() { Discard(); }
    // Why the last call failed, with the file's path.
    const std::string& Error() const { return error_; }

    // libpng's callbacks reach the writer through these.
    void NoteLibraryError(const char* message);
    bool WriteBytes(const uint8_t* data, std::size_t length);

private:
    bool Fail(const std::string& why);
    void Discard();

    std::string path_;
    std::FILE* file_ = nullptr;
    void* png_ = nullptr;   // png_structp
    void* info_ = nullptr;  // png_infop
    int width_ = 0;
    std::vector<uint8_t> packed_;
    std::vector<uint8_t> white_;
    std::string error_;
    char libraryMessage_[160] = {};
};

// Takes a page's rows and writes them as one PNG, or, when the page is
// taller than kMaxPngRows, as numbered parts of at most that many rows.
// Any failure removes every file of the page.
class PngPageWriter final : public PageRowSink {
public:
    // A page of one part is written as `stem`.png, a taller one as
    // `stem`-001.png, `stem`-002.png, ... from the top.
    PngPageWriter(std::string stem, int width, std::int64_t height);
    ~PngPageWriter() override;

    void Rows(const uint8_t* dots, int count) override;
    void BlankRows(std::int64_t count) override;
    // True when every row arrived and every file was written.
    bool Finish();

    const std::vector<std::string>& Paths() const { return paths_; }
    const std::string& Error() const { return error_; }

private:
    bool NextPart();
    void Fail(const std::string& why);

    const std::string stem_;
    const int width_;
    const std::int64_t height_;
    const int parts_;
    std::int64_t rowsWritten_ = 0;
    int rowsInPart_ = 0;
    int partRows_ = 0;
    PngFileWriter part_;
    bool open_ = false;
    bool failed_ = false;
    std::vector<std::string> paths_;
    std::string error_;
};

}  // namespace morvane::virtualprinter
