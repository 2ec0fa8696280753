// The demo's own update component: checks the update server for a newer
// version, and on request downloads, verifies and installs it, then starts
// the new program. It talks to its window only through its signals.
//
// Safety: the control file is used only once its Ed25519 signature matches
// the public key built into the program; a file is installed only when its
// size and SHA-256 match the control file; everything is downloaded and
// unpacked into a folder beside the program first, so a failure changes
// nothing, and each file is then renamed over its old copy (never a
// half-written program). The replaced program is kept as "<name>.old" until
// the new one has started.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "update_control.h"

class QNetworkAccessManager;

namespace tarv {

class TtarvUpdate : public QObject {
    Q_OBJECT

public:
    explicit TtarvUpdate(QObject* parent = nullptr);
    ~TtarvUpdate() override;

    // Settings, as the window gives them.
    QString Agent = QStringLiteral("TWebUpdate");
    QString DateFormat = QStringLiteral("dd.MM.yyyy");
    QString TimeFormat = QStringLiteral("hh:mm");
    bool ExtractArchives = true;
    bool Logging = true;
    QString LogFileName;
    QString TempDirectory = QStringLiteral(".");  // relative to the program's folder
    QString URL;                                  // the control file

    // Where the program lives and which version it is; by default the
    // running program's own file and the version written into it.
    QString ProgramFile;
    QByteArray PublicKey;  // 32 bytes; by default the key built into the program
    // Starts the new program after an update; by default a detached start of
    // ProgramFile, after which the running program quits.
    std::function<bool(const QString& program)> Restart;
    int TimeoutMs = 20000;  // per request

    // Fetches and verifies the control file; true when it offers a version
    // newer than the program's.
    bool NewVersionAvailable();
    // Downloads, verifies and installs the newer version; true when done.
    bool DoUpdate();

    // The key this build carries (empty when built without one).
    static QByteArray BuiltInPublicKey();
    // Removes what an earlier update kept of the program it replaced.
    static void RemoveReplacedProgram(const QString& programFile);
    // Plain HTTP only to this machine; everything else must be HTTPS.
    static bool AllowedAddress(const QString& url);

signals:
    void Status(const QString& text);
    void FileProgress(const QString& fileName, qint64 size, qint64 position);
    void DownloadedWhatsNew(const QString& text);
    void Success();

private:
    struct Download {
        QByteArray data;
        QString error;  // empty when it succeeded
    };
    Download Fetch(const QString& url, qint64 limit, const QString& progressName = QString());
    bool FetchToFile(const QString& url, const UpdateFile& file, const QString& target, QString& error);
    std::optional<UpdateControl> FetchControl();
    QString ProgramPath() const;
    std::uint64_t CurrentVersion() const;
    void Report(const QString& text);
    void Log(const QString& text);

    QNetworkAccessManager* network_;
    std::optional<UpdateControl> control_;
};

}  // namespace tarv
