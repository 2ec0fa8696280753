// Draws printed characters: one cell of the printer's small (9 x 16) or
// standard (12 x 24) font with the glyphs of the Terminus console fonts,
// enlarged, emphasised, underlined, slanted, turned and reversed as the
// print mode says.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "morvane/printed_page.h"
#include "psf_font.h"

namespace morvane::virtualprinter {

class CharacterPainter {
public:
    // The painter with the fonts of the console font folder, loaded on first use.
    static const CharacterPainter& Shared();
    explicit CharacterPainter(const std::string& fontDir);

    // The cell of one character, style.CellWidth() x style.CellHeight() dots.
    // A character with no glyph (or none in the code page: nothing) is a
    // blank box; control characters and spaces leave the cell empty.
    Bitmap Cell(std::optional<char32_t> character, const TextStyle& style) const;
    // False when the fonts could not be read: every character is then a box.
    bool HasFonts() const { return !fonts_[0].empty(); }

private:
    // Faces in the order small, small bold, standard, standard bold; each a
    // chain of fonts tried one after the other for a glyph.
    std::vector<PsfFont> fonts_[4];
};

// The console font files the painter reads, so that tests can load the same.
std::string ConsoleFontDir();

}  // namespace morvane::virtualprinter
