// The control file an update server publishes beside the files of a
// version: which program and build kind it is for, which version it is,
// its what's-new text and each file, with their sizes and SHA-256. The
// file is INI text:
//
//   [Update]
//   Application=QRDM
//   Type=x32
//   Version=1.2.0.7
//   WhatsNew=whatsnew.txt,301,<64 hex digits of SHA-256>
//   [Files]
//   File1=tarvPPDemo,123456,<64 hex digits of SHA-256>
//   File2=help.tar.gz,2048,<...>
//
// and is signed with Ed25519: the detached 64-byte signature is served at
// the control file's address followed by ".sig".
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace tarv {

struct UpdateFile {
    QString name;  // a plain file name, no folders
    qint64 size = 0;
    QByteArray sha256;  // 32 bytes
    // .tar.gz, .tgz and .zip files are unpacked into the program's folder.
    bool IsArchive() const;
};

struct UpdateControl {
    QString application;  // the application identifier, "QRDM"
    QString type;         // the build kind, "x32"
    std::array<std::uint16_t, 4> version{};
    std::optional<UpdateFile> whatsNew;  // the what's-new text, when there is one
    QList<UpdateFile> files;

    QString VersionText() const;
    std::uint64_t VersionNumber() const;

    // Nothing when the text is not a well-formed control file.
    static std::optional<UpdateControl> Parse(const QByteArray& text);
    QByteArray ToText() const;
};

// "1.2.0.7" as a version number, major first, 16 bits each; nothing when
// it is not four numbers 0-65535.
std::optional<std::array<std::uint16_t, 4>> ParseVersion(const QString& text);
// A name the updater may write in the program's folder: not empty, no
// folder separators, not "." or "..".
bool IsPlainFileName(const QString& name);

// Ed25519 with libsodium.
namespace signing {
constexpr int kPublicKeyBytes = 32;
constexpr int kSecretKeyBytes = 64;
constexpr int kSignatureBytes = 64;
bool MakeKeyPair(QByteArray& publicKey, QByteArray& secretKey);
QByteArray Sign(const QByteArray& message, const QByteArray& secretKey);
bool Verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);
}  // namespace signing

}  // namespace tarv
