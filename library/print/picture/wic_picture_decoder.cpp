#include "print/picture/wic_picture_decoder.h"

#include <objbase.h>
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "print/picture/decode_support.h"

namespace morvane::picture {
namespace {

// Rows copied out of the decoder per CopyPixels call.
constexpr int kBandRows = 64;

// Owns one COM interface pointer.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    T* operator->() const { return pointer_; }
    T* Get() const { return pointer_; }
    T** Out() { return &pointer_; }
    void** OutVoid() { return reinterpret_cast<void**>(&pointer_); }

private:
    T* pointer_ = nullptr;
};

// COM for the length of one load. A thread that already runs COM in another
// mode keeps it (the imaging factory works in either).
class ComSession {
public:
    ComSession() {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        usable_ = SUCCEEDED(result) || result == RPC_E_CHANGED_MODE;
        uninitialize_ = SUCCEEDED(result);
    }
    ~ComSession() {
        if (uninitialize_) CoUninitialize();
    }
    ComSession(const ComSession&) = delete;
    ComSession& operator=(const ComSession&) = delete;

    bool Usable() const { return usable_; }

private:
    bool usable_ = false;
    bool uninitialize_ = false;
};

// Blue, green, red, alpha (not premultiplied) over opaque white, as RGB.
void BgraOverWhite(const std::uint8_t* bgra, std::uint8_t* rgb, int width) {
    for (int x = 0; x < width; ++x, bgra += 4, rgb += 3) {
        const unsigned alpha = bgra[3];
        for (int c = 0; c < 3; ++c) {
            const std::uint8_t value = bgra[2 - c];
            rgb[c] = alpha == 255 ? value : detail::OverWhite(value, alpha);
        }
    }
}

// An open file, closed when it goes.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

// Only a file on a disk is a picture: a device or a pipe (COM1, NUL,
// \\.\pipe\...) could keep the caller waiting for bytes forever.
HANDLE OpenDiskFile(const char16_t* fileName) {
    // wchar_t is UTF-16 on Windows: the name is used as it is.
    const HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(fileName), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || GetFileType(file) == FILE_TYPE_DISK) return file;
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

// The formats the library documents, on every platform alike: the imaging
// component would also take TIFF, icons and whatever codecs are installed.
bool IsDocumentedFormat(IWICBitmapDecoder& decoder) {
    GUID format{};
    if (FAILED(decoder.GetContainerFormat(&format))) return false;
    return IsEqualGUID(format, GUID_ContainerFormatJpeg) || IsEqualGUID(format, GUID_ContainerFormatPng) ||
           IsEqualGUID(format, GUID_ContainerFormatGif) || IsEqualGUID(format, GUID_ContainerFormatBmp);
}

bool DecodeFrame(IWICBitmapFrameDecode& frame, const detail::DecodeRequest& request, RowSink& sink) {
    UINT width = 0;
    UINT height = 0;
    if (FAILED(frame.GetSize(&width, &height))) return false;
    PictureSize kept;
    if (!detail::StartPicture(request, width, height, sink, kept)) return false;

    ComRef<IWICBitmapSource> bgra;
    if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, &frame, bgra.Out()))) return false;

    const UINT stride = static_cast<UINT>(kept.width) * 4;
    const int bandRows = std::min(kBandRows, kept.height);
    std::vector<std::uint8_t> band(static_cast<std::size_t>(stride) * static_cast<std::size_t>(bandRows));
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kept.width) * 3);
    for (int top = 0; top < kept.height; top += bandRows) {
        const int rows = std::min(bandRows, kept.height - top);
        // Only the kept rectangle is decoded and converted.
        const WICRect rect{0, top, kept.width, rows};
        if (FAILED(bgra->CopyPixels(&rect, stride, stride * static_cast<UINT>(rows), band.data()))) return false;
        for (int row = 0; row < rows; ++row) {
            BgraOverWhite(band.data() + static_cast<std::size_t>(row) * stride, rgb.data(), kept.width);
            sink.Row(top + row, rgb.data());
        }
    }
    return true;
}

// The first frame of what the decoder reads, if it is one of the
// documented formats.
bool DecodeFirstFrame(IWICBitmapDecoder& decoder, const detail::DecodeRequest& request, RowSink& sink) {
    if (!IsDocumentedFormat(decoder)) return false;
    ComRef<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder.GetFrame(0, frame.Out()))) return false;
    return DecodeFrame(*frame.Get(), request, sink);
}

}  // namespace

bool WicPictureDecoder::DecodeMemory(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight,
                                     RowSink& sink) const {
    if (bytes.empty() || bytes.size() > MAXDWORD || maxWidth <= 0 || maxHeight <= 0) return false;
    const ComSession com;
    if (!com.Usable()) return false;
    try {
        ComRef<IWICImagingFactory> factory;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    factory.OutVoid())))
            return false;
        ComRef<IWICStream> stream;
        if (FAILED(factory->CreateStream(stream.Out()))) return false;
        // WIC only reads through the stream; the signature just lacks const.
        if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))))
            return false;
        ComRef<IWICBitmapDecoder> decoder;
        if (FAILED(
                factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Out())))
            return false;
        return DecodeFirstFrame(*decoder.Get(), {maxWidth, maxHeight, limits_}, sink);
    } catch (const std::bad_alloc&) {
        sink.NoMemory();
        return false;
    }
}

bool WicPictureDecoder::Decode(const char16_t* fileName, int maxWidth, int maxHeight, RowSink& sink) {
    if (fileName == nullptr || maxWidth <= 0 || maxHeight <= 0) return false;
    const ComSession com;
    if (!com.Usable()) return false;
    try {
        ComRef<IWICImagingFactory> factory;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    factory.OutVoid())))
            return false;
        // Declared before the decoder, so that it stays open while the decoder reads it.
        const FileHandle file(OpenDiskFile(fileName));
        if (file.Get() == INVALID_HANDLE_VALUE) return false;
        ComRef<IWICBitmapDecoder> decoder;
        if (FAILED(factory->CreateDecoderFromFileHandle(reinterpret_cast<ULONG_PTR>(file.Get()), nullptr,
                                                        WICDecodeMetadataCacheOnDemand, decoder.Out())))
            return false;
        return DecodeFirstFrame(*decoder.Get(), {maxWidth, maxHeight, limits_}, sink);
    } catch (const std::bad_alloc&) {
        // A picture whose working memory cannot be had is a failed load.
        sink.NoMemory();
        return false;
    }
}

std::unique_ptr<PictureDecoder> CreatePlatformPictureDecoder() { return std::make_unique<WicPictureDecoder>(); }

}  // namespace morvane::picture
