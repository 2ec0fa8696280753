/*
 * Reads the version information a program carries in its own file. FindVersionNote walks a
 * little-endian ELF file's section table to the note whose owner and type match TVersionInfo's
 * constants, and returns that note's descriptor. Parse splits the descriptor into the four version
 * numbers, the translation table and key/value strings. A file without such a note, or with a
 * malformed one, leaves the object without version data. FileVersion packs the numbers major
 * first, 16 bits each, as UpdateControl::VersionNumber does, so the two numbers compare directly.
 */
#include "version_info.h"

#include <QFile>
#include <cstring>
#include <stdexcept>

namespace tarv {
namespace {

// Bounds that keep a damaged or hostile file from making the reader
// allocate much: the note is a few hundred bytes.
constexpr qint64 kLargestNoteSection = 1 << 20;
constexpr std::uint32_t kMostSections = 65535;

// Assembled byte by byte, so the result is the same at any alignment and on hosts of either byte
// order.
std::uint32_t Le32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}
std::uint16_t Le16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}
std::uint64_t Le64(const char* p) { return Le32(p) | static_cast<std::uint64_t>(Le32(p + 4)) << 32; }

QByteArray ReadAt(QFile& file, qint64 offset, qint64 size) {
    if (offset < 0 || size < 0 || !file.seek(offset)) return {};
    QByteArray bytes = file.read(size);
    // A short read gives an empty result, which callers treat as absent instead of indexing past
    // its end.
    return bytes.size() == size ? bytes : QByteArray();
}

// The descriptor of the version note in a little-endian ELF file, or empty.
QByteArray FindVersionNote(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray ident = ReadAt(file, 0, 64);
    // Reads up to the size of a 64-bit ELF header; the file must begin with the ELF magic bytes.
    if (ident.size() < 52 || !ident.startsWith("\x7f"
                                               "ELF"))
        return {};
    const bool is64 = ident[4] == 2;
    // Byte 4 is the class (1 for 32-bit, 2 for 64-bit) and byte 5 the data encoding, where only 1,
    // little-endian, is accepted.
    if ((ident[4] != 1 && !is64) || ident[5] != 1) return {};
    const char* h = ident.constData();
    // The offset, entry size and entry count of the section table sit at different header offsets
    // in the two classes.
    const std::uint64_t sectionTable = is64 ? Le64(h + 0x28) : Le32(h + 0x20);
    const std::uint16_t entrySize = Le16(h + (is64 ? 0x3A : 0x2E));
    const std::uint16_t count = Le16(h + (is64 ? 0x3C : 0x30));
    // An entry must be at least the standard section header size (40 or 64 bytes) for the type,
    // offset and size read below to lie inside it.
    if (entrySize < (is64 ? 64 : 40) || count == 0 || count > kMostSections) return {};
    const QByteArray table = ReadAt(file, static_cast<qint64>(sectionTable), qint64{entrySize} * count);
    if (table.isEmpty()) return {};
    // ELF's section type for note sections.
    constexpr std::uint32_t kSectionNote = 7;
    const std::string owner = TVersionInfo::kNoteOwner;
    for (std::uint16_t i = 0; i < count; ++i) {
        const char* s = table.constData() + std::size_t{entrySize} * i;
        if (Le32(s + 4) != kSectionNote) continue;
        const std::uint64_t offset = is64 ? Le64(s + 0x18) : Le32(s + 0x10);
        const std::uint64_t size = is64 ? Le64(s + 0x20) : Le32(s + 0x14);
        // Oversized note sections are skipped. A section that cannot be read comes back empty, so
        // the note loop does not run for it.
        if (size > kLargestNoteSection) continue;
        const QByteArray notes = ReadAt(file, static_cast<qint64>(offset), static_cast<qint64>(size));
        // Each note: name size, descriptor size, type, then the name and
        // the descriptor, each padded to four bytes.
        std::size_t at = 0;
        while (at + 12 <= static_cast<std::size_t>(notes.size())) {
            const char* n = notes.constData() + at;
            const std::size_t nameSize = Le32(n), descSize = Le32(n + 4);
            const std::uint32_t type = Le32(n + 8);
            // Rounds up to a multiple of four: a 5-byte name takes 8 bytes.
            const std::size_t nameSpan = (nameSize + 3) & ~std::size_t{3};
            const std::size_t descSpan = (descSize + 3) & ~std::size_t{3};
            const std::size_t left = static_cast<std::size_t>(notes.size()) - at - 12;
            // Comparing against the bytes left, rather than adding to at, keeps this check from
            // overflowing on huge sizes. A note that does not fit ends the scan of this section.
            if (nameSpan > left || descSpan > left - nameSpan) break;
            // The name must equal the owner including its terminating NUL, so a name that merely
            // starts with the owner does not match.
            if (type == TVersionInfo::kNoteType && nameSize == owner.size() + 1 &&
                std::memcmp(n + 12, owner.c_str(), nameSize) == 0)
                return QByteArray(n + 12 + nameSpan, static_cast<qsizetype>(descSize));
            at += 12 + nameSpan + descSpan;
        }
    }
    return {};
}

}  // namespace

TVersionInfo::TVersionInfo(const QString& fileName) {
    const QByteArray descriptor = FindVersionNote(fileName);
    // With no note, the object keeps its initial state.
    if (descriptor.isEmpty()) return;
    FVersionBuffer = descriptor;
    FValid = Parse(FVersionBuffer);
    // For a malformed descriptor, everything Parse may have set is cleared, so nothing is left
    // partly filled.
    if (!FValid) {
        FVersionBuffer.clear();
        FTranslationTable.clear();
        FStrings.clear();
        FHasFileInfo = false;
    }
}

// Descriptor: four 16-bit numbers widened to 32 bits (major, minor,
// release, build), the translation count (32 bits) and its pairs of 16-bit
// language and code page, then "key\0value\0" pairs up to an empty key.
bool TVersionInfo::Parse(const QByteArray& d) {
    const auto size = static_cast<std::size_t>(d.size());
    // Twenty bytes hold the four version numbers and the translation count.
    if (size < 20) return false;
    for (int i = 0; i < 4; ++i) FFileVersion[i] = static_cast<std::uint16_t>(Le32(d.constData() + 4 * i));
    FHasFileInfo = true;
    const std::uint32_t translations = Le32(d.constData() + 16);
    std::size_t at = 20;
    // Dividing the bytes left by four, rather than multiplying the count, cannot overflow; a count
    // larger than the room left rejects the descriptor.
    if (translations > (size - at) / 4) return false;
    for (std::uint32_t i = 0; i < translations; ++i, at += 4)
        FTranslationTable.push_back({Le16(d.constData() + at), Le16(d.constData() + at + 2)});
    while (at < size) {
        const char* key = d.constData() + at;
        const auto keyEnd = static_cast<std::size_t>(d.indexOf('\0', static_cast<qsizetype>(at)));
        if (keyEnd == static_cast<std::size_t>(-1)) return false;
        // An empty key ends the list, and any bytes after it are ignored.
        if (keyEnd == at) break;
        const auto valueEnd = static_cast<std::size_t>(d.indexOf('\0', static_cast<qsizetype>(keyEnd + 1)));
        if (valueEnd == static_cast<std::size_t>(-1)) return false;
        // A repeated key keeps its last value.
        FStrings[QString::fromUtf8(key, static_cast<qsizetype>(keyEnd - at))] =
            QString::fromUtf8(d.constData() + keyEnd + 1, static_cast<qsizetype>(valueEnd - keyEnd - 1));
        at = valueEnd + 1;
    }
    return true;
}

std::uint64_t TVersionInfo::FileVersion() const {
    if (!FValid || !FHasFileInfo) return 0;
    std::uint64_t version = 0;
    for (std::uint16_t part : FFileVersion) version = version << 16 | part;
    return version;
}

QString TVersionInfo::GetString(const QString& key, int index) const {
    if (!FValid) return {};
    // The index is checked against the translation table, but the lookup uses the key alone, so
    // every valid index gives the same string.
    if (index < 0 || index >= TranslationCount()) throw std::out_of_range("no such translation");
    const auto found = FStrings.find(key);
    return found == FStrings.end() ? QString() : found->second;
}

QString TVersionInfo::VersionToString(std::uint64_t version) {
    // Leaves out the build part: 0x0001000200000007 gives "1.2.0", and VersionToLongString adds
    // ".7".
    return QStringLiteral("%1.%2.%3").arg(version >> 48).arg(version >> 32 & 0xFFFF).arg(version >> 16 & 0xFFFF);
}

QString TVersionInfo::VersionToLongString(std::uint64_t version) {
    return VersionToString(version) + QStringLiteral(".%1").arg(version & 0xFFFF);
}

}  // namespace tarv
