#pragma once

#include <QString>
#include <QStringList>

namespace tarv {

struct UnpackResult {
    bool ok = false;
    QString error;      // what was refused or failed
    QStringList files;  // relative paths of the files written, in archive order
};

// Unpacks a .tar.gz or .zip archive into `destination`, which must exist.
// Only plain files and folders with relative paths inside the destination
// are taken (a folder entry naming the destination itself, "./", is
// skipped): an absolute path, a ".." step, a link or a device refuses the
// whole archive. Files keep the archive's execute bits and are readable by
// all, writable by their owner. Partly written output stays in `destination` for the
// caller to remove.
UnpackResult UnpackArchive(const QString& archiveFile, const QString& destination);

}  // namespace tarv
