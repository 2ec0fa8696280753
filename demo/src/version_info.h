// Reads the version data the build writes into the program file: an ELF
// note of owner "TarvVersion" holding the four version numbers, one
// translation (language and code page) and a table of named strings.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarv {

struct TTranslationRec {
    std::uint16_t LanguageID = 0;
    std::uint16_t CharsetID = 0;
};

class TVersionInfo {
public:
    // Any file name; a file without the version data (or no file at all)
    // gives an object that is not valid.
    explicit TVersionInfo(const QString& fileName);

    bool Valid() const { return FValid; }
    // Major and minor in the high 32 bits, release and build in the low
    // ones, 16 bits each; 0 when the file has no version data.
    std::uint64_t FileVersion() const;
    int TranslationCount() const { return static_cast<int>(FTranslationTable.size()); }
    // The string `key` of translation `index`; empty when the file has no
    // version data or no such string. Throws std::out_of_range for an
    // index outside the translations.
    QString GetString(const QString& key, int index) const;

    // "major.minor.release" and "major.minor.release.build".
    static QString VersionToString(std::uint64_t version);
    static QString VersionToLongString(std::uint64_t version);

    // The note's owner name, type and descriptor layout, shared with the
    // build's writer of the note.
    static constexpr const char* kNoteOwner = "TarvVersion";
    static constexpr std::uint32_t kNoteType = 1;

private:
    bool Parse(const QByteArray& descriptor);

    QByteArray FVersionBuffer;
    bool FValid = false;
    std::uint16_t FFileVersion[4] = {0, 0, 0, 0};
    bool FHasFileInfo = false;
    std::vector<TTranslationRec> FTranslationTable;
    std::map<QString, QString> FStrings;
};

}  // namespace tarv
