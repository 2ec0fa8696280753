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
#include <QStringList>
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
    // What the control file must name: the application identifier and the
    // build kind this program is (Application= and Type=).
    QString Application;
    QString Type;

    // Where the program lives and which version it is; by default the
    // running program's own file and the version written into it.
    QString ProgramFile;
    QByteArray PublicKey;  // 32 bytes; by default the key built into the program
    // The arguments the new program is started with, before the update's
    // own note; by default those this program was started with.
    QStringList ProgramArguments;
    // Starts the new program after an update; by default a detached start of
    // ProgramFile, after which the running program quits.
    std::function<bool(const QString& program, const QStringList& arguments)> Restart;
    // The longest a request for the control file, its signature or the
    // what's-new text may take, in all; also the longest silence of any
    // transfer. A file may take this long plus its declared size at
    // MinimumRate bytes a second.
    int TimeoutMs = 20000;
    qint64 MinimumRate = 16 * 1024;

    // The option that tells the started program which version the update
    // installed ("--updated-to 1.2.0.7").
    static constexpr const char* kUpdatedToOption = "updated-to";

    // Fetches and verifies the control file; true when it offers a version
    // newer than the program's.
    bool NewVersionAvailable();
    // Why the latest check or update failed, as its status told it; empty
    // when nothing failed (a check may just find no newer version).
    QString LastFailure() const { return lastFailure_; }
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
    enum class Failure { kNone, kNetwork, kDeadline, kRedirect, kRefused };
    struct Download {
        QByteArray data;
        Failure failure = Failure::kNone;
        QString detail;  // the network's reason, or the refused redirect target
    };
    // One GET that ends by deadlineMs at the latest; `take` is handed each
    // piece as it comes and may refuse the rest by returning false.
    Failure Get(const QString& url, qint64 deadlineMs, const std::function<bool(const QByteArray&)>& take,
                QString& detail);
    Download Fetch(const QString& url, qint64 limit);
    bool FetchToFile(const QString& url, const UpdateFile& file, const QString& target, QString& error);
    std::optional<UpdateControl> FetchControl();
    // The what's-new text, when it has the size and SHA-256 the control file gives.
    std::optional<QString> FetchWhatsNew(const UpdateFile& text);
    QString ProgramPath() const;
    std::uint64_t CurrentVersion() const;
    void Report(const QString& text);
    void Fail(const QString& text);
    void Log(const QString& text);

    QNetworkAccessManager* network_;
    std::optional<UpdateControl> control_;
    QString lastFailure_;
};

}  // namespace tarv
