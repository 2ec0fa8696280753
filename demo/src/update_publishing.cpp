/*
 * Builds what an update server serves for one version. Each listed file and the optional
 * what's-new text are hashed and copied into the output folder. A control file describing them is
 * then written, and a detached Ed25519 signature of its bytes is written beside it as
 * "<control>.sig". Every step reports through the shared error string, and the first failure stops
 * the rest.
 */
#include "update_publishing.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "update_control.h"

namespace tarv {
namespace {

bool Copy(const QString& from, const QString& to, QString& error) {
    // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
    QFile::remove(to);
    if (QFile::copy(from, to)) return true;
    error = QStringLiteral("cannot copy %1 to %2").arg(from, to);
    return false;
}

bool WriteFile(const QString& name, const QByteArray& bytes, QString& error) {
    QFile file(name);
    // A short write counts as a failure, so a partly written file never passes as done.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()) return true;
    error = QStringLiteral("cannot write %1").arg(name);
    return false;
}

// The file's entry in the control file: its name, size and SHA-256.
bool Describe(const QString& name, UpdateFile& entry, QString& error) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(name);
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The file is read through the hash in pieces rather than being loaded whole.
    hash.addData(&file);
    // Only the base name goes into the entry; it is also the name the copy gets in the output
    // folder.
    entry.name = QFileInfo(name).fileName();
    entry.size = file.size();
    entry.sha256 = hash.result();
    return true;
}

}  // namespace

bool SignControlFile(const QString& controlFile, const QByteArray& secretKey, QString& error) {
    QFile file(controlFile);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(controlFile);
        return false;
    }
    // The signature covers the file exactly as stored on disk, so any later change to it, even in
    // whitespace, makes verification fail.
    const QByteArray signature = signing::Sign(file.readAll(), secretKey);
    if (signature.isEmpty()) {
        error = QStringLiteral("not a secret key");
        return false;
    }
    return WriteFile(controlFile + QStringLiteral(".sig"), signature, error);
}

bool PublishUpdate(const UpdatePublication& publication, QString& error) {
    const QDir folder(publication.folder);
    if (!QDir().mkpath(publication.folder)) {
        error = QStringLiteral("cannot make %1").arg(publication.folder);
        return false;
    }
    UpdateControl control;
    control.application = publication.application;
    control.type = publication.type;
    control.version = publication.version;
    if (!publication.whatsNewFile.isEmpty()) {
        UpdateFile entry;
        if (!Describe(publication.whatsNewFile, entry, error) ||
            !Copy(publication.whatsNewFile, folder.filePath(entry.name), error))
            return false;
        control.whatsNew = entry;
    }
    for (const QString& name : publication.files) {
        UpdateFile entry;
        if (!Describe(name, entry, error)) return false;
        control.files.append(entry);
        if (!Copy(name, folder.filePath(entry.name), error)) return false;
    }
    // The control file is written only after every file was described and copied, and it is signed
    // last, so its entries describe the copies in the folder.
    const QString controlFile = folder.filePath(publication.controlName);
    return WriteFile(controlFile, control.ToText(), error) &&
           SignControlFile(controlFile, publication.secretKey, error);
}

}  // namespace tarv
