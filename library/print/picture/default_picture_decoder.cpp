/*
 * Picks the reader for a picture from its first bytes and runs it on a file or a block of memory.
 * Both entry points wrap their input in a ByteSource and build a DecodeRequest from the caller's
 * bounds and the stored limits. DecodeSource reads up to eight bytes, rewinds, sniffs the format
 * and hands the source to the matching reader. Running out of memory while decoding is reported to
 * the sink and counts as a failed load.
 */
#include "print/picture/default_picture_decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "print/picture/byte_source.h"
#include "print/picture/decode_support.h"
#include "print/picture/file_name.h"
#include "print/picture/monochrome.h"

namespace morvane::picture {
namespace {

// Opens a picture file for reading, or null. Only a regular file is a
// picture: a FIFO or a device could block the caller forever waiting for
// bytes, so the open never waits (O_NONBLOCK) and anything else is refused.
std::FILE* OpenRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info {};
    // The checks run on the open descriptor, so they describe the file that will be read; clearing
    // O_NONBLOCK afterwards restores blocking reads.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    // If fdopen fails, nothing owns the descriptor, so it is closed here; on success the FILE owns
    // it.
    if (file == nullptr) ::close(fd);
    return file;
}

bool DecodeSource(detail::ByteSource& source, const detail::DecodeRequest& request, RowSink& sink) {
    std::uint8_t head[8] = {};
    // A source shorter than eight bytes gives a shorter head, which can still match a short
    // signature such as the two-byte BMP one.
    const std::size_t length = source.Read(head, sizeof head);
    // Rewinding puts the source back at byte 0 so the reader sees the signature again; a failed
    // rewind fails the load.
    if (!source.Rewind()) return false;
    try {
        switch (SniffFormat({head, length})) {
            case PictureFormat::kJpeg:
                return detail::DecodeJpeg(source, request, sink);
            case PictureFormat::kPng:
                return detail::DecodePng(source, request, sink);
            case PictureFormat::kGif:
                return detail::DecodeGif(source, request, sink);
            case PictureFormat::kBmp:
                return detail::DecodeBmp(source, request, sink);
            case PictureFormat::kUnknown:
                break;
        }
    } catch (const std::bad_alloc&) {
        // A picture whose working memory cannot be had is a failed load.
        sink.NoMemory();
    }
    // Reached for an unknown format and after a caught bad_alloc.
    return false;
}

}  // namespace

PictureFormat SniffFormat(std::span<const std::uint8_t> head) {
    auto startsWith = [head](std::initializer_list<std::uint8_t> magic) {
        // A head shorter than the signature never matches, so std::equal never reads past it.
        return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
    };
    if (startsWith({0xFF, 0xD8, 0xFF})) return PictureFormat::kJpeg;
    if (startsWith({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return PictureFormat::kPng;
    if (startsWith({'G', 'I', 'F', '8', '7', 'a'}) || startsWith({'G', 'I', 'F', '8', '9', 'a'})) {
        return PictureFormat::kGif;
    }
    if (startsWith({'B', 'M'})) return PictureFormat::kBmp;
    return PictureFormat::kUnknown;
}

bool DefaultPictureDecoder::Decode(const char16_t* fileName, int maxWidth, int maxHeight, RowSink& sink) {
    const std::optional<std::string> path = NarrowFileName(fileName);
    if (!path) return false;
    std::FILE* file = OpenRegularFile(*path);
    if (file == nullptr) return false;
    detail::FileSource source(file);
    // The FileSource closes the file when this returns, whatever the result.
    return DecodeSource(source, {maxWidth, maxHeight, limits_}, sink);
}

bool DefaultPictureDecoder::DecodeMemory(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight,
                                         RowSink& sink) const {
    detail::MemorySource source(bytes);
    return DecodeSource(source, {maxWidth, maxHeight, limits_}, sink);
}

std::unique_ptr<PictureDecoder> CreatePlatformPictureDecoder() { return std::make_unique<DefaultPictureDecoder>(); }

std::unique_ptr<std::uint8_t[]> LoadMonochromeImageFromMemory(const DefaultPictureDecoder& decoder,
                                                              std::span<const std::uint8_t> bytes, int* maxWidth,
                                                              int* maxHeight) {
    // The lambda runs DecodeMemory on the same bytes with whatever bounds and sink LoadMonochrome
    // passes it.
    return LoadMonochrome([&](int w, int h, RowSink& sink) { return decoder.DecodeMemory(bytes, w, h, sink); },
                          maxWidth, maxHeight);
}

}  // namespace morvane::picture
