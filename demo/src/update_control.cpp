/*
 * Reads and writes the signed control file and wraps libsodium's Ed25519 calls. Parse walks the
 * INI text line by line and turns each WhatsNew and File entry into an UpdateFile through
 * ParseFile. It rejects the whole file at the first malformed line. ToText writes a control back
 * in the layout Parse reads. The signing helpers take and return raw bytes; an empty signature or
 * false stands for failure.
 */
#include "update_control.h"

#include <sodium.h>

#include <QStringList>

namespace tarv {
namespace {

// Parse refuses a control file whose [Files] section lists more entries than this.
constexpr int kMostFiles = 1000;

// "name,size,sha256 in hex"; nothing when any part is not well formed.
std::optional<UpdateFile> ParseFile(const QString& value) {
    // Splitting on commas means a name that itself holds a comma gives more than three fields and
    // is refused.
    const QStringList fields = value.split(QLatin1Char(','));
    if (fields.size() != 3) return std::nullopt;
    UpdateFile file;
    file.name = fields[0].trimmed();
    bool ok = false;
    file.size = fields[1].trimmed().toLongLong(&ok);
    file.sha256 = QByteArray::fromHex(fields[2].trimmed().toLatin1());
    // The entry is refused unless the name is plain, the size parsed and is not negative, and the
    // hash text is exactly 64 characters that decode to 32 bytes.
    if (!IsPlainFileName(file.name) || !ok || file.size < 0 || file.sha256.size() != 32 ||
        fields[2].trimmed().size() != 64)
        return std::nullopt;
    return file;
}

QByteArray FileText(const UpdateFile& file) {
    // The inverse of ParseFile: the hash is written as 64 lowercase hex digits, as in
    // "help.tar.gz,2048,<hex>".
    return file.name.toUtf8() + "," + QByteArray::number(file.size) + "," + file.sha256.toHex();
}

}  // namespace

bool UpdateFile::IsArchive() const {
    // Compared in lowercase, so "HELP.ZIP" counts as an archive too.
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".tar.gz")) || lower.endsWith(QLatin1String(".tgz")) ||
           lower.endsWith(QLatin1String(".zip"));
}

QString UpdateControl::VersionText() const {
    return QStringLiteral("%1.%2.%3.%4").arg(version[0]).arg(version[1]).arg(version[2]).arg(version[3]);
}

std::uint64_t UpdateControl::VersionNumber() const {
    std::uint64_t number = 0;
    for (std::uint16_t part : version) number = number << 16 | part;
    return number;
}

std::optional<std::array<std::uint16_t, 4>> ParseVersion(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4) return std::nullopt;
    std::array<std::uint16_t, 4> version{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok);
        // Values above 65535 are refused rather than cut to 16 bits.
        if (!ok || value > 0xFFFF) return std::nullopt;
        version[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(value);
    }
    return version;
}

bool IsPlainFileName(const QString& name) {
    // Both separators are refused on every platform, as are a NUL character, "." and "..". A name
    // that passes can therefore only name an entry directly inside the target folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

std::optional<UpdateControl> UpdateControl::Parse(const QByteArray& text) {
    UpdateControl control;
    bool haveVersion = false;
    QString section;
    // Splitting on '\n' and then trimming each line also drops a trailing '\r', so CRLF text
    // parses the same.
    for (QByteArray rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Section names are lowercased, so "[Update]" and "[UPDATE]" both match; keys are
            // lowercased the same way below.
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line that is not blank, a comment or a section header must have a key before '=';
        // otherwise the whole file is invalid. Unknown keys and sections are ignored.
        if (equals <= 0) return std::nullopt;
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        if (section == QLatin1String("update") && key == QLatin1String("application")) {
            control.application = value;
        } else if (section == QLatin1String("update") && key == QLatin1String("type")) {
            control.type = value;
        } else if (section == QLatin1String("update") && key == QLatin1String("version")) {
            const auto version = ParseVersion(value);
            if (!version) return std::nullopt;
            control.version = *version;
            haveVersion = true;
        } else if (section == QLatin1String("update") && key == QLatin1String("whatsnew")) {
            // Shown before the user confirms, so it is held to its size and
            // hash like any file.
            control.whatsNew = ParseFile(value);
            if (!control.whatsNew) return std::nullopt;
        } else if (section == QLatin1String("files") && key.startsWith(QLatin1String("file"))) {
            const auto file = ParseFile(value);
            if (!file || control.files.size() >= kMostFiles) return std::nullopt;
            for (const UpdateFile& other : control.files)
                if (other.name == file->name) return std::nullopt;
            control.files.append(*file);
        }
    }
    // Version is the only required key; a later Version line overrides an earlier one.
    if (!haveVersion) return std::nullopt;
    return control;
}

QByteArray UpdateControl::ToText() const {
    QByteArray text = "[Update]\nApplication=" + application.toUtf8() + "\nType=" + type.toUtf8() +
                      "\nVersion=" + VersionText().toUtf8() + "\n";
    if (whatsNew) text += "WhatsNew=" + FileText(*whatsNew) + "\n";
    text += "[Files]\n";
    int number = 1;
    // Files are renumbered from File1 in list order, whatever keys they were read from.
    for (const UpdateFile& file : files) text += "File" + QByteArray::number(number++) + "=" + FileText(file) + "\n";
    return text;
}

namespace signing {
namespace {
// sodium_init returns 1 when libsodium is already initialised and -1 only on failure, so calling
// it before each operation is harmless.
bool Ready() { return sodium_init() >= 0; }
const unsigned char* Bytes(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }
}  // namespace

bool MakeKeyPair(QByteArray& publicKey, QByteArray& secretKey) {
    if (!Ready()) return false;
    publicKey.resize(kPublicKeyBytes);
    secretKey.resize(kSecretKeyBytes);
    return crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                               reinterpret_cast<unsigned char*>(secretKey.data())) == 0;
}

QByteArray Sign(const QByteArray& message, const QByteArray& secretKey) {
    // An empty result signals failure, which SignControlFile reports as not a secret key.
    if (!Ready() || secretKey.size() != kSecretKeyBytes) return {};
    QByteArray signature(kSignatureBytes, '\0');
    if (crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr, Bytes(message),
                             static_cast<unsigned long long>(message.size()), Bytes(secretKey)) != 0)
        return {};
    return signature;
}

bool Verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey) {
    // Keys and signatures of the wrong size are refused before libsodium sees them, so a truncated
    // signature file fails verification.
    if (!Ready() || signature.size() != kSignatureBytes || publicKey.size() != kPublicKeyBytes) return false;
    return crypto_sign_verify_detached(Bytes(signature), Bytes(message),
                                       static_cast<unsigned long long>(message.size()), Bytes(publicKey)) == 0;
}

}  // namespace signing
}  // namespace tarv
