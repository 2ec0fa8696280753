// The update window and component against a local HTTP server started by
// the test: a newer version is installed only with a valid signature and
// matching files, and every refusal leaves the program's folder as it was.
#include <archive.h>
#include <archive_entry.h>

#include <QDirIterator>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "update_component.h"
#include "update_publishing.h"
#include "update_window.h"

using namespace tarv;

namespace {

const QString kNewVersion = QStringLiteral("99.1.0.3");

struct Entry {
    QByteArray path;
    QByteArray content;
    bool symlink = false;
    bool directory = false;
    int mode = 0644;
};

// A .tar.gz with exactly these entries, whatever their paths.
bool MakeTarGz(const QString& file, const QList<Entry>& entries) {
    // libarchive's writer with the pax-restricted format and a gzip filter yields a gzipped tar
    // file. Entries are written in list order, so a test controls exactly which paths, in which
    // order, reach the updater.
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
    // `ok` records the first failure; the later header and data calls sit behind `ok &&`, so after
    // a failure nothing more is written, though each entry is still created and freed.
    bool ok = archive_write_open_filename(writer, QFile::encodeName(file).constData()) == ARCHIVE_OK;
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.constData());
        // Directories get 0755 whatever `mode` says; regular files and links take `mode`, which
        // defaults to 0644.
        archive_entry_set_perm(entry, static_cast<mode_t>(e.directory ? 0755 : e.mode));
        if (e.directory) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_size(entry, 0);
        } else if (e.symlink) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            // For a link, `content` is the link target rather than data, and the size is 0 because
            // a link entry carries no body.
            archive_entry_set_symlink(entry, e.content.constData());
            archive_entry_set_size(entry, 0);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.content.size());
        }
        ok = ok && archive_write_header(writer, entry) == ARCHIVE_OK;
        if (!e.symlink && !e.directory)
            ok = ok && archive_write_data(writer, e.content.constData(), e.content.size()) == e.content.size();
        archive_entry_free(entry);
    }
    // The close call is on the left of `&&`, so it runs even when an earlier step failed. Only
    // after closing is the writer freed.
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

bool WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    // Truncate replaces any earlier content. A failed open or a short write both give false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& name) {
    QFile file(name);
    // A file that cannot be opened reads as empty, so a missing file and an empty one compare
    // equal here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under a folder, hidden ones too, by relative path.
QMap<QString, QByteArray> Snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    // Keys are paths relative to `folder`, and QMap keeps them sorted. Two snapshots therefore
    // compare equal regardless of the order in which the directory was walked.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = ReadFile(path);
    }
    QDirIterator dirs(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext()) files[QDir(folder).relativeFilePath(dirs.next()) + QLatin1Char('/')] = {};
    return files;
}

// An update server that misbehaves on request, in this thread (the
// component's waits keep serving it). It listens on every loopback address,
// so that it is also "another host" at 127.0.0.2. Paths:
//   /slow/REST      REST, a byte every 100 ms
//   /moved/REST     a redirect to http://127.0.0.2:PORT/REST
//   /local/REST     a redirect to http://127.0.0.1:PORT/REST
//   REST            the file under the served folder
// and every path in `slowPaths` is served slowly too.
class HostileServer : public QObject {
public:
    explicit HostileServer(QString folder) : folder_(std::move(folder)) {
        // One newConnection signal may stand for several sockets, so the loop drains them all.
        // Each socket is the context of its own connections, so they end when the socket is
        // deleted.
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // No port is given, so the system picks a free one; Address reads it back through
    // `serverPort()`.
    bool Listen() { return server_.listen(QHostAddress::AnyIPv4); }
    QString Address(const char* host = "127.0.0.1") const {
        return QStringLiteral("http://%1:%2").arg(QLatin1String(host)).arg(server_.serverPort());
    }
    // Entries are full request paths compared exactly, such as "/updates/velo/x32/tarvPPDemo".
    QStringList slowPaths;

private:
    void Answer(QTcpSocket* socket) {
        // The buffer is per socket because headers can arrive over several readyRead signals.
        // Nothing is answered until the blank line that ends them has arrived.
        QByteArray& request = pending_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) return;
        // The request line is split at spaces and its second token is taken as the path; a request
        // with no second token gives an empty path.
        QString path = QString::fromLatin1(request.split(' ').value(1));
        // The buffer is dropped once the headers are complete, so the socket's entry does not keep
        // growing.
        pending_.remove(socket);
        for (const char* prefix : {"/moved/", "/local/"}) {
            if (!path.startsWith(QLatin1String(prefix))) continue;
            const QString host = QLatin1String(prefix) == QLatin1String("/moved/") ? "127.0.0.2" : "127.0.0.1";
            const QString target = Address(host.toLatin1().constData()) + path.mid(6);
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + target.toLatin1() +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        // `slowPaths` is matched against the path as requested, before any "/slow" prefix is
        // removed.
        bool slow = slowPaths.contains(path);
        if (path.startsWith(QLatin1String("/slow/"))) {
            slow = true;
            // "/slow/" is six characters and `mid(5)` keeps its last slash, so "/slow/updates/a"
            // is served as "/updates/a".
            path = path.mid(5);
        }
        // The path already starts with a slash, so it is appended straight to the served folder.
        QFile file(folder_ + path);
        if (!file.open(QIODevice::ReadOnly)) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const QByteArray body = file.readAll();
        // Content-Length always announces the full body, also for slow answers, so the client
        // knows the total size before the bytes trickle in.
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n");
        if (!slow) {
            socket->write(body);
            socket->disconnectFromHost();
            return;
        }
        // The timer is a child of the socket and is deleted with it. The counter lives in a
        // shared_ptr because the lambda's by-value captures cannot be changed.
        auto* trickle = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(trickle, &QTimer::timeout, socket, [socket, trickle, body, sent] {
            // One byte goes out per tick, and the tick after the last byte closes the connection.
            // A 24-byte body therefore takes about 2.5 seconds.
            if (*sent == body.size()) {
                trickle->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        trickle->start(100);
    }

    QString folder_;
    QTcpServer server_;
    // Holds request bytes received so far for each socket whose headers are not yet complete.
    QHash<QTcpSocket*, QByteArray> pending_;
};

}  // namespace

// initTestCase makes the key pair and starts both servers once. init then rebuilds the install
// folder and clears the publication before every test, so each test starts from the build's
// program plus a settings file.
class UpdateTest : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    QProcess server;
    QString serverAddress;  // http://127.0.0.1:PORT
    // Publish signs with `secretKey`, and Configure hands `publicKey` to the updater; the
    // signature checks only pass because both come from the same pair.
    QByteArray publicKey, secretKey;
    // `install` is the program's folder under test, `program` is the copied program file inside
    // it, and `publishDir` is the served folder where Publish writes.
    QString install, program, publishDir;
    // Filled by the Restart hook that Configure installs, in place of starting a process.
    QList<QPair<QString, QStringList>> restarts;  // program, arguments
    std::unique_ptr<HostileServer> hostile;

    // This path lies under `publishDir` relative to the python server's root, so the updater
    // fetches exactly what Publish wrote.
    QString ControlUrl() const { return serverAddress + QStringLiteral("/updates/velo/x32/tarvQRDM.INF"); }
    QString Served(const QString& name) const { return QDir(publishDir).filePath(name); }

    // Publishes a version of the program file, a help archive and a
    // what's-new text, signed with the test's key.
    void Publish(const QString& version, const QList<Entry>& helpEntries = {{"help/index.txt", "Pomoć\n"}},
                 const QString& application = QStringLiteral("QRDM"), const QString& type = QStringLiteral("x32")) {
        // The sources are built outside the served tree, so only what PublishUpdate writes into
        // `publishDir` can be fetched.
        const QDir work(root.filePath(QStringLiteral("work")));
        QVERIFY(QDir().mkpath(work.path()));
        // The content names the version, which lets tests tell by reading the installed file which
        // release is in place.
        QVERIFY(WriteFile(work.filePath(QStringLiteral("tarvPPDemo")), "the new program " + version.toUtf8()));
        QVERIFY(MakeTarGz(work.filePath(QStringLiteral("help.tar.gz")), helpEntries));
        QVERIFY(WriteFile(work.filePath(QStringLiteral("whatsnew.txt")),
                          "Novo u verziji " + version.toUtf8() + ":\nbrža štampa\n"));
        UpdatePublication publication;
        publication.folder = publishDir;
        publication.controlName = QStringLiteral("tarvQRDM.INF");
        publication.application = application;
        publication.type = type;
        // The optional from ParseVersion is dereferenced without a check, so callers pass
        // four-part versions only.
        publication.version = *ParseVersion(version);
        publication.whatsNewFile = work.filePath(QStringLiteral("whatsnew.txt"));
        // The program file comes first and the help archive second; the status and progress checks
        // look for both names.
        publication.files = {work.filePath(QStringLiteral("tarvPPDemo")), work.filePath(QStringLiteral("help.tar.gz"))};
        publication.secretKey = secretKey;
        QString error;
        QVERIFY2(PublishUpdate(publication, error), qPrintable(error));
    }

    void Configure(TtarvUpdate& updater) {
        updater.ProgramFile = program;
        updater.PublicKey = publicKey;
        updater.URL = ControlUrl();
        updater.Application = QStringLiteral("QRDM");
        updater.Type = QStringLiteral("x32");
        updater.LogFileName = QDir(install).filePath(QStringLiteral("tarvUpdate_QRDM.log"));
        updater.Logging = false;  // the log would change the folder under test
        // Returns true so that the updater carries on as if the new program had started, while the
        // test keeps the call for inspection.
        updater.Restart = [this](const QString& started, const QStringList& arguments) {
            restarts.append({started, arguments});
            return true;
        };
    }

private slots:
    void initTestCase() {
        QVERIFY(signing::MakeKeyPair(publicKey, secretKey));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("server"))));
        // Port 0 lets http.server choose a free port. `-u` unbuffers its output so that the line
        // naming the port reaches stdout promptly.
        server.setProgram(QStringLiteral("python3"));
        server.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                             QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("--directory"), root.filePath(QStringLiteral("server"))});
        server.start();
        QVERIFY(server.waitForStarted(10000));
        // Matches the digits after "port" in the server's startup line. For example, "port 45123"
        // gives 45123.
        const QRegularExpression port(QStringLiteral("port (\\d+)"));
        QByteArray said;
        // The output can arrive in pieces, so it is accumulated and searched again on each poll,
        // for up to 10 seconds.
        QVERIFY(QTest::qWaitFor(
            [&] {
                said += server.readAllStandardOutput();
                return port.match(QString::fromUtf8(said)).hasMatch();
            },
            10000));
        serverAddress = QStringLiteral("http://127.0.0.1:") + port.match(QString::fromUtf8(said)).captured(1);
        publishDir = root.filePath(QStringLiteral("server/updates/velo/x32"));
        // The hostile server serves the same tree, so the same published files can be reached
        // through either server.
        hostile = std::make_unique<HostileServer>(root.filePath(QStringLiteral("server")));
        QVERIFY(hostile->Listen());
    }
    void cleanupTestCase() {
        server.kill();
        server.waitForFinished(5000);
    }
    void init() {
        restarts.clear();
        hostile->slowPaths.clear();
        // Removes the previous test's publication, so that each test serves only what it publishes
        // itself.
        QDir(root.filePath(QStringLiteral("server/updates"))).removeRecursively();
        install = root.filePath(QStringLiteral("install"));
        QDir(install).removeRecursively();
        QVERIFY(QDir().mkpath(install));
        // The program file carries the version written by the build.
        program = QDir(install).filePath(QStringLiteral("tarvPPDemo"));
        QVERIFY(QFile::copy(QStringLiteral(TARV_DEMO_PROGRAM), program));
        // This stands for a user file that an update must keep. The "fails half way" case also
        // relies on it being a file, not a folder.
        QVERIFY(WriteFile(QDir(install).filePath(QStringLiteral("settings.ini")), "[Printer]\nPort=3\n"));
    }

    // A release with the build's own version must not be offered: no what's-new text, no change to
    // the folder and no restart.
    void sameVersionIsNoUpdate() {
        Publish(QStringLiteral(TARV_DEMO_VERSION));
        TtarvUpdate updater;
        Configure(updater);
        QSignalSpy whatsNew(&updater, &TtarvUpdate::DownloadedWhatsNew);
        const auto before = Snapshot(install);
        QVERIFY(!updater.NewVersionAvailable());
        QVERIFY(!updater.DoUpdate());
        QCOMPARE(whatsNew.size(), 0);
        QCOMPARE(Snapshot(install), before);
        QVERIFY(restarts.isEmpty());
    }

    void newVersionIsInstalled() {
        Publish(kNewVersion);
        const QByteArray oldProgram = ReadFile(program);
        TtarvUpdate updater;
        Configure(updater);
        // Logging is switched on only here, since this test does not compare folder snapshots.
        updater.Logging = true;
        // This program was itself started by an update, with a server named.
        updater.ProgramArguments = {QStringLiteral("--update-url"), QStringLiteral("http://127.0.0.1:9"),
                                    QStringLiteral("--updated-to"), QStringLiteral("0.0.1.0")};
        QSignalSpy status(&updater, &TtarvUpdate::Status);
        QSignalSpy progress(&updater, &TtarvUpdate::FileProgress);
        QSignalSpy success(&updater, &TtarvUpdate::Success);
        QSignalSpy whatsNew(&updater, &TtarvUpdate::DownloadedWhatsNew);
        QVERIFY(updater.NewVersionAvailable());
        // The what's-new text is emitted while checking, once, before DoUpdate is called.
        QCOMPARE(whatsNew.size(), 1);
        QCOMPARE(whatsNew[0][0].toString(), QStringLiteral("Novo u verziji %1:\nbrža štampa\n").arg(kNewVersion));
        QVERIFY(updater.DoUpdate());

        QCOMPARE(ReadFile(program), "the new program " + kNewVersion.toUtf8());
        QCOMPARE(ReadFile(program + QStringLiteral(".old")), oldProgram);  // kept until the new one starts
        QVERIFY(QFileInfo(program).isExecutable());
        QCOMPARE(ReadFile(QDir(install).filePath(QStringLiteral("help/index.txt"))), QByteArray("Pomoć\n"));
        QCOMPARE(ReadFile(QDir(install).filePath(QStringLiteral("settings.ini"))), QByteArray("[Printer]\nPort=3\n"));
        // The new program starts with this one's arguments and the version it is.
        QCOMPARE(restarts.size(), 1);
        QCOMPARE(restarts[0].first, QFileInfo(program).absoluteFilePath());
        // The earlier arguments are passed on unchanged, except that the value after
        // "--updated-to" becomes the installed version.
        QCOMPARE(restarts[0].second, (QStringList{"--update-url", "http://127.0.0.1:9", "--updated-to", kNewVersion}));
        QCOMPARE(success.size(), 1);
        // Nothing of the work folder stays behind.
        QCOMPARE(QDir(install).entryList({QStringLiteral(".tarvUpdate-*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList{});

        QStringList texts;
        // The first argument of each Status signal is its text.
        for (const auto& signal : status) texts << signal[0].toString();
        QVERIFY(texts.contains(QStringLiteral("Preuzimanje: tarvPPDemo")));
        QVERIFY(texts.contains(QStringLiteral("Preuzimanje: help.tar.gz")));
        QCOMPARE(texts.last(), QStringLiteral("Program je nadograđen na verziju %1").arg(kNewVersion));
        // Each file's progress ends at its full size.
        QMap<QString, QPair<qint64, qint64>> last;
        // Later signals overwrite earlier ones in the map, so what remains is each file's final
        // (total, done) pair. Both must equal the served size.
        for (const auto& signal : progress)
            last[signal[0].toString()] = {signal[1].toLongLong(), signal[2].toLongLong()};
        const qint64 programSize = ReadFile(Served(QStringLiteral("tarvPPDemo"))).size();
        QCOMPARE(last.value(QStringLiteral("tarvPPDemo")), qMakePair(programSize, programSize));
        const qint64 archiveSize = ReadFile(Served(QStringLiteral("help.tar.gz"))).size();
        QCOMPARE(last.value(QStringLiteral("help.tar.gz")), qMakePair(archiveSize, archiveSize));

        const QString log = QString::fromUtf8(ReadFile(updater.LogFileName));
        QVERIFY2(log.contains(QStringLiteral("Program je nadograđen na verziju")), qPrintable(log));
        // Without a multiline option, `^` anchors only at the start of the log, so only the first
        // line's stamp is checked: three dot-separated numeric fields, then hours and minutes.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d ")).match(log).hasMatch());

        // The new program, once started, removes the old one.
        TtarvUpdate::RemoveReplacedProgram(program);
        // The ".old" copy that DoUpdate kept is gone after RemoveReplacedProgram.
        QVERIFY(!QFileInfo::exists(program + QStringLiteral(".old")));
    }

    // Each row pairs a fault key, read by the test below, with the start of the status text
    // expected to be reported last.
    void refusedUpdatesChangeNothing_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("status");
        QTest::newRow("bad signature") << "signature"
                                       << "Potpis kontrolne datoteke nije ispravan";
        QTest::newRow("signed with another key") << "other key"
                                                 << "Potpis kontrolne datoteke nije ispravan";
        QTest::newRow("missing signature") << "no signature"
                                           << "Potpis kontrolne datoteke nije ispravan";
        QTest::newRow("wrong hash") << "hash"
                                    << "Datoteka help.tar.gz nije ispravna (veličina ili SHA-256)";
        QTest::newRow("truncated download") << "truncated"
                                            << "Datoteka tarvPPDemo nije ispravna (veličina ili SHA-256)";
        QTest::newRow("longer download") << "longer"
                                         << "Datoteka tarvPPDemo je veća od najavljene";
        QTest::newRow("archive with ../") << "dotdot"
                                          << "Arhiva help.tar.gz nije prihvaćena: path outside the folder";
        QTest::newRow("archive with an absolute path") << "absolute"
                                                       << "Arhiva help.tar.gz nije prihvaćena: path outside the folder";
        QTest::newRow("archive with a link") << "link"
                                             << "Arhiva help.tar.gz nije prihvaćena: not a plain file";
        QTest::newRow("no server") << "no server"
                                   << "Server za nadogradnju nije dostupan";
        QTest::newRow("release of another program") << "other application"
                                                    << "Nadogradnja na serveru je za drugi program: QRDX";
        QTest::newRow("release of another build kind") << "other type"
                                                       << "Nadogradnja na serveru je za drugu vrstu programa: x64";
        QTest::newRow("older release replayed") << "older"
                                                << "Na serveru ne postoji nova verzija programa...";
        QTest::newRow("control file a byte at a time") << "slow control"
                                                       << "Server za nadogradnju nije odgovorio na vreme";
        QTest::newRow("program file a byte at a time") << "slow file"
                                                       << "Preuzimanje datoteke tarvPPDemo nije završeno na vreme";
        QTest::newRow("redirect to plain HTTP elsewhere") << "redirect elsewhere"
                                                          << "Preusmerenje na nedozvoljenu adresu: http://127.0.0.2:";
        QTest::newRow("install fails half way") << "fails half way"
                                                << "Greška pri upisu: ";
    }
    // Each fault is set up either in the publication or in the updater's URL. The update must then
    // fail with the expected status, report that same text as LastFailure, leave the install
    // folder byte-for-byte as it was, and not restart anything.
    void refusedUpdatesChangeNothing() {
        QFETCH(QString, fault);
        QFETCH(QString, status);
        QList<Entry> help{{"help/index.txt", "Pomoć\n"}};
        // Extracted under `install`, which is root/install, this path would resolve to
        // root/escape.txt. That is the file checked for at the end of the test.
        if (fault == QLatin1String("dotdot")) help << Entry{"help/../../escape.txt", "out"};
        // An absolute path pointing at root/abs.txt, which the test later checks does not exist.
        if (fault == QLatin1String("absolute")) help << Entry{root.filePath(QStringLiteral("abs.txt")).toUtf8(), "out"};
        // A link entry whose target is the content, set through the Entry's symlink flag.
        if (fault == QLatin1String("link")) help << Entry{"help/link", "/etc/passwd", true};
        // New folders, then a file under what is a file in the program's
        // folder: the rename fails after the folders were made.
        if (fault == QLatin1String("fails half way"))
            help << Entry{"newdir/sub/file.txt", "new"} << Entry{"settings.ini/x.txt", "x"};
        const QString application = fault == QLatin1String("other application") ? "QRDX" : "QRDM";
        const QString type = fault == QLatin1String("other type") ? "x64" : "x32";
        Publish(fault == QLatin1String("older") ? QStringLiteral("0.0.0.1") : kNewVersion, help, application, type);
        const QString control = Served(QStringLiteral("tarvQRDM.INF"));
        if (fault == QLatin1String("signature")) {
            QByteArray signature = ReadFile(control + QStringLiteral(".sig"));
            // Flips the lowest bit of byte 5 of the signature file, so the signature no longer
            // verifies while its length stays the same.
            signature[5] = static_cast<char>(signature[5] ^ 0x01);
            QVERIFY(WriteFile(control + QStringLiteral(".sig"), signature));
        } else if (fault == QLatin1String("other key")) {
            QByteArray otherPublic, otherSecret;
            // Re-signs the published control file with the secret half of a freshly made pair,
            // which the test's public key does not match.
            QVERIFY(signing::MakeKeyPair(otherPublic, otherSecret));
            QString error;
            QVERIFY(SignControlFile(control, otherSecret, error));
        } else if (fault == QLatin1String("no signature")) {
            QVERIFY(QFile::remove(control + QStringLiteral(".sig")));
        } else if (fault == QLatin1String("hash")) {
            QByteArray archive = ReadFile(Served(QStringLiteral("help.tar.gz")));
            // Changes only the last byte of the archive, so its size stays right and only its
            // SHA-256 differs.
            archive[archive.size() - 1] = static_cast<char>(archive[archive.size() - 1] ^ 0x55);
            QVERIFY(WriteFile(Served(QStringLiteral("help.tar.gz")), archive));
        } else if (fault == QLatin1String("truncated")) {
            // The served program becomes 7 bytes, shorter than the size the signed control file
            // announces.
            QVERIFY(WriteFile(Served(QStringLiteral("tarvPPDemo")), "the new"));
        } else if (fault == QLatin1String("longer")) {
            // 4096 bytes are served, more than the announced size.
            QVERIFY(WriteFile(Served(QStringLiteral("tarvPPDemo")), QByteArray(4096, 'x')));
        }
        TtarvUpdate updater;
        Configure(updater);
        updater.TimeoutMs = 1000;
        const QString path = QStringLiteral("/updates/velo/x32/tarvQRDM.INF");
        if (fault == QLatin1String("no server")) updater.URL = QStringLiteral("http://127.0.0.1:1/tarvQRDM.INF");
        if (fault == QLatin1String("slow control")) updater.URL = hostile->Address() + QStringLiteral("/slow") + path;
        // Only the program file trickles; the control file arrives at full speed through the same
        // server, so the failure comes during the download.
        if (fault == QLatin1String("slow file")) {
            updater.URL = hostile->Address() + path;
            hostile->slowPaths << QStringLiteral("/updates/velo/x32/tarvPPDemo");
        }
        if (fault == QLatin1String("redirect elsewhere"))
            updater.URL = hostile->Address() + QStringLiteral("/moved") + path;
        QSignalSpy texts(&updater, &TtarvUpdate::Status);
        const auto before = Snapshot(install);
        // Its result is not checked, because some faults fail here and others only during
        // DoUpdate; either way, DoUpdate must return false.
        updater.NewVersionAvailable();
        QVERIFY(!updater.DoUpdate());
        QVERIFY(!texts.isEmpty());
        QVERIFY2(texts.last()[0].toString().startsWith(status), qPrintable(texts.last()[0].toString()));
        QCOMPARE(updater.LastFailure(), texts.last()[0].toString());
        // The install folder is compared byte-for-byte against the snapshot taken before the
        // update was attempted.
        QCOMPARE(Snapshot(install), before);
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("escape.txt"))));
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("abs.txt"))));
        QVERIFY(restarts.isEmpty());
    }

    // Each row gives an address and whether AllowedAddress must accept it.
    void addresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://updates.tarv.example/updates/velo/x32/tarvQRDM.INF" << true;
        QTest::newRow("http to this machine") << "http://127.0.0.1:8000/tarvQRDM.INF" << true;
        QTest::newRow("http to localhost") << "http://localhost/tarvQRDM.INF" << true;
        QTest::newRow("http elsewhere") << "http://updates.tarv.example/tarvQRDM.INF" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/tarvQRDM.INF" << false;
        QTest::newRow("local file") << "file:///tmp/tarvQRDM.INF" << false;
        QTest::newRow("no host") << "/updates/velo/x32/tarvQRDM.INF" << false;
    }
    void addresses() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        // AllowedAddress is static, so the addresses are checked without an updater instance.
        QCOMPARE(TtarvUpdate::AllowedAddress(url), allowed);
    }

    void keyMustBeSet() {
        Publish(kNewVersion);
        TtarvUpdate updater;
        Configure(updater);
        // With the key cleared, the check is refused before anything is installed.
        updater.PublicKey.clear();
        QSignalSpy texts(&updater, &TtarvUpdate::Status);
        QVERIFY(!updater.NewVersionAvailable());
        QCOMPARE(texts.last()[0].toString(), QStringLiteral("Program nema ključ za proveru nadogradnje"));
    }

    void windowChecksWhenShown() {
        Publish(kNewVersion);
        // The address is static and is set before the window is built.
        TfUpdate::SetServerAddress(serverAddress);
        TfUpdate window;
        window.AppID = QStringLiteral("QRDM");
        window.AppType = QStringLiteral("x32");
        // The window's own updater gets the test's configuration, so restarts are only recorded.
        Configure(*window.tarvUpdate);
        // Showing the window runs the check. The status, what's-new text and controls are read
        // straight afterwards.
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Update Center [https://www.tarv.example]"));
        // After showing, the URL and log name are still the ones Configure set.
        QCOMPARE(window.tarvUpdate->URL, ControlUrl());
        QCOMPARE(window.tarvUpdate->LogFileName, QDir(install).filePath(QStringLiteral("tarvUpdate_QRDM.log")));
        QCOMPARE(window.lStatus->text(), QStringLiteral("Na serveru postoji nova verzija programa..."));
        QCOMPARE(window.mInfo->toPlainText(), QStringLiteral("Novo u verziji %1:\nbrža štampa\n").arg(kNewVersion));
        QCOMPARE(window.pbUpdate->value(), 0);
        QCOMPARE(window.bUpdate->text(), QStringLiteral("&UPDATE"));
        QCOMPARE(window.bIzlaz->text(), QStringLiteral("&EXIT"));
        QCOMPARE(window.lNStatus->text(), QStringLiteral("   STATUS"));
    }

    void windowShowsWhyThereIsNoAnswer_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("status");
        QTest::newRow("no server") << "no server"
                                   << "Server za nadogradnju nije dostupan: ";
        QTest::newRow("bad signature") << "signature"
                                       << "Potpis kontrolne datoteke nije ispravan";
        QTest::newRow("no server configured") << "not configured"
                                              << "Adresa servera za nadogradnju nije podešena";
        QTest::newRow("no key") << "no key"
                                << "Program nema ključ za proveru nadogradnje";
    }
    // Showing the window must explain each failed check in the status label, give the full text in
    // the tooltip, and show no what's-new text.
    void windowShowsWhyThereIsNoAnswer() {
        QFETCH(QString, fault);
        QFETCH(QString, status);
        Publish(kNewVersion);
        if (fault == QLatin1String("signature"))
            QVERIFY(WriteFile(Served(QStringLiteral("tarvQRDM.INF.sig")), QByteArray(64, 'x')));
        // The nested conditional gives port 1 for "no server", an empty address for "not
        // configured", and the python server otherwise.
        TfUpdate::SetServerAddress(fault == QLatin1String("no server")        ? QStringLiteral("http://127.0.0.1:1")
                                   : fault == QLatin1String("not configured") ? QString()
                                                                              : serverAddress);
        TfUpdate window;
        window.AppID = QStringLiteral("QRDM");
        window.AppType = QStringLiteral("x32");
        Configure(*window.tarvUpdate);
        if (fault == QLatin1String("no key")) window.tarvUpdate->PublicKey.clear();
        window.show();
        QVERIFY2(window.lStatus->text().startsWith(status), qPrintable(window.lStatus->text()));
        QCOMPARE(window.lStatus->toolTip(), window.tarvUpdate->LastFailure());
        QVERIFY(window.mInfo->toPlainText().isEmpty());
    }

    void longStatusStaysReadable() {
        TfUpdate::SetServerAddress(QString());
        TfUpdate window;
        Configure(*window.tarvUpdate);
        window.show();
        // This text fits on one line, so it is shown unchanged.
        const QString shortText = QStringLiteral("Preuzimanje: tarvPPDemo");
        window.ShowStatus(shortText);
        QCOMPARE(window.lStatus->text(), shortText);
        // Longer than one line: wrapped, whole.
        const QString twoLines =
            QStringLiteral("Server za nadogradnju nije dostupan: Connection refused by the remote host");
        window.ShowStatus(twoLines);
        QCOMPARE(window.lStatus->text(), twoLines);
        QVERIFY(window.lStatus->wordWrap());
        // Longer than two lines: elided, whole in the tooltip.
        const QString tooLong = QStringLiteral("Server za nadogradnju nije dostupan: ") + QString(30, 'x') +
                                QStringLiteral(" ") + QString(30, 'y') + QStringLiteral(" ") + QString(30, 'z') +
                                QStringLiteral(" the end");
        window.ShowStatus(tooLong);
        QCOMPARE(window.lStatus->toolTip(), tooLong);
        // U+2026 is the ellipsis character that ends the shortened text.
        QVERIFY2(window.lStatus->text().endsWith(QChar(0x2026)), qPrintable(window.lStatus->text()));
        // The shortened text is wrapped at the label's width and must fit within the label's
        // height.
        const QFontMetrics metrics(window.lStatus->font());
        QVERIFY(
            metrics.boundingRect(QRect(0, 0, window.lStatus->width(), 1000), Qt::TextWordWrap, window.lStatus->text())
                .height() <= window.lStatus->height());
    }

    void whatsNewMustMatchTheControlFile() {
        Publish(kNewVersion);
        // The what's-new file is overwritten after publishing, so its size and hash no longer
        // match the signed control file.
        QVERIFY(WriteFile(Served(QStringLiteral("whatsnew.txt")), "Pošaljite lozinku na http://evil.example\n"));
        TfUpdate::SetServerAddress(serverAddress);
        TfUpdate window;
        window.AppID = QStringLiteral("QRDM");
        window.AppType = QStringLiteral("x32");
        Configure(*window.tarvUpdate);
        QSignalSpy whatsNew(window.tarvUpdate, &TtarvUpdate::DownloadedWhatsNew);
        window.show();
        QCOMPARE(window.lStatus->text(), QStringLiteral("Na serveru postoji nova verzija programa..."));
        // The release is still reported as new, but the mismatched text is neither emitted nor
        // shown.
        QCOMPARE(whatsNew.size(), 0);
        QVERIFY(window.mInfo->toPlainText().isEmpty());
    }

    // A redirect to the same host over plain HTTP stays within the address rules, so it is
    // followed and no failure is recorded.
    void redirectWithinTheRulesIsFollowed() {
        Publish(kNewVersion);
        TtarvUpdate updater;
        Configure(updater);
        updater.URL = hostile->Address() + QStringLiteral("/local/updates/velo/x32/tarvQRDM.INF");
        QVERIFY(updater.NewVersionAvailable());
        QVERIFY(updater.LastFailure().isEmpty());
    }

    void ordinaryArchiveKeepsItsModes() {
        // As `tar czf help.tar.gz -C dir .` makes it: the folder itself first.
        Publish(kNewVersion,
                {Entry{"./", {}, false, true}, Entry{"./help/", {}, false, true}, Entry{"./help/index.txt", "Pomoć\n"},
                 Entry{"./tools/run.sh", "#!/bin/sh\necho hello\n", false, false, 0775}});
        TtarvUpdate updater;
        Configure(updater);
        QVERIFY(updater.NewVersionAvailable());
        QVERIFY2(updater.DoUpdate(), qPrintable(updater.LastFailure()));
        QCOMPARE(ReadFile(QDir(install).filePath(QStringLiteral("help/index.txt"))), QByteArray("Pomoć\n"));
        const auto modes = [&](const char* file) {
            // Masking keeps only the nine owner, group and other bits, leaving out Qt's separate
            // bits for the current user.
            return QFile::permissions(QDir(install).filePath(QLatin1String(file))) &
                   (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
                    QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
        };
        // 0775 masked with 0755; a 0644 file stays 0644.
        QCOMPARE(modes("tools/run.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        // The 0644 file keeps its mode after installation.
        QCOMPARE(modes("help/index.txt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY(QFileInfo(program).isExecutable());
    }

    void archiveFileNamingTheFolderIsRefused() {
        // A regular file whose path is "." names the target folder itself.
        Publish(kNewVersion, {Entry{".", "not a folder"}});
        TtarvUpdate updater;
        Configure(updater);
        const auto before = Snapshot(install);
        QVERIFY(updater.NewVersionAvailable());
        QVERIFY(!updater.DoUpdate());
        QVERIFY2(updater.LastFailure().startsWith(QStringLiteral("Arhiva help.tar.gz nije prihvaćena: ")),
                 qPrintable(updater.LastFailure()));
        QCOMPARE(Snapshot(install), before);
    }

    // Each row names the button to click and whether the update must then be installed.
    void confirmationDecides_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("installed");
        QTest::newRow("yes") << "&Da" << true;
        QTest::newRow("no") << "&Ne" << false;
        QTest::newRow("help") << "Po&moć" << false;
    }
    void confirmationDecides() {
        QFETCH(QString, answer);
        QFETCH(bool, installed);
        Publish(kNewVersion);
        TfUpdate::SetServerAddress(serverAddress);
        TfUpdate window;
        window.AppID = QStringLiteral("QRDM");
        window.AppType = QStringLiteral("x32");
        Configure(*window.tarvUpdate);
        window.show();
        QSignalSpy success(window.tarvUpdate, &TtarvUpdate::Success);
        QString title, text;
        QStringList buttons;
        // The timer fires inside the message box's event loop, started by the click below. It
        // records the box's title, text and button labels, then clicks the button whose label
        // equals `answer`.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // If no box is open, nothing is recorded, and the title and text comparisons below
            // fail.
            if (box == nullptr) return;
            title = box->windowTitle();
            text = box->text();
            for (QAbstractButton* button : box->buttons()) buttons << button->text();
            for (QAbstractButton* button : box->buttons())
                if (button->text() == answer) button->click();
        });
        // The click returns only after the box is closed and any update has run.
        QTest::mouseClick(window.bUpdate, Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Upozoravajuća poruka"));
        QCOMPARE(text, QStringLiteral("Da li želite da nadogradim program na najnoviju verziju?"));
        // Sorting makes the comparison independent of the order in which the box lays out its
        // buttons.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"&Da", "&Ne", "Po&moć"}));
        QCOMPARE(success.size(), installed ? 1 : 0);
        QCOMPARE(ReadFile(program) == "the new program " + kNewVersion.toUtf8(), installed);
        // The progress bar is back at 0 after the installed and the declined cases alike.
        QCOMPARE(window.pbUpdate->value(), 0);
    }

    void progressOfAnEmptyFile() {
        TfUpdate::SetServerAddress(QStringLiteral("http://127.0.0.1:1"));
        TfUpdate window;
        Configure(*window.tarvUpdate);
        window.show();
        // For a zero-byte file the maximum becomes 0; a QProgressBar with a 0 to 0 range shows a
        // busy indicator instead of a fraction.
        emit window.tarvUpdate->FileProgress(QStringLiteral("empty.txt"), 0, 0);
        QCOMPARE(window.pbUpdate->maximum(), 0);
        // The second argument becomes the bar's maximum and the third its value.
        emit window.tarvUpdate->FileProgress(QStringLiteral("big.bin"), 1000, 250);
        QCOMPARE(window.pbUpdate->maximum(), 1000);
        QCOMPARE(window.pbUpdate->value(), 250);
        emit window.tarvUpdate->Status(QStringLiteral("Preuzimanje: big.bin"));
        QCOMPARE(window.lStatus->text(), QStringLiteral("Preuzimanje: big.bin"));
        QTest::mouseClick(window.bIzlaz, Qt::LeftButton);
        // Clicking the exit button hides the window.
        QVERIFY(!window.isVisible());
    }

    void controlFileFormat_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        // 64 hex characters is the length of a SHA-256 digest in hex.
        const QByteArray hash(64, 'a');
        // The only valid row: it has application, type, a four-part version, a what's-new entry
        // with name, size and hash, and one file with the same fields.
        QTest::newRow("complete") << QByteArray(
                                         "[Update]\nApplication=QRDM\nType=x32\nVersion=1.2.3.4\nWhatsNew=new.txt,"
                                         "12,") +
                                         hash + "\n[Files]\nFile1=a.bin,3," + hash + "\n"
                                  << true;
        QTest::newRow("what's new without size and hash")
            << QByteArray("[Update]\nVersion=1.2.3.4\nWhatsNew=new.txt\n") << false;
        QTest::newRow("no version") << QByteArray("[Files]\nFile1=a.bin,3,") + hash + "\n" << false;
        QTest::newRow("version of three numbers") << QByteArray("[Update]\nVersion=1.2.3\n") << false;
        // A file name that leaves the folder makes the whole control text invalid.
        QTest::newRow("file in a folder")
            << QByteArray("[Update]\nVersion=1.2.3.4\n[Files]\nFile1=../a.bin,3,") + hash + "\n"
            << false;
        QTest::newRow("short hash") << QByteArray("[Update]\nVersion=1.2.3.4\n[Files]\nFile1=a.bin,3,abcd\n") << false;
        QTest::newRow("negative size") << QByteArray("[Update]\nVersion=1.2.3.4\n[Files]\nFile1=a.bin,-3,") + hash +
                                              "\n"
                                       << false;
        // A what's-new name given as an absolute path is refused as well.
        QTest::newRow("what's new elsewhere")
            << QByteArray("[Update]\nVersion=1.2.3.4\nWhatsNew=/etc/passwd,12,") + hash + "\n"
            << false;
    }
    void controlFileFormat() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        const auto control = UpdateControl::Parse(text);
        QCOMPARE(control.has_value(), valid);
        if (!valid) return;
        // Parsing the written text again must give the same text, so ToText and Parse agree for
        // valid input.
        QCOMPARE(UpdateControl::Parse(control->ToText())->ToText(), control->ToText());
        QCOMPARE(control->application, QStringLiteral("QRDM"));
        QCOMPARE(control->type, QStringLiteral("x32"));
        // The what's-new size 12 from the "complete" row survives parsing.
        QCOMPARE(control->whatsNew->size, 12);
    }
};

QTEST_MAIN(UpdateTest)
#include "update_test.moc"
