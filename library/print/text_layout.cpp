// Tagged text: the printer object lays out the text itself. Each line is
// assembled in the send buffer as segments (pieces ending at a break
// character), measured in dots with the current font cell, and sent with
// absolute positioning (ESC $) for its alignment. The printer does no
// layout of its own.

#include "print/text_layout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/base_printer.h"
#include "core/printer_commands.h"
#include "transport/result_codes.h"

namespace morvane::printer {

namespace {

constexpr int kDensityPercent[] = {70, 80, 90, 100, 120, 150};  // {=I0}..{=I5}

int ToUpper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

std::optional<Tag> ParseSwitch(int letter, bool on) {
    switch (letter) {
        case 'B':
            return Tag{TagKind::kStyle, kStyleBold, on, 4};
        case 'I':
            return Tag{TagKind::kStyle, kStyleItalic, on, 4};
        case 'U':
            return Tag{TagKind::kStyle, kStyleUnderline, on, 4};
        case 'V':
            return Tag{TagKind::kStyle, kStyleReverse, on, 4};
        case 'W':
            return Tag{TagKind::kWordWrap, 0, on, 4};
        default:
            return std::nullopt;
    }
}

std::optional<Tag> ParseSetting(int letter, std::uint8_t fourth) {
    switch (letter) {
        case '=':
            return Tag{TagKind::kReset, 0, false, 4};
        case 'L':
            return Tag{TagKind::kAlignment, 0, false, 4};
        case 'C':
            return Tag{TagKind::kAlignment, 1, false, 4};
        case 'J':
            return Tag{TagKind::kAlignment, 3, false, 4};
        case 'R':
            if (fourth >= '0' && fourth <= '2') return Tag{TagKind::kRotation, fourth - '0', false, 5};
            return Tag{TagKind::kAlignment, 2, false, 4};
        case 'F':
            if (fourth >= '0' && fourth <= '7') return Tag{TagKind::kFont, fourth - '0', false, 5};
            return Tag{TagKind::kFont, fourth == 'D' ? 4 : -1, false, 5};
        case 'I':
            if (fourth >= '0' && fourth <= '5') return Tag{TagKind::kDensity, kDensityPercent[fourth - '0'], false, 5};
            return Tag{TagKind::kDensity, -1, false, 5};
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<Tag> ParseTag(const std::uint8_t* text, std::size_t length, std::size_t at) {
    if (at >= length || length - at < 4 || text[at] != '{') return std::nullopt;
    const std::uint8_t sign = text[at + 1];
    const int letter = ToUpper(text[at + 2]);
    const std::uint8_t fourth = text[at + 3];
    const bool closed = fourth == '}' || (length - at > 4 && text[at + 4] == '}');
    if (!closed) return std::nullopt;

    std::optional<Tag> tag;
    if (sign == '+' || sign == '-')
        tag = ParseSwitch(letter, sign == '+');
    else if (sign == '=')
        tag = ParseSetting(letter, fourth);
    // Every character the tag takes must be part of the text.
    if (tag && static_cast<std::size_t>(tag->consumed) > length - at) return std::nullopt;
    return tag;
}

// The layout of one PrintText call. Works on the printer's text state and
// send buffer; lives only for the call.
class TextLayout {
public:
    // Segments one line may hold. A break character closes a segment only
    // while there is room for the one after it; past that, break characters
    // stay in the last segment.
    static constexpr int kMaxLineSegments = 49;

    explicit TextLayout(BasePrinter& printer)
        : printer_(printer), buffer_(printer.sendBuffer_.get()), paperWidth_(printer.info_.paperWidth) {}

    // 0, or the code of the first write that failed: the text ends there.
    int Print(const std::uint8_t* text, std::size_t length);

private:
    struct Segment {
        int end = 0;         // position in the send buffer after its last byte
        int textEnd = 0;     // position after its last character (commands may follow)
        int width = 0;       // dots
        int alignment = -1;  // -1 until recorded
    };
    struct TextState {
        int alignment, font, style, rotation, density;
        bool wordWrap;
    };

    TextState Snapshot() const {
        return {printer_.alignment_, printer_.font_,    printer_.style_,
                printer_.rotation_,  printer_.density_, printer_.wordWrap_};
    }
    void Restore(const TextState& state) {
        printer_.alignment_ = state.alignment;
        printer_.font_ = state.font;
        printer_.style_ = state.style;
        printer_.rotation_ = state.rotation;
        printer_.density_ = state.density;
        printer_.wordWrap_ = state.wordWrap;
    }

    void ReadCell() {
        cellWidth_ = printer_.GetFontCellSize(0);
        cellHeight_ = printer_.GetFontCellSize(1);
    }
    int SegmentStart(int index) const { return index == 0 ? 0 : segments_[index - 1].end; }
    std::uint8_t* EmitState(std::uint8_t* at) const;
    int ApplyTag(const Tag& tag, std::uint8_t* scratch);
    void PlaceTag(const Tag& tag);
    std::size_t PlaceCharacter(std::uint8_t c, std::size_t index);

    void StartLine();
    void CloseSegment();
    void OutputLine();
    void OutputJustified();
    void OutputAligned();
    void Send(const std::uint8_t* bytes, int n);
    template <std::size_t N>
    void Send(const std::uint8_t (&bytes)[N]) {
        Send(bytes, static_cast<int>(N));
    }
    void Write(int from, int to);
    void WritePosition(int x);

    BasePrinter& printer_;
    std::uint8_t* const buffer_;
    const int paperWidth_;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    int position_ = 0;   // bytes of the current line in the send buffer
    int lineWidth_ = 0;  // dots of the current line's characters
    bool lineHasCharacter_ = false;
    // Closed segments, then the open one at index closed_.
    std::array<Segment, kMaxLineSegments> segments_{};
    int closed_ = 0;
    std::size_t lastBreak_ = 0;  // text index of the character that closed the latest segment
    TextState afterBreak_{};     // the text state right after that character
    int result_ = kOk;           // the first failed write's code
};

std::uint8_t* TextLayout::EmitState(std::uint8_t* at) const {
    at = printer_.EmitPrintMode(at);
    at = printer_.EmitItalic(at);
    at = printer_.EmitReverse(at);
    at = printer_.EmitRotation(at);
    return printer_.EmitDensity(at);
}

// Changes the text state for the tag and writes its command to scratch;
// the count written.
int TextLayout::ApplyTag(const Tag& tag, std::uint8_t* scratch) {
    std::uint8_t* at = scratch;
    switch (tag.kind) {
        case TagKind::kReset:
            printer_.alignment_ = 0;
            printer_.font_ = 4;
            printer_.style_ = 0;
            printer_.rotation_ = kRotationNone;
            printer_.density_ = 100;
            at = EmitState(at);
            break;
        case TagKind::kAlignment:
            printer_.alignment_ = tag.value;
            break;
        case TagKind::kRotation:
            printer_.rotation_ = tag.value;
            at = printer_.EmitRotation(at);
            break;
        case TagKind::kFont:
            if (tag.value >= 0) printer_.font_ = tag.value;
            at = printer_.EmitPrintMode(at);
            break;
        case TagKind::kDensity:
            if (tag.value < 0) break;
            printer_.density_ = tag.value;
            at = printer_.EmitDensity(at);
            break;
        case TagKind::kStyle:
            printer_.style_ = tag.on ? printer_.style_ | tag.value : printer_.style_ & ~tag.value;
            if (tag.value == kStyleItalic)
                at = printer_.EmitItalic(at);
            else if (tag.value == kStyleReverse)
                at = printer_.EmitReverse(at);
            else
                at = printer_.EmitPrintMode(at);
            break;
        case TagKind::kWordWrap:
            printer_.wordWrap_ = tag.on;
            break;
    }
    return static_cast<int>(at - scratch);
}

void TextLayout::PlaceTag(const Tag& tag) {
    std::uint8_t scratch[32];
    const TextState before = Snapshot();
    const int count = ApplyTag(tag, scratch);
    if (position_ + count > BasePrinter::kSendBufferSize) {
        // The send buffer is full: the line goes out as it stands, in the
        // state it was laid out in, and the tag opens the next line.
        const TextState after = Snapshot();
        Restore(before);
        CloseSegment();
        OutputLine();
        Restore(after);
    }
    std::memcpy(buffer_ + position_, scratch, static_cast<std::size_t>(count));
    position_ += count;
    if (tag.kind == TagKind::kReset || tag.kind == TagKind::kFont || tag.kind == TagKind::kRotation) ReadCell();
}

// Lays out one printable character; the text index to go on with (the
// same index when the character moves to a new line).
std::size_t TextLayout::PlaceCharacter(std::uint8_t c, std::size_t index) {
    if (position_ + 1 > BasePrinter::kSendBufferSize) {
        CloseSegment();
        OutputLine();
        return index;
    }
    lineWidth_ += cellWidth_;
    // The first character of a line always stays on it, so even a cell
    // wider than the paper cannot stall the layout.
    if (lineWidth_ <= paperWidth_ || !lineHasCharacter_) {
        Segment& open = segments_[closed_];
        open.width += cellWidth_;
        buffer_[position_++] = c;
        open.textEnd = position_;
        lineHasCharacter_ = true;
        if (!BasePrinter::IsBreakChar(c)) {
            open.alignment = printer_.alignment_;
        } else if (closed_ + 1 < kMaxLineSegments) {
            CloseSegment();
            lastBreak_ = index;
            afterBreak_ = Snapshot();
        }
        return index + 1;
    }
    if (!printer_.wordWrap_ || closed_ == 0) {
        CloseSegment();
        OutputLine();
        return index;
    }
    // Word wrap: the unfinished word (the open segment) is dropped and laid
    // out again from the character after the last break, in the text state
    // it began in: its tags were never sent and take effect again as it is
    // laid out. The line goes out with the cell of that state too.
    Restore(afterBreak_);
    ReadCell();
    OutputLine();
    return lastBreak_ + 1;
}

int TextLayout::Print(const std::uint8_t* text, std::size_t length) {
    const TextState saved = Snapshot();
    // The lines go out in as few writes as the line takes, not a write for
    // every positioning command and line end.
    transport::OutputHold hold(printer_.stream_);
    StartLine();
    position_ = static_cast<int>(EmitState(buffer_) - buffer_);  // part of the first segment
    ReadCell();

    std::size_t i = 0;
    while (i <= length && result_ == kOk) {
        const std::uint8_t c = i < length ? text[i] : 0;
        if (c == '\r' || (i == length && position_ == 0)) {
            ++i;
        } else if (const std::optional<Tag> tag = ParseTag(text, length, i)) {
            PlaceTag(*tag);
            i += static_cast<std::size_t>(tag->consumed);
        } else if (c == '\n' || i == length) {
            CloseSegment();
            OutputLine();
            ++i;
        } else {
            i = PlaceCharacter(c, i);
        }
    }

    if (const int released = hold.Release(); result_ == kOk) result_ = released;

    // Density set by a tag stays; the rest of the state is the caller's.
    const int density = printer_.density_;
    Restore(saved);
    printer_.density_ = density;
    return result_;
}

void TextLayout::StartLine() {
    position_ = 0;
    lineWidth_ = 0;
    lineHasCharacter_ = false;
    closed_ = 0;
    segments_[0] = Segment{};
}

void TextLayout::CloseSegment() {
    Segment& open = segments_[closed_];
    if (open.alignment < 0) open.alignment = printer_.alignment_;
    open.end = position_;
    ++closed_;
    if (closed_ < kMaxLineSegments) segments_[closed_] = Segment{};
}

void TextLayout::OutputLine() {
    const std::uint8_t spacing[] = {command::kEsc, command::kLineSpacing, static_cast<std::uint8_t>(cellHeight_ + 8)};
    Send(spacing);
    const bool justified =
        std::any_of(segments_.begin(), segments_.begin() + closed_, [](const Segment& s) { return s.alignment == 3; });
    if (justified)
        OutputJustified();
    else
        OutputAligned();
    const std::uint8_t lineEnd[] = {0x0D, 0x0A};
    Send(lineEnd);
    StartLine();
}

void TextLayout::OutputJustified() {
    const int count = closed_;
    Segment& last = segments_[count - 1];
    const int lastBytes = last.end - SegmentStart(count - 1);
    // A trailing space is dropped; a last byte that belongs to a command
    // (ESC ! 0x20 selects font 5) must stay.
    if (lastBytes > 0 && last.textEnd == last.end && buffer_[last.end - 1] == ' ') {
        last.width -= last.width / lastBytes;
        --last.end;
    }
    int total = 0;
    for (int k = 0; k < count; ++k) total += segments_[k].width;
    if (static_cast<double>(total) < 0.75 * paperWidth_) {
        Write(0, last.end);
        return;
    }
    const int gap = (paperWidth_ - total) / count;
    int x = 0;
    for (int k = 0; k < count; ++k) {
        const Segment& segment = segments_[k];
        if (k == count - 1 && count >= 2) x = paperWidth_ - segment.width - 1;
        WritePosition(x);
        Write(SegmentStart(k), segment.end);
        x += segment.width + gap;
    }
}

// Left, centred and right groups. Alignment only grows along the line
// (a left segment after a centred one is centred), so each group is one run
// of the send buffer.
void TextLayout::OutputAligned() {
    int widths[3] = {0, 0, 0};
    int begins[3] = {0, 0, 0};
    int ends[3] = {0, 0, 0};
    bool used[3] = {false, false, false};
    int group = 0;
    for (int k = 0; k < closed_; ++k) {
        const Segment& segment = segments_[k];
        group = std::max(group, std::clamp(segment.alignment, 0, 2));
        if (!used[group]) begins[group] = SegmentStart(k);
        used[group] = true;
        widths[group] += segment.width;
        ends[group] = segment.end;
    }
    // A group that would start before the previous one ends (a long left
    // part and a centred one) is moved along so the two do not print over
    // each other. An empty group takes no room and keeps its place.
    int reached = widths[0];
    int centre = (paperWidth_ - widths[1]) / 2;
    if (widths[1] > 0) {
        centre = std::max(centre, reached);
        reached = centre + widths[1];
    }
    int right = paperWidth_ - widths[2] - 1;
    if (widths[2] > 0) right = std::max(right, reached);

    Write(begins[0], ends[0]);
    WritePosition(centre);
    Write(begins[1], ends[1]);
    WritePosition(right);
    Write(begins[2], ends[2]);
}

// A link that has failed once is not written to again: each further
// write would only wait out its own time limit.
void TextLayout::Send(const std::uint8_t* bytes, int n) {
    if (result_ == kOk) result_ = printer_.Send(bytes, n);
}

void TextLayout::Write(int from, int to) {
    if (to > from) Send(buffer_ + from, to - from);
}

void TextLayout::WritePosition(int x) {
    // A part as wide as the paper would otherwise be placed at -1, which
    // the printer reads as 65535.
    const auto dots = static_cast<std::uint16_t>(std::clamp(x, 0, 0xFFFF));
    const std::uint8_t position[] = {command::kEsc, command::kAbsolutePosition, static_cast<std::uint8_t>(dots & 0xFF),
                                     static_cast<std::uint8_t>(dots >> 8)};  // ESC $ nL nH
    Send(position);
}

int BasePrinter::PrintText(const char* text) {
    if (text == nullptr) return kInvalidArgument;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    return TextLayout(*this).Print(bytes, std::strlen(text));
}

int BasePrinter::PrintTextf(const char* format, std::va_list args) {
    if (format == nullptr) return kInvalidArgument;
    // Formatted into the send buffer first (bounded by its size), then
    // copied out: the layout needs the buffer.
    char* formatted = reinterpret_cast<char*>(sendBuffer_.get());
    const int needed = std::vsnprintf(formatted, kSendBufferSize, format, args);
    if (needed < 0) return kInvalidArgument;
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(needed), kSendBufferSize - 1);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (!copy) return kOverflow;
    std::memcpy(copy.get(), formatted, length);
    copy[length] = '\0';
    return PrintText(copy.get());
}

}  // namespace morvane::printer
