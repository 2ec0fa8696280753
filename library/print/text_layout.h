#pragma once

// The tag language of printed text. A tag is '{', a sign ('+', '-' or
// '='), a letter (either case) and a '}' in the fourth or fifth place; it
// switches alignment, font, style, rotation, density or word wrap. The
// number of characters a tag takes is fixed by the tag, not by where its
// '}' stands, so a stray character inside a tag is swallowed and a '}'
// after a short tag is printed.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace morvane::printer {

enum class TagKind {
    kReset,      // {==}: left, font 4, no style, rotation 0, density 100
    kAlignment,  // {=L} {=C} {=R} {=J}: value 0-3
    kRotation,   // {=R0} {=R1} {=R2}: value 0-2
    kFont,       // {=F0}..{=F7}, {=FD}: value 0-7; -1 keeps the font
    kDensity,    // {=I0}..{=I5}: value in percent; -1 changes nothing
    kStyle,      // {+B} {+I} {+U} {+V} and their '-' forms: value is the style bit
    kWordWrap,   // {+W} {-W}
};

struct Tag {
    TagKind kind;
    int value = 0;
    bool on = false;   // Style and WordWrap: '+' or '-'
    int consumed = 0;  // characters of the text the tag takes
};

// The tag that starts at text[at] of a text of length characters, or none
// when the characters there are to be printed. Reads nothing at or beyond
// text[length].
std::optional<Tag> ParseTag(const std::uint8_t* text, std::size_t length, std::size_t at);

}  // namespace morvane::printer
