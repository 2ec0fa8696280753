#pragma once

// Picture decoding seam: a decoder reads a picture file and hands its
// top-left part, cropped to the printer's limits, to a sink one RGB row at a
// time, so that a large photo never has to exist decoded in full.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace morvane::picture {

struct PictureSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// Receives the decoded picture. Rows are 8-bit RGB triplets, already
// composited over opaque white, `kept.width` pixels long.
class RowSink {
public:
    virtual ~RowSink() = default;

    // Called once before any row: `source` is the file's own size, `kept` the
    // top-left part that will be delivered. Returning false abandons the decode.
    virtual bool Start(PictureSize source, PictureSize kept) = 0;

    // One kept row; y counts from the top. On a successful decode every row
    // 0..kept.height-1 arrives exactly once, but not necessarily in order
    // (bottom-up bitmaps and interlaced pictures deliver them as they come).
    virtual void Row(int y, const std::uint8_t* rgb) = 0;

    // The same row of an opaque grey picture, one byte a pixel, `width`
    // (= kept.width) long: a grey picture need not be spread to RGB and
    // weighed back. By default it is spread and handed to Row().
    virtual void GreyRow(int y, const std::uint8_t* grey, int width);

    // Told, before the decode returns false, that it gave up because working
    // memory could not be had (as opposed to a file that cannot be read).
    virtual void NoMemory() {}
};

class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;

    // Decodes the named file (UTF-16) keeping its top-left
    // min(W, maxWidth) x min(H, maxHeight). Returns false, with everything
    // released, when the file is missing, unreadable, malformed or too large, or
    // when nothing would be kept. Rows handed to the sink before a failure are
    // to be discarded.
    virtual bool Decode(const char16_t* fileName, int maxWidth, int maxHeight, RowSink& sink) = 0;

    // The same for a picture file held in memory; the bytes are only read,
    // and only during the call.
    virtual bool DecodeMemory(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight,
                              RowSink& sink) const = 0;
};

// The decoder of the platform the library is built for: the JPEG, PNG, GIF
// and BMP readers over the format libraries on Linux, the Windows Imaging
// Component on Windows.
std::unique_ptr<PictureDecoder> CreatePlatformPictureDecoder();

// A whole decoded (cropped) picture, rows top to bottom, 3 bytes per pixel.
struct RgbPicture {
    PictureSize source;
    PictureSize size;
    std::vector<std::uint8_t> rgb;

    const std::uint8_t* Pixel(int x, int y) const {
        return rgb.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) + static_cast<std::size_t>(x)) * 3;
    }
};

// Sink that gathers the rows into an RgbPicture.
class RgbPictureSink final : public RowSink {
public:
    bool Start(PictureSize source, PictureSize kept) override;
    void Row(int y, const std::uint8_t* rgb) override;

    RgbPicture& Picture() { return picture_; }

private:
    RgbPicture picture_;
};

// Convenience: decode a file into memory. Meant for tests and tools; printing
// goes through LoadMonochromeImage, which never holds the RGB picture.
std::optional<RgbPicture> DecodeToRgb(PictureDecoder& decoder, const char16_t* fileName, int maxWidth, int maxHeight);

}  // namespace morvane::picture
