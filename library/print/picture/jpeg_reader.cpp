// JPEG through libjpeg(-turbo). Errors leave the library by longjmp, so the
// function that calls setjmp owns no C++ objects: all state lives in
// JpegDecodeState, whose destructor releases libjpeg whichever way we leave.

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "print/picture/decode_support.h"

namespace morvane::picture::detail {
namespace {

constexpr std::size_t kInputChunk = 16384;
// Wider than the largest chroma subsampling block (4 x 8 pixels).
constexpr JDIMENSION kCropMargin = 32;
// Working memory allowed per pixel the header claims: enough for the
// whole-image coefficient buffer of a progressive file (2 bytes per
// coefficient, up to 4 components) plus fixed overhead.
constexpr long kMemoryPerPixel = 8;
constexpr long kMemoryOverhead = 16L << 20;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

struct SourceManager {
    jpeg_source_mgr base;
    ByteSource* bytes;
    JOCTET buffer[kInputChunk];
};

struct ProgressMonitor {
    jpeg_progress_mgr base;
    int maxScans;
};

[[noreturn]] void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }

void OnMessage(j_common_ptr) {}  // the decoder never prints

// The one warning that says nothing about the data: a newer JFIF revision.
bool HarmlessWarning(int code) { return code == JWRN_JFIF_MAJOR; }

// libjpeg reports damaged image data (data ending early, a marker inside the
// entropy-coded data, bad Huffman codes) as warnings and carries on with
// grey filler. Printed, that is a grey block reported as success, so every
// such warning fails the load.
void OnEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    if (HarmlessWarning(cinfo->err->msg_code)) return;
    OnError(cinfo);
}

void OnInitSource(j_decompress_ptr) {}
void OnTermSource(j_decompress_ptr) {}

boolean OnFillInput(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<SourceManager*>(cinfo->src);
    const std::size_t n = source->bytes->Read(source->buffer, kInputChunk);
    // A truncated file is an error, not a picture padded with grey.
    if (n == 0) ERREXIT(cinfo, JERR_INPUT_EOF);
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = n;
    return TRUE;
}

void OnSkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto& base = cinfo->src;
    auto left = static_cast<std::size_t>(count);
    while (left > base->bytes_in_buffer) {
        left -= base->bytes_in_buffer;
        OnFillInput(cinfo);
    }
    base->next_input_byte += left;
    base->bytes_in_buffer -= left;
}

void OnProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* monitor = reinterpret_cast<ProgressMonitor*>(cinfo->progress);
    // Thousands of tiny progressive scans make a small file very slow to read.
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > monitor->maxScans) {
        ERREXIT(cinfo, JERR_BAD_SCAN_SCRIPT);
    }
}

struct JpegDecodeState {
    jpeg_decompress_struct cinfo{};
    ErrorManager error{};
    SourceManager source{};
    ProgressMonitor progress{};
    bool created = false;
    std::vector<JSAMPLE> row;
    std::vector<std::uint8_t> rgb;

    ~JpegDecodeState() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

// CMYK rows: Adobe files store the inks inverted (255 = no ink).
void CmykToRgb(const JSAMPLE* cmyk, std::uint8_t* rgb, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned ink = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = static_cast<std::uint8_t>((ink * k + 127u) / 255u);
        }
    }
}

bool Run(JpegDecodeState& s, ByteSource& bytes, const DecodeRequest& request, RowSink& sink) {
    jpeg_decompress_struct& cinfo = s.cinfo;
    cinfo.err = jpeg_std_error(&s.error.base);
    s.error.base.error_exit = OnError;
    s.error.base.output_message = OnMessage;
    s.error.base.emit_message = OnEmitMessage;
    if (setjmp(s.error.jump) != 0) {
        if (s.created && cinfo.err->msg_code == JERR_OUT_OF_MEMORY) sink.NoMemory();
        return false;
    }

    jpeg_create_decompress(&cinfo);
    s.created = true;
    cinfo.mem->max_memory_to_use = static_cast<long>(request.limits.maxPixels) * kMemoryPerPixel + kMemoryOverhead;
    s.progress.base.progress_monitor = OnProgress;
    s.progress.maxScans = request.limits.maxJpegScans;
    cinfo.progress = &s.progress.base;

    s.source.bytes = &bytes;
    s.source.base.init_source = OnInitSource;
    s.source.base.fill_input_buffer = OnFillInput;
    s.source.base.skip_input_data = OnSkipInput;
    s.source.base.resync_to_restart = jpeg_resync_to_restart;
    s.source.base.term_source = OnTermSource;
    cinfo.src = &s.source.base;

    jpeg_read_header(&cinfo, TRUE);
    PictureSize kept;
    if (!StartPicture(request, cinfo.image_width, cinfo.image_height, sink, kept)) return false;

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // Only decode the kept columns plus a margin: chroma upsampling at the
    // kept edge then still sees its right-hand neighbours, so the kept pixels
    // equal those of a full decode. The library may widen the window further
    // to its block grid; the row loop ignores the extra pixels.
    const JDIMENSION window = static_cast<JDIMENSION>(kept.width) + kCropMargin;
    if (cinfo.output_width > window) {
        JDIMENSION x = 0;
        JDIMENSION width = window;
        jpeg_crop_scanline(&cinfo, &x, &width);
    }
    if (static_cast<int>(cinfo.output_width) < kept.width) return false;

    s.row.resize(static_cast<std::size_t>(cinfo.output_width) * static_cast<std::size_t>(cinfo.output_components));
    if (cmyk) s.rgb.resize(static_cast<std::size_t>(kept.width) * 3);
    JSAMPROW rowPointer = s.row.data();
    for (int y = 0; y < kept.height; ++y) {
        if (jpeg_read_scanlines(&cinfo, &rowPointer, 1) != 1) return false;
        if (cmyk) {
            CmykToRgb(s.row.data(), s.rgb.data(), kept.width, cinfo.saw_Adobe_marker != 0);
            sink.Row(y, s.rgb.data());
        } else {
            sink.Row(y, s.row.data());
        }
    }
    // Rows below the kept part are never decoded; destroying the decompressor
    // abandons them.
    return true;
}

}  // namespace

bool DecodeJpeg(ByteSource& source, const DecodeRequest& request, RowSink& sink) {
    JpegDecodeState state;
    return Run(state, source, request, sink);
}

}  // namespace morvane::picture::detail
