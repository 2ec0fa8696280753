/*
 * Loads bitmap fonts in the two PSF formats, plain or gzip-compressed, and answers which glyph
 * draws a character and whether a given dot of a glyph is set. Parse reads the header and checks
 * the sizes against the buffer. It then copies each glyph's rows into one packed array. Finally it
 * builds a map from characters to glyphs, either from the file's Unicode table or, when the file
 * has none, by mapping each glyph index to the same code point. GlyphFor and Dot only read that
 * state.
 */
#include "psf_font.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace morvane::virtualprinter {
namespace {

// The first format's header is the magic, a mode byte and a byte that gives the glyph height.
constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02;
constexpr uint8_t kPsf1ModeHasSequences = 0x04;
constexpr std::size_t kPsf1HeaderBytes = 4;
// In the first format's table each entry is a little-endian 16-bit value; these two values end a
// glyph's entry and start its sequences.
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1StartSequence = 0xFFFE;

// The second format has a 32-byte header of little-endian 32-bit fields after this magic; its
// table is UTF-8 with single-byte marks.
constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t kPsf2HasTable = 0x01;
constexpr std::size_t kPsf2HeaderBytes = 32;
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2StartSequence = 0xFE;

// The caller keeps at + 3 inside the span.
uint32_t Le32(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Decodes one UTF-8 sequence at pos; advances pos. Malformed input gives
// nothing and skips one byte.
std::optional<char32_t> NextUtf8(std::span<const uint8_t> bytes, std::size_t& pos) {
    // The caller keeps pos inside the span. E.g. C3 A9 gives 0xE9 and moves pos on by 2. A
    // sequence cut short returns nothing and leaves pos at the byte that broke it.
    const uint8_t lead = bytes[pos++];
    int extra = 0;
    char32_t value = 0;
    if (lead < 0x80) return lead;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07u;
    } else {
        return std::nullopt;
    }
    for (int i = 0; i < extra; ++i) {
        if (pos >= bytes.size() || (bytes[pos] & 0xC0) != 0x80) return std::nullopt;
        value = value << 6 | (bytes[pos++] & 0x3Fu);
    }
    return value;
}

}  // namespace

std::optional<PsfFont> PsfFont::Load(const std::string& path) {
    // gzread reads plain files too, so one path serves .psf and .psf.gz.
    gzFile file = gzopen(path.c_str(), "rb");
    // A file that cannot be opened gives nothing.
    if (file == nullptr) return std::nullopt;
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 16384> chunk{};
    int n = 0;
    // gzread returns 0 at the end and a negative value on error; after an error, everything read
    // so far is thrown away.
    while ((n = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    gzclose(file);
    if (n < 0) return std::nullopt;
    return Parse(bytes);
}

std::optional<PsfFont> PsfFont::Parse(std::span<const uint8_t> bytes) {
    PsfFont font;
    std::size_t glyphStart = 0;
    std::size_t glyphBytes = 0;
    bool hasTable = false;
    bool psf2 = false;
    // The longer magic is tried first, and a buffer shorter than the header never matches.
    if (bytes.size() >= kPsf2HeaderBytes && std::equal(std::begin(kPsf2Magic), std::end(kPsf2Magic), bytes.begin())) {
        psf2 = true;
        glyphStart = Le32(bytes, 8);
        hasTable = (Le32(bytes, 12) & kPsf2HasTable) != 0;
        font.glyphCount_ = static_cast<int>(Le32(bytes, 16));
        glyphBytes = Le32(bytes, 20);
        font.height_ = static_cast<int>(Le32(bytes, 24));
        font.width_ = static_cast<int>(Le32(bytes, 28));
    } else if (bytes.size() >= kPsf1HeaderBytes && bytes[0] == kPsf1Magic[0] && bytes[1] == kPsf1Magic[1]) {
        const uint8_t mode = bytes[2];
        glyphStart = kPsf1HeaderBytes;
        hasTable = (mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences)) != 0;
        font.glyphCount_ = (mode & kPsf1Mode512) != 0 ? 512 : 256;
        // Glyphs in the first format have no padding: one byte per row, so the stride equals the
        // height.
        glyphBytes = bytes[3];
        font.height_ = bytes[3];
        font.width_ = 8;
    } else {
        return std::nullopt;
    }
    // These bounds keep each glyph at no more than 8 bytes per row and 128 rows.
    if (font.width_ <= 0 || font.height_ <= 0 || font.glyphCount_ <= 0 || font.width_ > 64 || font.height_ > 128) {
        return std::nullopt;
    }
    font.bytesPerRow_ = (font.width_ + 7) / 8;
    // A stride shorter than one glyph's packed rows is refused; a longer stride is allowed, and
    // its padding is skipped below. E.g. a width of 10 needs 2 bytes per row, so a glyph 16 rows
    // high needs a stride of at least 32.
    if (glyphBytes < static_cast<std::size_t>(font.bytesPerRow_) * font.height_) return std::nullopt;
    const std::size_t glyphEnd = glyphStart + glyphBytes * static_cast<std::size_t>(font.glyphCount_);
    if (glyphEnd > bytes.size()) return std::nullopt;
    // Keep the glyphs packed at bytesPerRow x height each, whatever the file's stride.
    const std::size_t packed = static_cast<std::size_t>(font.bytesPerRow_) * font.height_;
    for (int glyph = 0; glyph < font.glyphCount_; ++glyph) {
        const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(glyphStart + glyphBytes * glyph);
        font.glyphs_.insert(font.glyphs_.end(), start, start + static_cast<std::ptrdiff_t>(packed));
    }

    if (!hasTable) {
        // Without a table, glyph n draws code point n; e.g. 256 glyphs cover U+0000 to U+00FF.
        for (int glyph = 0; glyph < font.glyphCount_; ++glyph)
            font.unicode_.emplace(static_cast<char32_t>(glyph), glyph);
        return font;
    }
    // One entry per glyph: the characters it draws, then (after a start mark)
    // combining sequences that this renderer does not use, then a separator.
    std::size_t pos = glyphEnd;
    // A table that is cut short leaves the later glyphs without characters instead of failing the
    // load.
    for (int glyph = 0; glyph < font.glyphCount_ && pos < bytes.size(); ++glyph) {
        bool inSequence = false;
        if (psf2) {
            while (pos < bytes.size() && bytes[pos] != kPsf2Separator) {
                if (bytes[pos] == kPsf2StartSequence) {
                    inSequence = true;
                    ++pos;
                    continue;
                }
                const auto character = NextUtf8(bytes, pos);
                // emplace keeps the first glyph seen for a character, so a later glyph that lists
                // the same character is ignored.
                if (character && !inSequence) font.unicode_.emplace(*character, glyph);
            }
            ++pos;
        } else {
            // A trailing odd byte is never read.
            while (pos + 1 < bytes.size()) {
                const uint16_t value = static_cast<uint16_t>(bytes[pos] | bytes[pos + 1] << 8);
                pos += 2;
                if (value == kPsf1Separator) break;
                if (value == kPsf1StartSequence) {
                    inSequence = true;
                } else if (!inSequence) {
                    font.unicode_.emplace(value, glyph);
                }
            }
        }
    }
    return font;
}

std::optional<int> PsfFont::GlyphFor(char32_t character) const {
    const auto found = unicode_.find(character);
    if (found == unicode_.end()) return std::nullopt;
    return found->second;
}

bool PsfFont::Dot(int glyph, int x, int y) const {
    if (glyph < 0 || glyph >= glyphCount_ || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    const std::size_t row = (static_cast<std::size_t>(glyph) * height_ + y) * bytesPerRow_;
    // Each row keeps its leftmost dot in the high bit of a byte; e.g. x = 10 is bit 0x20 of the
    // row's second byte.
    return (glyphs_[row + x / 8] & (0x80 >> (x % 8))) != 0;
}

}  // namespace morvane::virtualprinter
