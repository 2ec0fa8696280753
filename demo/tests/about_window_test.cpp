// The About window, the version reader and the program's command line.
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <stdexcept>

#include "about_window.h"
#include "version_info.h"

using tarv::TfAbout;
using tarv::TVersionInfo;

// Takes the addresses the window asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL the handler received, in the order the window asked for them; init empties it so
    // each test counts only its own clicks.
    QList<QUrl> opened;
public slots:
    // Registered by the name "open" through setUrlHandler, so QDesktopServices::openUrl for mailto
    // and https lands here instead of starting a browser or mail program.
    void open(const QUrl& url) { opened << url; }
};

// Covers the About dialog's captions and links, TVersionInfo reading the built program, and the
// program's --version and --help output; one catcher serves all tests.
class AboutWindowTest : public QObject {
    Q_OBJECT

    UrlCatcher catcher;

private slots:
    // Installed once before any test, so no link click can reach a real desktop handler;
    // QDesktopServices invokes the handler by slot name, which is why open is a slot.
    void initTestCase() {
        for (const char* scheme : {"mailto", "https"}) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    }
    // Unregistered so QDesktopServices keeps no pointer to the catcher once the test object is
    // gone.
    void cleanupTestCase() {
        for (const char* scheme : {"mailto", "https"}) QDesktopServices::unsetUrlHandler(scheme);
    }
    void init() { catcher.opened.clear(); }

    // One row per caption language: International false gives the Serbian captions, true the
    // English ones, and the update line follows the same switch.
    void captions_data() {
        QTest::addColumn<bool>("international");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("update");
        QTest::newRow("Serbian") << false << QStringList{"Aplikacija:", "Verzija:", "Autor:",  "Nadogradnja:",
                                                         "Web:",        "Forum:",   "E-Mail:", "Telefon:"}
                                 << "Nadogradnja programa je dozvoljena";
        QTest::newRow("English") << true << QStringList{"Application:", "Version:", "Author:", "Update:",
                                                        "Web:",         "Forum:",   "E-Mail:", "Phone:"}
                                 << "Application update is allowed";
    }
    void captions() {
        QFETCH(bool, international);
        QFETCH(QStringList, captions);
        QFETCH(QString, update);
        TfAbout window;
        // Checked before assigning so the Serbian row also proves that Serbian is the default.
        QVERIFY(!window.International);
        window.International = international;
        // QRDM is an id the window knows, so it gets a title and a logo; AppType appears in
        // brackets after the version.
        window.AppID = QStringLiteral("QRDM");
        window.AppType = QStringLiteral("x32");
        // Labels are read only after show(), which is where the test expects them filled from
        // International, AppID and AppType.
        window.show();
        QCOMPARE((QStringList{window.lCApplication->text(), window.lCVersion->text(), window.lCAuthor->text(),
                              window.lCUpdate->text(), window.lCWeb->text(), window.lCForum->text(),
                              window.lCMail->text(), window.lCPhone->text()}),
                 captions);
        QCOMPARE(window.lUpdate->text(), update);
        QCOMPARE(window.windowTitle(), QStringLiteral("About . . ."));
        QCOMPARE(window.lApplication->text(), QStringLiteral("tarv® - VELO™ Plugin MORVANE POS Printer Demo"));
        QVERIFY(window.iLogo->isVisible());
        QCOMPARE(window.iLogo->pos(), QPoint(10, 10));
        // This test program carries no version data.
        QCOMPARE(window.lVersion->text(), QStringLiteral("0.0.0   [ x32 ]"));
    }

    // With an unknown id the title keeps its placeholder and the logo stays hidden; AppType left
    // empty gives "[" plus two spaces plus "]", since the type sits between a space on each side.
    void unknownApplicationKeepsThePlaceholder() {
        TfAbout window;
        window.AppID = QStringLiteral("ABCD");
        window.show();
        QCOMPARE(window.lApplication->text(), QStringLiteral("Aplikacija..."));
        QVERIFY(!window.iLogo->isVisible());
        QCOMPARE(window.lVersion->text(), QStringLiteral("0.0.0   [  ]"));
    }

    // Every character outside the unreserved set is percent-encoded, non-ASCII as its UTF-8 bytes:
    // "&" becomes %26 so it cannot start a new query item, "#" becomes %23 so it cannot end the
    // URL early, and the title is wrapped in brackets after a fixed subject prefix.
    void mailAddressIsPercentEncoded() {
        QCOMPARE(TfAbout::MailAddress(QStringLiteral("Kasa & Vaga? Čačak #1")),
                 QStringLiteral("mailto:podrska@tarv.example"
                                "?subject=tarv%C2%AE%20-%20VELO%E2%84%A2%20Framework%20%2B%20%5BKasa%20%26%20Vaga%3F"
                                "%20%C4%8Ca%C4%8Dak%20%231%5D"
                                "&body=Zahtev%20za%20pomo%C4%87%2Finformaciju%20sa%20tarv%C2%AE%20-%20VELO%E2%84%A2"
                                "%20Framework-a"));
    }

    // The three link labels each open one URL; the click at (5, 240) on the window itself must
    // open nothing, so the count stays at 3.
    void linksOpenWithTheDesktop() {
        TfAbout window;
        window.AppID = QStringLiteral("QRDM");
        window.show();
        QTest::mouseClick(window.lWeb, Qt::LeftButton);
        QTest::mouseClick(window.lForum, Qt::LeftButton);
        QTest::mouseClick(window.lMail, Qt::LeftButton);
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 240));
        QCOMPARE(catcher.opened.size(), 3);
        QCOMPARE(catcher.opened[0], QUrl(QStringLiteral("https://www.tarv.example")));
        QCOMPARE(catcher.opened[1], QUrl(QStringLiteral("https://forum.tarv.example")));
        // The subject holds the title exactly as shown, brackets included.
        const QUrl mail = catcher.opened[2];
        // The opened mail URL is exactly what MailAddress builds from the title label's text.
        QCOMPARE(mail.toString(QUrl::FullyEncoded), TfAbout::MailAddress(window.lApplication->text()));
        // Decoding with QUrlQuery shows the percent-encoding round-trips to the shown title and
        // the body text.
        const QUrlQuery query(mail);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("tarv® - VELO™ Framework + [tarv® - VELO™ Plugin MORVANE POS Printer Demo]"));
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                 QStringLiteral("Zahtev za pomoć/informaciju sa tarv® - VELO™ Framework-a"));
    }

    // OK accepts the dialog, so the result is Accepted and the window is hidden.
    void okClosesTheWindow() {
        TfAbout window;
        window.show();
        QTest::mouseClick(window.bOk, Qt::LeftButton);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QVERIFY(!window.isVisible());
    }

    // TARV_DEMO_PROGRAM and TARV_DEMO_VERSION come from the build, so this reads the real program
    // file and its expected "a.b.c.d" version.
    void versionFromTheProgramFile() {
        const TVersionInfo info(QStringLiteral(TARV_DEMO_PROGRAM));
        QVERIFY(info.Valid());
        const QStringList parts = QStringLiteral(TARV_DEMO_VERSION).split(QLatin1Char('.'));
        const std::uint64_t expected = parts[0].toULongLong() << 48 | parts[1].toULongLong() << 32 |
                                       parts[2].toULongLong() << 16 | parts[3].toULongLong();
        QCOMPARE(info.FileVersion(), expected);
        QCOMPARE(TVersionInfo::VersionToLongString(info.FileVersion()), QStringLiteral(TARV_DEMO_VERSION));
        // The short form drops the build number, keeping only the first three parts.
        QCOMPARE(TVersionInfo::VersionToString(info.FileVersion()), parts.mid(0, 3).join(QLatin1Char('.')));
        // Exactly one translation, so index 0 is the only valid index and index 1 must throw.
        QCOMPARE(info.TranslationCount(), 1);
        QCOMPARE(info.GetString(QStringLiteral("FileDescription"), 0),
                 QStringLiteral("tarv® - Morvane POS Printer Demo"));
        QCOMPARE(info.GetString(QStringLiteral("FileVersion"), 0), QStringLiteral(TARV_DEMO_VERSION));
        QCOMPARE(info.GetString(QStringLiteral("NoSuchKey"), 0), QString());
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, info.GetString(QStringLiteral("FileVersion"), 1));
        // VersionText joins the short version, three spaces and the type in brackets.
        QCOMPARE(TfAbout::VersionText(QStringLiteral(TARV_DEMO_PROGRAM), QStringLiteral("x32")),
                 parts.mid(0, 3).join(QLatin1Char('.')) + QStringLiteral("   [ x32 ]"));
    }

    // 15 in the top field, 3 in the next and 7 in the lowest: release is 0, and build 7 shows only
    // in the long form.
    void versionNumbersAsText() {
        const std::uint64_t version = std::uint64_t{15} << 48 | std::uint64_t{3} << 32 | 7;
        QCOMPARE(TVersionInfo::VersionToString(version), QStringLiteral("15.3.0"));
        QCOMPARE(TVersionInfo::VersionToLongString(version), QStringLiteral("15.3.0.7"));
    }

    // Each row is file content that must not count as version data.
    void filesWithoutVersionData_data() {
        QTest::addColumn<QByteArray>("content");
        QByteArray program;
        QFile file(QStringLiteral(TARV_DEMO_PROGRAM));
        if (file.open(QIODevice::ReadOnly)) program = file.readAll();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("just some text, not a program\n");
        // 64 bytes is the size of an ELF64 header, so the sections it points to are absent.
        QTest::newRow("ELF header only") << program.left(64);
        QTest::newRow("cut before the section table") << program.left(program.size() / 2);
        // Replaces byte 5, the ELF data-encoding byte, with 2, which marks the file big-endian.
        QTest::newRow("big-endian header") << QByteArray(program.left(5) + '\2' + program.mid(6));
    }
    // The content is written to a temporary file; QTemporaryDir removes it when the test ends.
    void filesWithoutVersionData() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("program"));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const TVersionInfo info(name);
        // Every accessor falls back rather than failing: not valid, version 0, and an empty string
        // for index 0 without throwing, although there are no translations.
        QVERIFY(!info.Valid());
        QCOMPARE(info.FileVersion(), std::uint64_t{0});
        QCOMPARE(info.GetString(QStringLiteral("FileVersion"), 0), QString());
        QCOMPARE(TfAbout::VersionText(name, QStringLiteral("x32")), QStringLiteral("0.0.0   [ x32 ]"));
    }

    // A missing file also gives version 0, with no exception.
    void missingFileHasNoVersion() {
        QCOMPARE(TVersionInfo(QStringLiteral("/nonexistent/tarvPPDemo")).FileVersion(), std::uint64_t{0});
    }

    // --version must print exactly the name and version on one line; --help need only contain the
    // program description.
    void commandLine_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        QTest::newRow("version") << "--version" << QStringLiteral("tarvPPDemo " TARV_DEMO_VERSION "\n");
        QTest::newRow("help") << "--help"
                              << "tarv® - Morvane POS Printer Demo";
    }
    void commandLine() {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        QProcess program;
        // No display is needed to answer these.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without a platform setting or display, a program that needed a window could not start,
        // so passing shows both options are answered first.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TARV_DEMO_PROGRAM), {option});
        // Fails if the process has not finished within 20 seconds.
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(QString::fromUtf8(program.readAllStandardOutput()).contains(expected), qPrintable(expected));
    }
};

// QTEST_MAIN creates a QApplication, which the widget tests need.
QTEST_MAIN(AboutWindowTest)
#include "about_window_test.moc"
