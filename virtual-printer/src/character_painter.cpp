#include "character_painter.h"

#include <cstdlib>

namespace morvane::virtualprinter {
namespace {

constexpr uint8_t kSmallFont = 0x01;
constexpr uint8_t kDoubleHeight = 0x10;
constexpr uint8_t kDoubleWidth = 0x20;

// Font file suffixes per face; Uni2 covers the Latin, Greek and Cyrillic code
// pages, the others add what it lacks (Hebrew, more box drawing).
constexpr const char* kFaceFiles[4] = {"Terminus16", "TerminusBold16", "Terminus24x12", "TerminusBold24x12"};
constexpr const char* kCharacterSets[] = {"Uni2", "Uni3", "Hebrew"};

struct CellSize {
    int width;
    int height;
};

CellSize UprightCell(bool small) { return small ? CellSize{9, 16} : CellSize{12, 24}; }

Bitmap Turn(const Bitmap& upright, bool quarter, bool half) {
    Bitmap result = upright;
    if (quarter) {
        // Clockwise: the top of the character faces the right edge of the paper.
        Bitmap turned(result.height, result.width);
        for (int y = 0; y < result.height; ++y) {
            for (int x = 0; x < result.width; ++x) {
                if (result.Black(x, y)) turned.Set(result.height - 1 - y, x);
            }
        }
        result = std::move(turned);
    }
    if (half) {
        Bitmap turned(result.width, result.height);
        for (int y = 0; y < result.height; ++y) {
            for (int x = 0; x < result.width; ++x) {
                if (result.Black(x, y)) turned.Set(result.width - 1 - x, result.height - 1 - y);
            }
        }
        result = std::move(turned);
    }
    return result;
}

void DrawBox(Bitmap& cell, int scaleX, int scaleY) {
    const int left = scaleX;
    const int right = cell.width - 2 * scaleX;
    const int top = 2 * scaleY;
    const int bottom = cell.height - 2 * scaleY;
    for (int x = left; x <= right; ++x) {
        for (int t = 0; t < scaleY; ++t) {
            cell.Set(x, top + t);
            cell.Set(x, bottom - t);
        }
    }
    for (int y = top; y <= bottom; ++y) {
        for (int t = 0; t < scaleX; ++t) {
            cell.Set(left + t, y);
            cell.Set(right - t, y);
        }
    }
}

// Block elements of the DOS code pages that the console fonts lack, drawn
// over the whole cell so that neighbouring blocks join up. False for any
// other character.
bool DrawBlockElement(Bitmap& cell, char32_t character) {
    const int w = cell.width;
    const int h = cell.height;
    auto fill = [&](auto inside) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (inside(x, y)) cell.Set(x, y);
            }
        }
    };
    switch (character) {
        case U'\u2580':
            fill([&](int, int y) { return y < h / 2; });
            return true;  // upper half
        case U'\u2584':
            fill([&](int, int y) { return y >= h / 2; });
            return true;  // lower half
        case U'\u2588':
            fill([](int, int) { return true; });
            return true;  // full block
        case U'\u258C':
            fill([&](int x, int) { return x < w / 2; });
            return true;  // left half
        case U'\u2590':
            fill([&](int x, int) { return x >= w / 2; });
            return true;  // right half
        case U'\u2591':
            fill([](int x, int y) { return x % 2 == 0 && y % 2 == 0; });
            return true;  // light shade
        case U'\u2592':
            fill([](int x, int y) { return (x + y) % 2 == 0; });
            return true;  // medium shade
        case U'\u2593':
            fill([](int x, int y) { return x % 2 == 0 || y % 2 == 0; });
            return true;  // dark shade
        default:
            return false;
    }
}

// Format characters (the Hebrew code page's direction marks) take no ink.
bool Invisible(char32_t character) {
    return character <= 0x20 || (character >= 0x7F && character < 0xA0) || character == U'\u200E' ||
           character == U'\u200F';
}

}  // namespace

std::string ConsoleFontDir() {
    if (const char* dir = std::getenv("MORVANE_CONSOLE_FONTS"); dir != nullptr && *dir != '\0') return dir;
    return MORVANE_CONSOLE_FONT_DIR;
}

const CharacterPainter& CharacterPainter::Shared() {
    static const CharacterPainter painter(ConsoleFontDir());
    return painter;
}

CharacterPainter::CharacterPainter(const std::string& fontDir) {
    for (int face = 0; face < 4; ++face) {
        for (const char* set : kCharacterSets) {
            auto font = PsfFont::Load(fontDir + "/" + set + "-" + kFaceFiles[face] + ".psf.gz");
            if (font) fonts_[face].push_back(std::move(*font));
        }
    }
    // A missing bold face falls back to the regular one.
    for (int face = 1; face < 4; face += 2) {
        if (fonts_[face].empty()) fonts_[face] = fonts_[face - 1];
    }
}

Bitmap CharacterPainter::Cell(std::optional<char32_t> character, const TextStyle& style) const {
    const bool small = (style.printMode & kSmallFont) != 0;
    const int scaleX = (style.printMode & kDoubleWidth) != 0 ? 2 : 1;
    const int scaleY = (style.printMode & kDoubleHeight) != 0 ? 2 : 1;
    const CellSize base = UprightCell(small);
    Bitmap upright(base.width * scaleX, base.height * scaleY);

    const bool blank = character && Invisible(*character);
    if (!blank) {
        const std::vector<PsfFont>& chain = fonts_[(small ? 0 : 2) + (style.Bold() ? 1 : 0)];
        const PsfFont* font = nullptr;
        int glyph = 0;
        if (character) {
            for (const PsfFont& candidate : chain) {
                if (const auto found = candidate.GlyphFor(*character)) {
                    font = &candidate;
                    glyph = *found;
                    break;
                }
            }
        }
        if (font == nullptr) {
            if (!character || !DrawBlockElement(upright, *character)) DrawBox(upright, scaleX, scaleY);
        } else {
            // Glyphs sit at the left and the bottom of the cell; the small font's
            // 8-dot glyphs leave the ninth column as the gap between characters.
            const int top = base.height - font->Height();
            const int slant = style.italic ? base.width / 4 : 0;
            for (int gy = 0; gy < font->Height(); ++gy) {
                const int shift = slant * (font->Height() - 1 - gy) / font->Height();
                for (int gx = 0; gx < font->Width(); ++gx) {
                    if (!font->Dot(glyph, gx, gy)) continue;
                    const int x = gx + shift;
                    const int y = top + gy;
                    if (x >= base.width || y < 0) continue;
                    for (int dy = 0; dy < scaleY; ++dy) {
                        for (int dx = 0; dx < scaleX; ++dx) upright.Set(x * scaleX + dx, y * scaleY + dy);
                    }
                }
            }
        }
    }
    if (style.Underline()) {
        for (int t = 1; t <= scaleY; ++t) {
            for (int x = 0; x < upright.width; ++x) upright.Set(x, upright.height - t);
        }
    }
    Bitmap cell = Turn(upright, style.rotated, style.upsideDown);
    if (style.reverse) {
        for (uint8_t& dot : cell.dots) dot = dot != 0 ? 0 : 1;
    }
    return cell;
}

}  // namespace morvane::virtualprinter
