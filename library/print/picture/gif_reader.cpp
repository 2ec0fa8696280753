// GIF through giflib: the first frame, placed on the logical screen. Screen
// areas outside the frame and the transparent colour come out white.

#include <algorithm>
#include <memory>
#include <vector>

#include <gif_lib.h>

#include "print/picture/decode_support.h"

namespace morvane::picture::detail {
namespace {

// giflib calls this for input bytes, reading from the ByteSource that DGifOpen stored as UserData;
// it returns the count actually read, and a length of zero or less reads nothing.
int OnRead(GifFileType* gif, GifByteType* data, int length) {
    if (length <= 0) return 0;
    auto* bytes = static_cast<ByteSource*>(gif->UserData);
    return static_cast<int>(bytes->Read(data, static_cast<std::size_t>(length)));
}

// Lets GifHandle close the file through DGifCloseFile on every return from DecodeGif; the close's
// error code is dropped.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// Skips extension blocks up to the first image descriptor, remembering the
// transparent colour of the graphic control block that precedes it.
bool FindFirstImage(GifFileType* gif, int& transparentIndex) {
    transparentIndex = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
        if (type != EXTENSION_RECORD_TYPE) return false;  // terminator before any image
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
        // block[0] is the sub-block's length, and a graphic control block needs at least 4 bytes
        // to parse; a later control block before the image overrides an earlier one's transparent
        // index.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
            GraphicsControlBlock control{};
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                transparentIndex = control.TransparentColor;
            }
        }
        // The remaining sub-blocks of the extension are read and discarded, so the next
        // DGifGetRecordType starts at a record boundary.
        while (block != nullptr) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
        }
    }
}

// Turns one frame line of colour indices into an RGB row keptWidth pixels wide, in one reused
// buffer; it keeps references to the frame and colour map, so it must not outlive the GifFileType.
class FrameRenderer {
public:
    FrameRenderer(const GifImageDesc& frame, const ColorMapObject& colours, int transparentIndex, int keptWidth)
        : frame_(frame),
          colours_(colours),
          transparentIndex_(transparentIndex),
          keptWidth_(keptWidth),
          rgb_(static_cast<std::size_t>(keptWidth) * 3, 255) {}

    // For screen rows above or below the frame. The returned pointer is the shared buffer, valid
    // only until the next call.
    const std::uint8_t* WhiteRow() {
        std::fill(rgb_.begin(), rgb_.end(), std::uint8_t{255});
        return rgb_.data();
    }

    const std::uint8_t* Render(const GifPixelType* line) {
        // Frame columns at or past kept width are never drawn; columns left of Left or from end on
        // are screen area.
        const int end = std::min(keptWidth_, frame_.Left + frame_.Width);
        std::uint8_t* out = rgb_.data();
        for (int x = 0; x < keptWidth_; ++x, out += 3) {
            const bool inFrame = x >= frame_.Left && x < end;
            const int index = inFrame ? line[x - frame_.Left] : transparentIndex_;
            if (!inFrame || index == transparentIndex_) {
                out[0] = out[1] = out[2] = 255;
            } else if (index >= colours_.ColorCount) {
                out[0] = out[1] = out[2] = 0;  // index past the colour table
            } else {
                const GifColorType& colour = colours_.Colors[index];
                out[0] = colour.Red;
                out[1] = colour.Green;
                out[2] = colour.Blue;
            }
        }
        return rgb_.data();
    }

private:
    const GifImageDesc& frame_;
    const ColorMapObject& colours_;
    int transparentIndex_;
    int keptWidth_;
    std::vector<std::uint8_t> rgb_;
};

// Frame line n lands on this row of the frame (interlaced files send rows
// 0, 8, 16.. then 4, 12.. then 2, 6.. then 1, 3..).
int FrameRow(int line, int height, bool interlaced) {
    if (!interlaced) return line;
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (line < rows) return kStart[pass] + line * kStep[pass];
        line -= rows;
    }
    // Only reached when line is at or past height.
    return -1;
}

}  // namespace

bool DecodeGif(ByteSource& source, const DecodeRequest& request, RowSink& sink) {
    int error = 0;
    GifHandle gif(DGifOpen(&source, OnRead, &error));
    if (!gif) return false;
    int transparentIndex = NO_TRANSPARENT_COLOR;
    if (!FindFirstImage(gif.get(), transparentIndex)) return false;

    const GifImageDesc& frame = gif->Image;
    // The frame's own colour map wins over the screen's global one; with neither, nothing can be
    // drawn.
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr || colours->Colors == nullptr) return false;
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) return false;

    // The picture is the logical screen, grown if the frame reaches past it.
    const std::int64_t width = std::max<std::int64_t>(gif->SWidth, std::int64_t{frame.Left} + frame.Width);
    // Computed in 64 bits so an offset plus size near the int limit cannot overflow; StartPicture
    // gets the full size and fills in the kept part.
    const std::int64_t height = std::max<std::int64_t>(gif->SHeight, std::int64_t{frame.Top} + frame.Height);
    PictureSize kept;
    if (!StartPicture(request, width, height, sink, kept)) return false;

    FrameRenderer renderer(frame, *colours, transparentIndex, kept.width);
    // All white rows are handed on before any frame line is read.
    for (int y = 0; y < kept.height; ++y) {
        if (y < frame.Top || y >= frame.Top + frame.Height) sink.Row(y, renderer.WhiteRow());
    }
    // Frame rows that fall inside the kept height: with 100 kept rows, Top 90 and Height 50, only
    // 10. Reading stops once they are delivered, so the rest of the frame is never decoded.
    const int wanted = std::clamp(kept.height - frame.Top, 0, frame.Height);
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    for (int n = 0, delivered = 0; delivered < wanted; ++n) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return false;
        const int y = frame.Top + FrameRow(n, frame.Height, frame.Interlace);
        // FrameRow's -1 ends the decode as a failure.
        if (y - frame.Top < 0) return false;
        // Interlaced lines landing below the kept part are still read to advance the decoder, but
        // are neither handed on nor counted.
        if (y < kept.height) {
            sink.Row(y, renderer.Render(line.data()));
            ++delivered;
        }
    }
    return true;
}

}  // namespace morvane::picture::detail
