// tarvUpdateSign: the tool for running an update server of one's own.
//
//   tarvUpdateSign keygen KEY_FOLDER
//       makes an Ed25519 key pair: KEY_FOLDER/update-secret.key (keep it
//       safe) and update-public.key; build the program with
//       -DTARV_UPDATE_PUBLIC_KEY=<the public key's hex digits>
//   tarvUpdateSign sign SECRET_KEY CONTROL_FILE
//       writes CONTROL_FILE.sig
//   tarvUpdateSign folder SECRET_KEY SERVER_ROOT APP_TYPE APP_ID VERSION [--whats-new FILE] FILE...
//       builds SERVER_ROOT/updates/velo/APP_TYPE/ with the files, the
//       what's-new text and the signed control file tarvAPP_ID.INF, which
//       names APP_ID and APP_TYPE: only that program and build kind take it
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "update_control.h"
#include "update_publishing.h"

using namespace tarv;

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "tarvUpdateSign: %s\n", qPrintable(message));
    return 1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: tarvUpdateSign keygen KEY_FOLDER\n"
                 "       tarvUpdateSign sign SECRET_KEY CONTROL_FILE\n"
                 "       tarvUpdateSign folder SECRET_KEY SERVER_ROOT APP_TYPE APP_ID VERSION "
                 "[--whats-new FILE] FILE...\n");
    return 2;
}

bool ReadSecretKey(const QString& name, QByteArray& key) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return false;
    key = QByteArray::fromHex(file.readAll().trimmed());
    return key.size() == signing::kSecretKeyBytes;
}

int KeyGen(const QStringList& args) {
    if (args.size() != 1) return Usage();
    QByteArray publicKey, secretKey;
    if (!QDir().mkpath(args[0]) || !signing::MakeKeyPair(publicKey, secretKey)) return Fail("cannot make keys");
    const QDir folder(args[0]);
    QFile secret(folder.filePath(QStringLiteral("update-secret.key")));
    if (!secret.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !secret.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || secret.write(secretKey.toHex() + "\n") <= 0)
        return Fail("cannot write the secret key");
    QFile pub(folder.filePath(QStringLiteral("update-public.key")));
    if (!pub.open(QIODevice::WriteOnly | QIODevice::Truncate) || pub.write(publicKey.toHex() + "\n") <= 0)
        return Fail("cannot write the public key");
    // Without its public key built in, the program refuses every update.
    std::printf(
        "public key: %s\n"
        "build the program with it (CMake option):\n"
        "  cmake -S . -B build/release -DTARV_UPDATE_PUBLIC_KEY=%s\n",
        publicKey.toHex().constData(), publicKey.toHex().constData());
    return 0;
}

int Sign(const QStringList& args) {
    if (args.size() != 2) return Usage();
    QByteArray key;
    if (!ReadSecretKey(args[0], key)) return Fail("not a secret key: " + args[0]);
    QString error;
    return SignControlFile(args[1], key, error) ? 0 : Fail(error);
}

int Folder(QStringList args) {
    if (args.size() < 5) return Usage();
    UpdatePublication publication;
    if (!ReadSecretKey(args[0], publication.secretKey)) return Fail("not a secret key: " + args[0]);
    const QString appType = args[2], appId = args[3];
    publication.folder = QDir(args[1]).filePath(QStringLiteral("updates/velo/") + appType);
    publication.controlName = QStringLiteral("tarv") + appId + QStringLiteral(".INF");
    publication.application = appId;
    publication.type = appType;
    const auto version = ParseVersion(args[4]);
    if (!version) return Fail("a version is four numbers, such as 1.2.0.7");
    publication.version = *version;
    args = args.mid(5);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--whats-new") && i + 1 < args.size())
            publication.whatsNewFile = args[++i];
        else
            publication.files << args[i];
    }
    QString error;
    if (!PublishUpdate(publication, error)) return Fail(error);
    std::printf("%s\n", qPrintable(QDir(publication.folder).filePath(publication.controlName)));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QStringList args = application.arguments().mid(1);
    if (args.isEmpty()) return Usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("keygen")) return KeyGen(args);
    if (command == QLatin1String("sign")) return Sign(args);
    if (command == QLatin1String("folder")) return Folder(args);
    return Usage();
}
