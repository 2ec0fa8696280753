/*
 * Checks a server for a newer, signed release of the running program and installs it beside the
 * program, then restarts it. NewVersionAvailable fetches the control file and its ".sig", verifies
 * the signature with the built-in public key before parsing, matches application and type,
 * compares versions and keeps the result in control_, which DoUpdate reuses or fetches itself when
 * none is kept. Every download goes through Get, which runs a local event loop, hands each chunk
 * to a callback that may refuse it, vets each redirect with AllowedAddress and enforces an overall
 * deadline. DoUpdate stages and checks every file in a temporary folder, renames them into place
 * with rollback on any failure, keeps the old program as ".old" and restarts it with an option
 * naming the new version. Progress goes out through Status and the log file; the last failure
 * stays in lastFailure_.
 */
#include "update_component.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include "archive_unpack.h"
#include "version_info.h"

#ifndef TARV_UPDATE_PUBLIC_KEY
#define TARV_UPDATE_PUBLIC_KEY ""
#endif

namespace tarv {
namespace {

// Fetch refuses the control file as soon as the gathered data passes 64 KiB, so an endless
// response cannot fill memory.
constexpr qint64 kLargestControlFile = 64 * 1024;
// A what's-new text declared larger than this is not fetched at all, and no failure is reported.
constexpr qint64 kLargestWhatsNew = 256 * 1024;

// std::filesystem::rename replaces an existing file in one step, which QFile::rename refuses to
// do; the error_code overload turns any error into false instead of an exception.
bool Rename(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
    return !error;
}

}  // namespace

// ProgramArguments leaves out argument 0, so DoUpdate can hand the rest to the new program as they
// were given.
TtarvUpdate::TtarvUpdate(QObject* parent)
    : QObject(parent),
      PublicKey(BuiltInPublicKey()),
      ProgramArguments(QCoreApplication::arguments().mid(1)),
      network_(new QNetworkAccessManager(this)) {
    // The default restart starts the program detached and only then asks this one to quit; a
    // failed start returns false and the program keeps running.
    Restart = [](const QString& program, const QStringList& arguments) {
        if (!QProcess::startDetached(program, arguments)) return false;
        QCoreApplication::quit();
        return true;
    };
}

TtarvUpdate::~TtarvUpdate() = default;

QByteArray TtarvUpdate::BuiltInPublicKey() { return QByteArray::fromHex(TARV_UPDATE_PUBLIC_KEY); }

// DoUpdate leaves the replaced program under this name; for programFile "/opt/x/demo" this deletes
// "/opt/x/demo.old" if it exists.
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

// When ProgramFile is set, both the version compared and the file DoUpdate replaces come from it.
QString TtarvUpdate::ProgramPath() const {
    return ProgramFile.isEmpty() ? QCoreApplication::applicationFilePath() : ProgramFile;
}

std::uint64_t TtarvUpdate::CurrentVersion() const { return TVersionInfo(ProgramPath()).FileVersion(); }

// The file is opened, appended to and closed for each line, so nothing is held open between
// entries; logging off, no file name or an unopenable file make this silent.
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

// NewVersionAvailable and DoUpdate clear lastFailure_ first, so it only describes the current
// call.
void TtarvUpdate::Fail(const QString& text) {
    lastFailure_ = text;
    Report(text);
}

// Runs one GET to completion in a local event loop and returns why it stopped; `detail` then holds
// the network error text or the refused redirect target.
TtarvUpdate::Failure TtarvUpdate::Get(const QString& url, qint64 deadlineMs,
                                      const std::function<bool(const QByteArray&)>& take, QString& detail) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, Agent);
    // Every address a redirect leads to must pass the same rule as the
    // configured one.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(TimeoutMs);
    QNetworkReply* reply = network_->get(request);
    Failure failure = Failure::kNone;
    // Only the first reason is kept; abort makes the reply finish, which quits the loop.
    const auto stop = [&](Failure why, const QString& what) {
        if (failure != Failure::kNone) return;
        failure = why;
        detail = what;
        reply->abort();
    };
    // Once stopped, or once the reply is closed by the abort, nothing more reaches `take`.
    const auto drain = [&] {
        if (failure != Failure::kNone || !reply->isOpen()) return;
        const QByteArray chunk = reply->readAll();
        if (!chunk.isEmpty() && !take(chunk)) stop(Failure::kRefused, QString());
    };
    QEventLoop loop;
    connect(reply, &QNetworkReply::readyRead, &loop, drain);
    // Under UserVerifiedRedirectPolicy the reply waits until redirectAllowed is emitted; a target
    // that fails AllowedAddress ends the request as kRedirect with the target as detail.
    connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& target) {
        if (AllowedAddress(target.toString()))
            emit reply->redirectAllowed();
        else
            stop(Failure::kRedirect, target.toString());
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer time-out only limits silence: a server that sends a byte
    // now and then would keep the request going for ever.
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, [&] { stop(Failure::kDeadline, QString()); });
    // QTimer takes an int; the clamp keeps a huge deadline from wrapping negative, so
    // 3,000,000,000 ms becomes INT_MAX (about 24.8 days).
    deadline.start(static_cast<int>(std::clamp<qint64>(deadlineMs, 0, INT_MAX)));
    // A reply that has already finished would send no further finished signal to end the loop.
    if (!reply->isFinished()) loop.exec();
    // Reads whatever was still buffered when finished quit the loop, so `take` sees the whole
    // body.
    drain();
    // An abort by stop also leaves an error on the reply; checking failure first keeps that from
    // hiding the real reason.
    if (failure == Failure::kNone && reply->error() != QNetworkReply::NoError) {
        failure = Failure::kNetwork;
        detail = reply->errorString();
    }
    // The reply may still be delivering signals, so it is deleted once control returns to an event
    // loop.
    reply->deleteLater();
    return failure;
}

// The whole body is gathered in memory with TimeoutMs as deadline; with limit 65536, chunks of
// 40000 and 30000 reach 70000 and the second is refused (kRefused), though both stay in
// download.data.
TtarvUpdate::Download TtarvUpdate::Fetch(const QString& url, qint64 limit) {
    Download download;
    download.failure = Get(
        url, TimeoutMs,
        [&](const QByteArray& chunk) {
            download.data += chunk;
            return download.data.size() <= limit;
        },
        download.detail);
    return download;
}

// Streams the body into `target` while hashing it; true only when the byte count and SHA-256 match
// the control file. `error` keeps the first reason, as each later check runs only while it is
// empty.
bool TtarvUpdate::FetchToFile(const QString& url, const UpdateFile& file, const QString& target, QString& error) {
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("Greška pri upisu: %1").arg(out.errorString());
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 written = 0;
    const auto take = [&](const QByteArray& chunk) {
        // The chunk that would pass the declared size is refused before it is written, so the file
        // never grows beyond it.
        if (written + chunk.size() > file.size) {
            error = QStringLiteral("Datoteka %1 je veća od najavljene").arg(file.name);
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            error = QStringLiteral("Greška pri upisu: %1").arg(out.errorString());
            return false;
        }
        hash.addData(chunk);
        written += chunk.size();
        emit FileProgress(file.name, file.size, written);
        return true;
    };
    emit FileProgress(file.name, file.size, 0);
    // However slowly the server sends, the file has the time its declared
    // size needs at the minimum rate.
    const qint64 deadline = TimeoutMs + file.size / std::max<qint64>(MinimumRate, 1) * 1000;
    QString detail;
    switch (Get(url, deadline, take, detail)) {
        case Failure::kNone:
        case Failure::kRefused:  // `take` said why
            break;
        case Failure::kDeadline:
            error = QStringLiteral("Preuzimanje datoteke %1 nije završeno na vreme").arg(file.name);
            break;
        case Failure::kRedirect:
            error = QStringLiteral("Preusmerenje na nedozvoljenu adresu: %1").arg(detail);
            break;
        case Failure::kNetwork:
            error = QStringLiteral("Preuzimanje datoteke %1 nije uspelo: %2").arg(file.name, detail);
            break;
    }
    // Flushing before close lets a late write error surface as its own message.
    if (error.isEmpty() && !out.flush()) error = QStringLiteral("Greška pri upisu: %1").arg(out.errorString());
    out.close();
    // A short body or wrong hash fails even when the transfer itself reported no error.
    if (error.isEmpty() && (written != file.size || hash.result() != file.sha256))
        error = QStringLiteral("Datoteka %1 nije ispravna (veličina ili SHA-256)").arg(file.name);
    return error.isEmpty();
}

// Configuration is checked before any request; then the control file and its signature are
// fetched, and only verified text is parsed. Each failure goes through Fail and gives nothing.
std::optional<UpdateControl> TtarvUpdate::FetchControl() {
    if (URL.isEmpty()) {
        Fail(QStringLiteral("Adresa servera za nadogradnju nije podešena"));
        return std::nullopt;
    }
    if (!AllowedAddress(URL)) {
        Fail(QStringLiteral("Nadogradnja je dozvoljena samo preko HTTPS-a: %1").arg(URL));
        return std::nullopt;
    }
    if (PublicKey.size() != signing::kPublicKeyBytes) {
        Fail(QStringLiteral("Program nema ključ za proveru nadogradnje"));
        return std::nullopt;
    }
    // A deadline or a refused redirect is the server's doing, whichever
    // request met it.
    const auto serverFault = [this](const Download& download) {
        if (download.failure == Failure::kDeadline) {
            Fail(QStringLiteral("Server za nadogradnju nije odgovorio na vreme"));
            return true;
        }
        if (download.failure == Failure::kRedirect) {
            Fail(QStringLiteral("Preusmerenje na nedozvoljenu adresu: %1").arg(download.detail));
            return true;
        }
        return false;
    };
    const Download text = Fetch(URL, kLargestControlFile);
    if (serverFault(text)) return std::nullopt;
    // kRefused here can only mean the control file passed its size limit.
    if (text.failure != Failure::kNone) {
        Fail(QStringLiteral("Server za nadogradnju nije dostupan: %1")
                 .arg(text.failure == Failure::kRefused ? QStringLiteral("too long") : text.detail));
        return std::nullopt;
    }
    // A signature longer than kSignatureBytes is refused; a missing one or a network error on it
    // gets the same message as a bad signature.
    const Download signature = Fetch(URL + QStringLiteral(".sig"), signing::kSignatureBytes);
    if (serverFault(signature)) return std::nullopt;
    // Nothing of the control file is read before its signature is checked.
    if (signature.failure != Failure::kNone || !signing::Verify(text.data, signature.data, PublicKey)) {
        Fail(QStringLiteral("Potpis kontrolne datoteke nije ispravan"));
        return std::nullopt;
    }
    auto control = UpdateControl::Parse(text.data);
    if (!control) {
        Fail(QStringLiteral("Kontrolna datoteka nije ispravna"));
        return std::nullopt;
    }
    // A genuine release of another program or build kind, served at this
    // program's address, is still not this program's update.
    if (control->application != Application) {
        Fail(QStringLiteral("Nadogradnja na serveru je za drugi program: %1").arg(control->application));
        return std::nullopt;
    }
    if (control->type != Type) {
        Fail(QStringLiteral("Nadogradnja na serveru je za drugu vrstu programa: %1").arg(control->type));
        return std::nullopt;
    }
    return control;
}

std::optional<QString> TtarvUpdate::FetchWhatsNew(const UpdateFile& text) {
    if (text.size > kLargestWhatsNew) return std::nullopt;
    const Download download = Fetch(QUrl(URL).resolved(QUrl(text.name)).toString(), text.size);
    if (download.failure != Failure::kNone || download.data.size() != text.size ||
        QCryptographicHash::hash(download.data, QCryptographicHash::Sha256) != text.sha256) {
        Log(QStringLiteral("Tekst o novostima nije ispravan: %1").arg(text.name));
        return std::nullopt;
    }
    return QString::fromUtf8(download.data);
}

bool TtarvUpdate::NewVersionAvailable() {
    lastFailure_.clear();
    Report(QStringLiteral("Provera nove verzije..."));
    control_ = FetchControl();
    if (!control_) return false;
    // Equal versions are not newer.
    const bool newer = control_->VersionNumber() > CurrentVersion();
    Log(QStringLiteral("Verzija na serveru: %1").arg(control_->VersionText()));
    if (newer && control_->whatsNew)
        if (const auto whatsNew = FetchWhatsNew(*control_->whatsNew)) emit DownloadedWhatsNew(*whatsNew);
    return newer;
}

bool TtarvUpdate::DoUpdate() {
    lastFailure_.clear();
    // A control kept by NewVersionAvailable is reused without fetching again.
    if (!control_) control_ = FetchControl();
    if (!control_) return false;
    // A copy, as control_ is reset below while the version text is still needed.
    const UpdateControl control = *control_;
    // An older release, replayed, is no update either.
    if (control.VersionNumber() <= CurrentVersion()) {
        Fail(QStringLiteral("Na serveru ne postoji nova verzija programa..."));
        return false;
    }
    const QString program = QFileInfo(ProgramPath()).absoluteFilePath();
    const QDir folder = QFileInfo(program).absoluteDir();
    // Beside the program, so that installing is a rename on one file system.
    QTemporaryDir staging(QDir(folder.filePath(TempDirectory)).filePath(QStringLiteral(".tarvUpdate-XXXXXX")));
    const QDir stage(staging.path());
    if (!staging.isValid() || !stage.mkpath(QStringLiteral("download")) || !stage.mkpath(QStringLiteral("files")) ||
        !stage.mkpath(QStringLiteral("backup"))) {
        Fail(QStringLiteral("Greška pri upisu: %1").arg(staging.errorString()));
        return false;
    }

    // 1. Download and check everything; nothing beside the program changes yet.
    QMap<QString, QString> staged;  // path relative to the program's folder -> staged file
    QSet<QString> unpacked;         // those that came out of an archive, with its modes
    for (const UpdateFile& file : control.files) {
        Report(QStringLiteral("Preuzimanje: %1").arg(file.name));
        const QString downloaded = stage.filePath(QStringLiteral("download/") + file.name);
        QString error;
        if (!FetchToFile(QUrl(URL).resolved(QUrl(file.name)).toString(), file, downloaded, error)) {
            Fail(error);
            return false;
        }
        if (ExtractArchives && file.IsArchive()) {
            const QString unpackTo = stage.filePath(QStringLiteral("files/") + file.name);
            QDir().mkpath(unpackTo);
            const UnpackResult archive = UnpackArchive(downloaded, unpackTo);
            if (!archive.ok) {
                Fail(QStringLiteral("Arhiva %1 nije prihvaćena: %2").arg(file.name, archive.error));
                return false;
            }
            for (const QString& path : archive.files) {
                staged[path] = QDir(unpackTo).filePath(path);
                unpacked.insert(path);
            }
        } else {
            staged[file.name] = downloaded;
        }
    }

    // 2. Rename each file over its old copy, keeping the old ones until all are in.
    Report(QStringLiteral("Instaliranje..."));
    QList<QPair<QString, QString>> replaced;  // target, its backup
    QStringList added;
    QStringList madeFolders;  // outermost first
    QString failure;
    for (auto it = staged.cbegin(); it != staged.cend() && failure.isEmpty(); ++it) {
        const QString target = folder.filePath(it.key());
        if (QFileInfo::exists(target)) {
            // A plain download takes the modes of the file it replaces; an
            // archive's file keeps its own.
            if (!unpacked.contains(it.key())) QFile::setPermissions(it.value(), QFile::permissions(target));
            // Numbered in order (backup/0, backup/1, ...) so targets with the same base name never
            // collide.
            const QString backup = stage.filePath(QStringLiteral("backup/") + QString::number(replaced.size()));
            if (!Rename(target, backup)) {
                failure = target;
                break;
            }
            replaced.append({target, backup});
        } else {
            // For "a/b/c.so" with neither folder present, missing becomes [folder/a, folder/a/b],
            // outermost first.
            QStringList missing;
            for (QString path = QFileInfo(it.key()).path(); path != QLatin1String(".") && !folder.exists(path);
                 path = QFileInfo(path).path())
                missing.prepend(folder.filePath(path));
            folder.mkpath(QFileInfo(it.key()).path());
            for (const QString& made : missing)
                if (QFileInfo(made).isDir()) madeFolders << made;
            added << target;
        }
        // A target already moved to its backup is in `replaced`, so rollback restores it even when
        // this rename fails.
        if (!Rename(it.value(), target)) failure = target;
    }
    // Added files go first, then backups return newest first, then made folders innermost first,
    // as rmdir only removes empty folders.
    if (!failure.isEmpty()) {
        for (const QString& target : added) QFile::remove(target);
        for (auto it = replaced.crbegin(); it != replaced.crend(); ++it) Rename(it->second, it->first);
        for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it) QDir().rmdir(*it);
        Fail(QStringLiteral("Greška pri upisu: %1").arg(failure));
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
    // The new program starts as this one was, and learns what the update did.
    QStringList arguments;
    // Any earlier "--kUpdatedToOption value" or "--kUpdatedToOption=value" is dropped, so the new
    // program gets exactly one, carrying the new version text.
    const QString option = QStringLiteral("--") + QLatin1String(kUpdatedToOption);
    for (qsizetype i = 0; i < ProgramArguments.size(); ++i) {
        if (ProgramArguments[i] == option) {
            ++i;  // and its value
            continue;
        }
        if (!ProgramArguments[i].startsWith(option + QLatin1Char('='))) arguments << ProgramArguments[i];
    }
    arguments << option << control.VersionText();
    // The update counts as done once installed; the restart's outcome does not change the result.
    if (Restart) Restart(program, arguments);
    return true;
}

}  // namespace tarv
