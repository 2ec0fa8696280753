// Console bitmap fonts in the PSF format (version 1 and 2, optionally gzip
// compressed, as the console fonts are packaged), with the Unicode table
// that tells which glyph draws which character.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace morvane::virtualprinter {

class PsfFont {
public:
    // Reads a .psf or .psf.gz file; nothing when it is missing or malformed.
    static std::optional<PsfFont> Load(const std::string& path);
    // Parses the uncompressed bytes of a PSF file.
    static std::optional<PsfFont> Parse(std::span<const uint8_t> bytes);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Glyph index for a character; nothing when the font cannot draw it.
    std::optional<int> GlyphFor(char32_t character) const;
    // Dot of a glyph, (0, 0) top left; false outside the glyph.
    bool Dot(int glyph, int x, int y) const;

private:
    int width_ = 0;
    int height_ = 0;
    int glyphCount_ = 0;
    int bytesPerRow_ = 0;
    std::vector<uint8_t> glyphs_;
    std::unordered_map<char32_t, int> unicode_;
};

}  // namespace morvane::virtualprinter
