#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace tarv {

// What an update server publishes for one version of one program.
struct UpdatePublication {
    QString folder;       // where the control file and the files go
    QString controlName;  // e.g. "tarvQRDM.INF"
    QString application;  // the application identifier, "QRDM"
    QString type;         // the build kind, "x32"
    std::array<std::uint16_t, 4> version{};
    QString whatsNewFile;  // copied beside the control file; may be empty
    QStringList files;     // copied by their file names
    QByteArray secretKey;  // Ed25519, 64 bytes
};

// Copies the files, writes the control file with their sizes and SHA-256
// and its signature. False with `error` set when something fails.
bool PublishUpdate(const UpdatePublication& publication, QString& error);

// Writes a signature file "<control file>.sig" for a control file.
bool SignControlFile(const QString& controlFile, const QByteArray& secretKey, QString& error);

}  // namespace tarv
