/*
 * Unpacks gzip-compressed or plain tar archives, and zip archives, into a destination folder with
 * libarchive, one entry at a time. Each entry path must pass SafeSteps, and only regular files and
 * folders are accepted. Written files get permissions from InstalledPermissions. The first problem
 * stops unpacking and returns an error, and files already written stay in place. The total
 * unpacked size is capped by kLargestUnpacked, and ok becomes true only when the last header has
 * been read.
 */
#include "archive_unpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>
#include <optional>

namespace tarv {
namespace {

// Unpacked size allowed for one archive, against archives that expand
// without end.
constexpr qint64 kLargestUnpacked = qint64{1} << 30;

// With this deleter in the unique_ptr, every early return frees the reader.
struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

// The entry's path as relative folder steps (none for the destination
// itself, as in "./"), or nothing when it leaves the destination.
std::optional<QStringList> SafeSteps(const QString& path) {
    // Rejects an empty path, absolute paths such as "/x" or "\x", and drive-letter paths such as
    // "C:x".
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')) ||
        (path.size() > 1 && path[1] == QLatin1Char(':')))
        return std::nullopt;
    QStringList steps;
    // Both separators split the path, and doubled separators give no empty steps; "./a//b" yields
    // ["a","b"], while "a/../b" is rejected.
    for (const QString& step : path.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("..")) return std::nullopt;
        if (step != QLatin1String(".")) steps << step;
    }
    return steps;
}

// Read and write for everyone who may, and the archive's execute bits.
QFileDevice::Permissions InstalledPermissions(mode_t mode) {
    // Owner and current user always get read and write, group and others only read; write for
    // group or others is never given. An archived mode of 0755 adds all three execute bits, and
    // 0644 adds none.
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if ((mode & 0100) != 0) permissions |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if ((mode & 0010) != 0) permissions |= QFileDevice::ExeGroup;
    if ((mode & 0001) != 0) permissions |= QFileDevice::ExeOther;
    return permissions;
}

}  // namespace

UnpackResult UnpackArchive(const QString& archiveFile, const QString& destination) {
    UnpackResult result;
    std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    archive_read_support_format_zip(reader.get());
    // Opening fails, for example, when the file is missing or is not a supported format; the
    // reader reads 64 KiB at a time.
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archiveFile).constData(), 64 * 1024) != ARCHIVE_OK) {
        result.error = QString::fromUtf8(archive_error_string(reader.get()));
        return result;
    }
    const QDir root(destination);
    qint64 unpacked = 0;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const char* rawPath = archive_entry_pathname(entry);
        const QString path = rawPath != nullptr ? QString::fromUtf8(rawPath) : QString();
        const auto steps = SafeSteps(path);
        const auto type = archive_entry_filetype(entry);
        if (!steps) {
            result.error = QStringLiteral("path outside the folder: %1").arg(path);
            return result;
        }
        // Hard links, symbolic links and any other entry types, such as devices or pipes, stop the
        // unpacking.
        if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr ||
            (type != AE_IFREG && type != AE_IFDIR)) {
            result.error = QStringLiteral("not a plain file: %1").arg(path);
            return result;
        }
        if (steps->isEmpty()) {
            // "./", as tar writes for the folder it was given: already there.
            if (type == AE_IFDIR) continue;
            result.error = QStringLiteral("a file in place of the folder: %1").arg(path);
            return result;
        }
        const QString relative = steps->join(QLatin1Char('/'));
        if (type == AE_IFDIR) {
            if (!root.mkpath(relative)) {
                result.error = QStringLiteral("cannot make folder %1").arg(relative);
                return result;
            }
            continue;
        }
        const QString target = root.filePath(relative);
        // QFileInfo("a/b.txt").path() is "a"; a top-level "b.txt" gives ".", which is the
        // destination itself.
        if (!root.mkpath(QFileInfo(relative).path())) {
            result.error = QStringLiteral("cannot make folder for %1").arg(relative);
            return result;
        }
        // Truncate replaces any existing file of the same name.
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            result.error = QStringLiteral("cannot write %1").arg(relative);
            return result;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int read = ARCHIVE_OK;
        while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            // The byte count runs across all entries, so the archive as a whole may unpack to at
            // most 1 GiB (1073741824 bytes); going over it is reported as "cannot write".
            unpacked += static_cast<qint64>(size);
            // Seeking to each block's offset places the data at the right position when blocks
            // arrive with gaps between them.
            if (unpacked > kLargestUnpacked || !out.seek(offset) ||
                out.write(static_cast<const char*>(block), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
                result.error = QStringLiteral("cannot write %1").arg(relative);
                return result;
            }
        }
        // The block loop ends on any status other than ARCHIVE_OK; anything but end of data,
        // including a warning, counts as damage.
        if (read != ARCHIVE_EOF || !out.flush()) {
            result.error = QStringLiteral("damaged archive at %1").arg(relative);
            return result;
        }
        // Permissions are set only after the contents are written and flushed.
        if (!out.setPermissions(InstalledPermissions(archive_entry_perm(entry)))) {
            result.error = QStringLiteral("cannot write %1").arg(relative);
            return result;
        }
        result.files << relative;
    }
    // The header loop also ends on any status other than ARCHIVE_OK, so a failure in the middle of
    // the archive reports libarchive's message here.
    if (status != ARCHIVE_EOF) {
        result.error = QString::fromUtf8(archive_error_string(reader.get()));
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace tarv
