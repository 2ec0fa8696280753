/*
 * Implements the two byte sources decoders read from: FileSource forwards reads, skips and rewinds
 * to a stdio stream and closes it when destroyed, while MemorySource moves a cursor over a span it
 * does not own.
 */
#include "print/picture/byte_source.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <sys/types.h>

namespace morvane::picture::detail {

FileSource::~FileSource() {
    if (file_ != nullptr) std::fclose(file_);
}

std::size_t FileSource::Read(void* destination, std::size_t n) { return std::fread(destination, 1, n, file_); }

bool FileSource::Skip(std::uint64_t n) {
    // A count off_t cannot hold would turn negative in the cast, so it fails instead of seeking.
    if (n > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    return fseeko(file_, static_cast<off_t>(n), SEEK_CUR) == 0;
}

bool FileSource::Rewind() { return fseeko(file_, 0, SEEK_SET) == 0; }

std::size_t MemorySource::Read(void* destination, std::size_t n) {
    const std::size_t count = std::min(n, bytes_.size() - position_);
    if (count > 0) std::memcpy(destination, bytes_.data() + position_, count);
    position_ += count;
    return count;
}

bool MemorySource::Skip(std::uint64_t n) {
    const std::uint64_t left = bytes_.size() - position_;
    // A skip past the end leaves the cursor at the size and still succeeds, so the next Read
    // returns 0.
    position_ = n >= left ? bytes_.size() : position_ + static_cast<std::size_t>(n);
    return true;
}

bool MemorySource::Rewind() {
    position_ = 0;
    return true;
}

}  // namespace morvane::picture::detail
