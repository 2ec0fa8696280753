// PNG output of rendered receipts through libpng's write API. libpng reports
// errors by longjmp, so every function that calls into it sets its own jump
// point and holds no C++ object that the jump would skip.
#include "png_writer.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace morvane::virtualprinter {
namespace {

constexpr png_uint_32 kDotsPerMetre = 8000;  // 8 dots per millimetre, the printers' resolution

// The io pointer is the writer that Open registered with png_set_write_fn.
PngFileWriter& WriterOf(png_structp png) { return *static_cast<PngFileWriter*>(png_get_io_ptr(png)); }

// The message is copied into the writer's fixed buffer before png_longjmp returns to the setjmp in
// whichever method called libpng, and that method then reports it through Fail.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    static_cast<PngFileWriter*>(png_get_error_ptr(png))->NoteLibraryError(message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// A short write is raised as a libpng error, so it ends at the same jump point as the library's
// own errors.
void OnWrite(png_structp png, png_bytep data, std::size_t length) {
    if (!WriterOf(png).WriteBytes(data, length)) png_error(png, "write failed");
}

// Flushing is left to Finish, which flushes the FILE itself.
void OnFlush(png_structp) {}

// Removes what a failed write left at the path: only a regular file, never
// a device, a FIFO or a link that the path happened to name.
void RemoveUnfinished(const std::string& path) {
    struct stat info {};
    // lstat judges a symbolic link as a link and never follows it.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
}

// Packs a row of dots into bits, leftmost dot in the most significant bit; 1
// is white in a grey PNG.
void Pack(const uint8_t* dots, int width, std::vector<uint8_t>& packed) {
    // The row starts all white, with every bit 1, and black dots clear their bits. Dots at x 0 and
    // x 9 give bytes 0x7F and 0xBF, and padding bits past the width stay 1.
    std::fill(packed.begin(), packed.end(), 0xFF);
    for (int x = 0; x < width; ++x) {
        if (dots[x] != 0) packed[static_cast<std::size_t>(x) / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    }
}

}  // namespace

// A file still open at destruction was never finished, so it is removed.
PngFileWriter::~PngFileWriter() { Discard(); }

void PngFileWriter::NoteLibraryError(const char* message) {
    // snprintf truncates into the fixed buffer and allocates nothing on the way to the longjmp.
    std::snprintf(libraryMessage_, sizeof libraryMessage_, "%s", message);
}

bool PngFileWriter::WriteBytes(const uint8_t* data, std::size_t length) {
    // On a short write the errno text is kept, and OnWrite then raises the libpng error.
    if (std::fwrite(data, 1, length, file_) == length) return true;
    std::snprintf(libraryMessage_, sizeof libraryMessage_, "%s", std::strerror(errno));
    return false;
}

bool PngFileWriter::Fail(const std::string& why) {
    error_ = path_ + ": " + why;
    // Fail always returns false, so callers can return its result directly.
    Discard();
    return false;
}

// Drops libpng's state and, unless the file was finished, the file itself.
void PngFileWriter::Discard() {
    if (png_ != nullptr) {
        auto png = static_cast<png_structp>(png_);
        auto info = static_cast<png_infop>(info_);
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        png_ = nullptr;
        info_ = nullptr;
    }
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
        // file_ is still set only when Finish did not complete, so whatever is at the path is
        // removed.
        RemoveUnfinished(path_);
    }
}

bool PngFileWriter::Open(const std::string& path, int width, int height) {
    // Opening again first drops any earlier unfinished file.
    Discard();
    path_ = path;
    error_.clear();
    libraryMessage_[0] = '\0';
    if (width <= 0 || height <= 0) return Fail("empty picture");
    width_ = width;
    // A row packs into the width divided by 8, rounded up, so width 10 needs 2 bytes. white_ is a
    // row of zero dots for BlankRows.
    packed_.assign((static_cast<std::size_t>(width) + 7) / 8, 0xFF);
    white_.assign(static_cast<std::size_t>(width), 0);
    file_ = std::fopen(path.c_str(), "wb");
    // Nothing was created, so there is nothing to remove and Fail is not needed.
    if (file_ == nullptr) {
        error_ = path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
    png_ = png;
    if (png == nullptr) return Fail("out of memory");
    png_infop info = png_create_info_struct(png);
    info_ = info;
    if (info == nullptr) return Fail("out of memory");
    // Errors raised by the libpng calls below come back here with a nonzero value.
    if (setjmp(png_jmpbuf(png)) != 0) return Fail(libraryMessage_);
    png_set_write_fn(png, this, OnWrite, OnFlush);
    // One bit per dot, greyscale, no interlace.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, kDotsPerMetre, kDotsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    return true;
}

bool PngFileWriter::Row(const uint8_t* dots) {
    auto png = static_cast<png_structp>(png_);
    if (png == nullptr) return false;
    Pack(dots, width_, packed_);
    // Each method that enters libpng sets its own jump point, because an earlier one belongs to a
    // frame that has already returned.
    if (setjmp(png_jmpbuf(png)) != 0) return Fail(libraryMessage_);
    png_write_row(png, packed_.data());
    return true;
}

bool PngFileWriter::BlankRows(int count) {
    for (int i = 0; i < count; ++i) {
        if (!Row(white_.data())) return false;
    }
    return true;
}

bool PngFileWriter::Finish() {
    auto png = static_cast<png_structp>(png_);
    // After Finish or Fail, png_ is null, so further rows are refused.
    if (png == nullptr) return false;
    if (setjmp(png_jmpbuf(png)) != 0) return Fail(libraryMessage_);
    png_write_end(png, nullptr);
    auto info = static_cast<png_infop>(info_);
    png_destroy_write_struct(&png, &info);
    png_ = nullptr;
    info_ = nullptr;
    // Buffered bytes reach the disk only now; a full disk shows here.
    const bool flushed = std::fflush(file_) == 0;
    // errno is saved straight after fflush, before any other call can change it.
    const int flushError = errno;
    if (!flushed) return Fail(std::strerror(flushError));
    const int closed = std::fclose(file_);
    file_ = nullptr;
    // file_ is already null, so Discard would not remove the file, and it is removed here.
    if (closed != 0) {
        error_ = path_ + ": " + std::strerror(errno);
        RemoveUnfinished(path_);
        return false;
    }
    return true;
}

bool WritePng(const Bitmap& bitmap, const std::string& path) {
    // On any early return the writer's destructor removes the file.
    PngFileWriter writer;
    if (!writer.Open(path, bitmap.width, bitmap.height)) return false;
    for (int y = 0; y < bitmap.height; ++y) {
        if (!writer.Row(bitmap.dots.data() + static_cast<std::size_t>(y) * bitmap.width)) return false;
    }
    return writer.Finish();
}

PngPageWriter::PngPageWriter(std::string stem, int width, std::int64_t height)
    : stem_(std::move(stem)),
      width_(width),
      height_(height),
      parts_(static_cast<int>((height + kMaxPngRows - 1) / kMaxPngRows)) {}

PngPageWriter::~PngPageWriter() {
    // A page with a part still open was never finished, so it fails and its files are removed.
    if (!failed_ && open_) Fail("not finished");
}

void PngPageWriter::Fail(const std::string& why) {
    // The first failure's reason is kept and later ones are ignored.
    if (failed_) return;
    failed_ = true;
    error_ = why;
    open_ = false;
    part_.Abandon();
    // paths_ is cleared so that Paths never lists removed files.
    for (const std::string& path : paths_) RemoveUnfinished(path);
    paths_.clear();
}

bool PngPageWriter::NextPart() {
    if (open_ && !part_.Finish()) {
        Fail(part_.Error());
        return false;
    }
    open_ = false;
    // The part number follows from rows written, so 1,000,000 rows written makes part 2.
    const int number = static_cast<int>(rowsWritten_ / kMaxPngRows) + 1;
    std::string path = stem_ + ".png";
    if (parts_ > 1) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "-%03d.png", number);
        path = stem_ + suffix;
    }
    // The last part gets only the rows left: at height 2,500,000 the third part has 500,000.
    partRows_ = static_cast<int>(std::min<std::int64_t>(kMaxPngRows, height_ - rowsWritten_));
    rowsInPart_ = 0;
    // The path is recorded before Open, so Fail also removes a file that a failed Open left.
    paths_.push_back(path);
    if (!part_.Open(path, width_, partRows_)) {
        Fail(part_.Error());
        return false;
    }
    open_ = true;
    return true;
}

void PngPageWriter::Rows(const uint8_t* dots, int count) {
    for (int i = 0; i < count && !failed_; ++i) {
        if (rowsWritten_ >= height_) return Fail("more rows than announced");
        // A part is opened lazily, at the first row and whenever the current part is full.
        if ((!open_ || rowsInPart_ == partRows_) && !NextPart()) return;
        if (!part_.Row(dots + static_cast<std::size_t>(i) * width_)) return Fail(part_.Error());
        ++rowsInPart_;
        ++rowsWritten_;
    }
}

void PngPageWriter::BlankRows(std::int64_t count) {
    while (count > 0 && !failed_) {
        if (rowsWritten_ >= height_) return Fail("more rows than announced");
        if ((!open_ || rowsInPart_ == partRows_) && !NextPart()) return;
        // A run is clipped at the part's end. 300 blank rows with 100 rows of room are written as
        // 100 rows, then 200 in the next part.
        const int run = static_cast<int>(std::min<std::int64_t>(count, partRows_ - rowsInPart_));
        if (!part_.BlankRows(run)) return Fail(part_.Error());
        rowsInPart_ += run;
        rowsWritten_ += run;
        count -= run;
    }
}

bool PngPageWriter::Finish() {
    if (failed_) return false;
    // Finishing needs exactly the announced number of rows.
    if (rowsWritten_ != height_) {
        Fail("fewer rows than announced");
        return false;
    }
    if (open_) {
        open_ = false;
        if (!part_.Finish()) {
            Fail(part_.Error());
            return false;
        }
    }
    return true;
}

}  // namespace morvane::virtualprinter
