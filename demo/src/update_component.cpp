#include "update_component.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "archive_unpack.h"
#include "version_info.h"

#ifndef TARV_UPDATE_PUBLIC_KEY
#define TARV_UPDATE_PUBLIC_KEY ""
#endif

namespace tarv {
namespace {

constexpr qint64 kLargestControlFile = 64 * 1024;
constexpr qint64 kLargestWhatsNew = 256 * 1024;

bool Rename(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
    return !error;
}

}  // namespace

TtarvUpdate::TtarvUpdate(QObject* parent)
    : QObject(parent), PublicKey(BuiltInPublicKey()), network_(new QNetworkAccessManager(this)) {
    Restart = [](const QString& program) {
        if (!QProcess::startDetached(program, {})) return false;
        QCoreApplication::quit();
        return true;
    };
}

TtarvUpdate::~TtarvUpdate() = default;

QByteArray TtarvUpdate::BuiltInPublicKey() { return QByteArray::fromHex(TARV_UPDATE_PUBLIC_KEY); }

void TtarvUpdate::RemoveReplacedProgram(const QString& programFile) {
    const QString old = programFile + QStringLiteral(".old");
    if (QFileInfo::exists(old)) QFile::remove(old);
}

bool TtarvUpdate::AllowedAddress(const QString& url) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty()) return false;
    if (address.scheme() == QLatin1String("https")) return true;
    const QString host = address.host().toLower();
    return address.scheme() == QLatin1String("http") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"));
}

QString TtarvUpdate::ProgramPath() const {
    return ProgramFile.isEmpty() ? QCoreApplication::applicationFilePath() : ProgramFile;
}

std::uint64_t TtarvUpdate::CurrentVersion() const { return TVersionInfo(ProgramPath()).FileVersion(); }

void TtarvUpdate::Log(const QString& text) {
    if (!Logging || LogFileName.isEmpty()) return;
    QFile log(LogFileName);
    if (!log.open(QIODevice::Append | QIODevice::Text)) return;
    const QDateTime now = QDateTime::currentDateTime();
    log.write((now.toString(DateFormat) + QLatin1Char(' ') + now.toString(TimeFormat) + QLatin1Char(' ') + text +
               QLatin1Char('\n'))
                  .toUtf8());
}

void TtarvUpdate::Report(const QString& text) {
    Log(text);
    emit Status(text);
}

TtarvUpdate::Download TtarvUpdate::Fetch(const QString& url, qint64 limit, const QString& progressName) {
    Download download;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, Agent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(TimeoutMs);
    QNetworkReply* reply = network_->get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        download.data += reply->readAll();
        if (download.data.size() > limit) {
            download.error = QStringLiteral("too long");
            reply->abort();
        }
    });
    if (!progressName.isEmpty())
        connect(reply, &QNetworkReply::downloadProgress, &loop,
                [&](qint64 received, qint64 total) { emit FileProgress(progressName, total, received); });
    if (!reply->isFinished()) loop.exec();
    if (download.error.isEmpty()) {
        download.data += reply->readAll();
        if (reply->error() != QNetworkReply::NoError) download.error = reply->errorString();
        if (download.data.size() > limit) download.error = QStringLiteral("too long");
    }
    reply->deleteLater();
    return download;
}

bool TtarvUpdate::FetchToFile(const QString& url, const UpdateFile& file, const QString& target, QString& error) {
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("Greška pri upisu: %1").arg(out.errorString());
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 written = 0;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, Agent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(TimeoutMs);
    QNetworkReply* reply = network_->get(request);
    QEventLoop loop;
    const auto take = [&] {
        if (!reply->isOpen()) return;  // aborted
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || !error.isEmpty()) return;
        if (written + chunk.size() > file.size) {
            error = QStringLiteral("Datoteka %1 je veća od najavljene").arg(file.name);
        } else if (out.write(chunk) != chunk.size()) {
            error = QStringLiteral("Greška pri upisu: %1").arg(out.errorString());
        } else {
            hash.addData(chunk);
            written += chunk.size();
            emit FileProgress(file.name, file.size, written);
            return;
        }
        reply->abort();
    };
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::readyRead, &loop, take);
    emit FileProgress(file.name, file.size, 0);
    if (!reply->isFinished()) loop.exec();
    take();
    if (error.isEmpty() && reply->error() != QNetworkReply::NoError)
        error = QStringLiteral("Preuzimanje datoteke %1 nije uspelo: %2").arg(file.name, reply->errorString());
    reply->deleteLater();
    if (error.isEmpty() && !out.flush()) error = QStringLiteral("Greška pri upisu: %1").arg(out.errorString());
    out.close();
    if (error.isEmpty() && (written != file.size || hash.result() != file.sha256))
        error = QStringLiteral("Datoteka %1 nije ispravna (veličina ili SHA-256)").arg(file.name);
    return error.isEmpty();
}

std::optional<UpdateControl> TtarvUpdate::FetchControl() {
    if (URL.isEmpty()) {
        Report(QStringLiteral("Adresa servera za nadogradnju nije podešena"));
        return std::nullopt;
    }
    if (!AllowedAddress(URL)) {
        Report(QStringLiteral("Nadogradnja je dozvoljena samo preko HTTPS-a: %1").arg(URL));
        return std::nullopt;
    }
    if (PublicKey.size() != signing::kPublicKeyBytes) {
        Report(QStringLiteral("Program nema ključ za proveru nadogradnje"));
        return std::nullopt;
    }
    const Download text = Fetch(URL, kLargestControlFile);
    if (!text.error.isEmpty()) {
        Report(QStringLiteral("Server za nadogradnju nije dostupan: %1").arg(text.error));
        return std::nullopt;
    }
    const Download signature = Fetch(URL + QStringLiteral(".sig"), signing::kSignatureBytes);
    // Nothing of the control file is read before its signature is checked.
    if (!signature.error.isEmpty() || !signing::Verify(text.data, signature.data, PublicKey)) {
        Report(QStringLiteral("Potpis kontrolne datoteke nije ispravan"));
        return std::nullopt;
    }
    auto control = UpdateControl::Parse(text.data);
    if (!control) Report(QStringLiteral("Kontrolna datoteka nije ispravna"));
    return control;
}

bool TtarvUpdate::NewVersionAvailable() {
    Report(QStringLiteral("Provera nove verzije..."));
    control_ = FetchControl();
    if (!control_) return false;
    const bool newer = control_->VersionNumber() > CurrentVersion();
    Log(QStringLiteral("Verzija na serveru: %1").arg(control_->VersionText()));
    if (newer && !control_->whatsNew.isEmpty()) {
        const Download whatsNew = Fetch(QUrl(URL).resolved(QUrl(control_->whatsNew)).toString(), kLargestWhatsNew);
        if (whatsNew.error.isEmpty()) emit DownloadedWhatsNew(QString::fromUtf8(whatsNew.data));
    }
    return newer;
}

bool TtarvUpdate::DoUpdate() {
    if (!control_) control_ = FetchControl();
    if (!control_) return false;
    const UpdateControl control = *control_;
    if (control.VersionNumber() <= CurrentVersion()) {
        Report(QStringLiteral("Na serveru ne postoji nova verzija programa..."));
        return false;
    }
    const QString program = QFileInfo(ProgramPath()).absoluteFilePath();
    const QDir folder = QFileInfo(program).absoluteDir();
    // Beside the program, so that installing is a rename on one file system.
    QTemporaryDir staging(QDir(folder.filePath(TempDirectory)).filePath(QStringLiteral(".tarvUpdate-XXXXXX")));
    const QDir stage(staging.path());
    if (!staging.isValid() || !stage.mkpath(QStringLiteral("download")) || !stage.mkpath(QStringLiteral("files")) ||
        !stage.mkpath(QStringLiteral("backup"))) {
        Report(QStringLiteral("Greška pri upisu: %1").arg(staging.errorString()));
        return false;
    }

    // 1. Download and check everything; nothing beside the program changes yet.
    QMap<QString, QString> staged;  // path relative to the program's folder -> staged file
    for (const UpdateFile& file : control.files) {
        Report(QStringLiteral("Preuzimanje: %1").arg(file.name));
        const QString downloaded = stage.filePath(QStringLiteral("download/") + file.name);
        QString error;
        if (!FetchToFile(QUrl(URL).resolved(QUrl(file.name)).toString(), file, downloaded, error)) {
            Report(error);
            return false;
        }
        if (ExtractArchives && file.IsArchive()) {
            const QString unpackTo = stage.filePath(QStringLiteral("files/") + file.name);
            QDir().mkpath(unpackTo);
            const UnpackResult unpacked = UnpackArchive(downloaded, unpackTo);
            if (!unpacked.ok) {
                Report(QStringLiteral("Arhiva %1 nije prihvaćena: %2").arg(file.name, unpacked.error));
                return false;
            }
            for (const QString& path : unpacked.files) staged[path] = QDir(unpackTo).filePath(path);
        } else {
            staged[file.name] = downloaded;
        }
    }

    // 2. Rename each file over its old copy, keeping the old ones until all are in.
    Report(QStringLiteral("Instaliranje..."));
    QList<QPair<QString, QString>> replaced;  // target, its backup
    QStringList added;
    QString failure;
    for (auto it = staged.cbegin(); it != staged.cend() && failure.isEmpty(); ++it) {
        const QString target = folder.filePath(it.key());
        if (QFileInfo::exists(target)) {
            QFile::setPermissions(it.value(), QFile::permissions(target));
            const QString backup = stage.filePath(QStringLiteral("backup/") + QString::number(replaced.size()));
            if (!Rename(target, backup)) {
                failure = target;
                break;
            }
            replaced.append({target, backup});
        } else {
            folder.mkpath(QFileInfo(it.key()).path());
            added << target;
        }
        if (!Rename(it.value(), target)) failure = target;
    }
    if (!failure.isEmpty()) {
        for (const QString& target : added) QFile::remove(target);
        for (auto it = replaced.crbegin(); it != replaced.crend(); ++it) Rename(it->second, it->first);
        Report(QStringLiteral("Greška pri upisu: %1").arg(failure));
        return false;
    }
    // The old program stays beside the new one until the new one has started.
    for (const auto& [target, backup] : replaced)
        if (target == program) {
            QFile::remove(program + QStringLiteral(".old"));
            Rename(backup, program + QStringLiteral(".old"));
        }

    Report(QStringLiteral("Program je nadograđen na verziju %1").arg(control.VersionText()));
    control_.reset();
    emit Success();
    if (Restart) Restart(program);
    return true;
}

}  // namespace tarv
