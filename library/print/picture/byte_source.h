#pragma once

// Where a decoder's bytes come from: an open file or a block of memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace morvane::picture::detail {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Reads up to n bytes; fewer only at the end of the data or on a read error.
    virtual std::size_t Read(void* destination, std::size_t n) = 0;
    // Moves forward n bytes. May succeed past the end; the next Read then
    // returns short.
    virtual bool Skip(std::uint64_t n) = 0;
    virtual bool Rewind() = 0;

    bool ReadExactly(void* destination, std::size_t n) { return Read(destination, n) == n; }
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::size_t Read(void* destination, std::size_t n) override;
    bool Skip(std::uint64_t n) override;
    bool Rewind() override;

private:
    std::FILE* file_;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Read(void* destination, std::size_t n) override;
    bool Skip(std::uint64_t n) override;
    bool Rewind() override;

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace morvane::picture::detail
