// Takes the pictures of the demo's windows that the README shows: the main
// window connected to a virtual printer, and the About window. Run it on a
// real display (scripts/demo-screenshots.sh starts one under Xvfb).
//   demo_screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QSpinBox>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "about_window.h"
#include "application_setup.h"
#include "main_window.h"
#include "update_component.h"
#include "update_control.h"
#include "update_publishing.h"
#include "update_window.h"
#include "window_fonts.h"
#include "morvane/virtual_printer.h"
#include "printer_library.h"

namespace vp = morvane::virtualprinter;

namespace {

// The frame the window manager puts around a window: learnt from the main
// window, whose frame Qt reports reliably, and used for the dialogs too.
QMargins frameMargins;

// The window with its frame and title as the window manager draws them;
// without a window manager, the window alone.
bool Save(QWidget& window, const QString& file) {
    // Without a window manager no frame comes; the wait then just ends.
    static_cast<void>(QTest::qWaitFor([&] { return window.frameGeometry().size() != window.size(); }, 2000));
    // The fixed half-second pause gives the window time to paint, whether the frame wait above saw
    // a frame or timed out.
    QTest::qWait(500);  // let it draw
    // Margins are measured on the first window saved, the main window, and reused for the dialogs;
    // while no frame has appeared they stay null and are measured again on the next call.
    if (frameMargins.isNull()) {
        const QRect frame = window.frameGeometry(), inside = window.geometry();
        // Each margin is the gap between frame and inner geometry, e.g. inner left 105 with frame
        // left 100 gives a left margin of 5.
        frameMargins = QMargins(inside.left() - frame.left(), inside.top() - frame.top(),
                                frame.right() - inside.right(), frame.bottom() - inside.bottom());
    }
    // The widget's own rendering is the fallback picture, kept when there are no margins or no
    // screen.
    QPixmap picture = window.grab();
    if (!frameMargins.isNull())
        if (QScreen* screen = window.screen()) {
            // The frame rectangle is rebuilt from the inner geometry plus the learnt margins, so
            // dialogs get the main window's border; grabWindow with window id 0 reads that area
            // from the whole screen, title bar included.
            const QRect frame = window.geometry().marginsAdded(frameMargins);
            picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        }
    // A failed save is reported but does not stop the run; the caller folds the result into the
    // exit status.
    const bool saved = picture.save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The argument count is checked after QApplication is built, because QApplication removes the
    // Qt options it recognises from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    tarv::DescribeApplication(application);

    // Fusion gives the same widget look whatever the desktop theme is.
    QApplication::setStyle(QStringLiteral("Fusion"));
    tarv::LoadWindowFonts();

    vp::Options options;
    options.model = vp::ModelIndexByName("ZL-31");
    options.framed = true;
    vp::VirtualPrinter printer(options);
    // Without the virtual printer there is nothing to connect to, so the tool exits with 1.
    if (!printer.Start()) return 1;
    // Port n is the device named in the environment variable for port n, so this makes port 3,
    // chosen below, open the virtual printer.
    setenv("MORVANE_COM3", printer.DevicePath().c_str(), 1);

    std::string error;
    const auto exports = tarv::LoadPrinterExports(TARV_PRINTER_LIBRARY, error);
    // On failure, error holds the reason the library could not be loaded.
    if (!exports) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    tarv::TfMain window(*exports);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(tarv::TfMain::CentredPosition(window.frameSize(), screen->availableGeometry()));
    window.show();
    // The fields are filled and Connect is clicked before the picture, so it shows a connected
    // window with sample text.
    window.ePort->setValue(3);
    window.eSpeed->setValue(115200);
    QTest::mouseClick(window.bConnect, Qt::LeftButton);
    window.eTextToPrint->setPlainText(
        QStringLiteral("Hvala na kupovini! Račun br. 0042, ukupno 1.250,00 din.\n"
                       "Thank you for shopping with us."));
    window.eImage->setText(QStringLiteral("/home/shop/pictures/receipt-header.jpg"));
    window.eLogo->setText(QStringLiteral("/home/shop/pictures/logo.jpg"));
    // ok collects every save's result; later saves call Save before "&& ok", so each picture is
    // still taken after an earlier failure.
    bool ok = Save(window, out.filePath(QStringLiteral("demo-main-window.png")));

    tarv::TfAbout about(&window);
    about.International = true;
    about.AppID = QStringLiteral("QRDM");
    about.AppType = QStringLiteral("x32");
    about.ProgramFile = QStringLiteral(TARV_DEMO_PROGRAM);
    about.show();
    ok = Save(about, out.filePath(QStringLiteral("demo-about-window.png"))) && ok;
    // The About window is closed so it cannot cover the update window in the next screen grab.
    about.close();

    // The update window, checking a local update server that offers a newer version.
    QTemporaryDir server;
    QByteArray publicKey, secretKey;
    // The update is signed with this run's secret key, and the update window is given the matching
    // public key, so its signature check can pass.
    tarv::signing::MakeKeyPair(publicKey, secretKey);
    QFile whatsNew(server.filePath(QStringLiteral("whatsnew.txt")));
    whatsNew.open(QIODevice::WriteOnly);
    whatsNew.write(QStringLiteral("Novo u verziji 0.2.0:\n"
                                  " - brža štampa slika i logoa\n"
                                  " - bar kod PDF-417 na svim modelima sa rezačem\n"
                                  " - ispravke u prozoru za nadogradnju\n")
                       .toUtf8());
    whatsNew.close();
    tarv::UpdatePublication publication;
    // The folder and control name follow the updates/velo/APP_TYPE and tarvAPP_ID.INF layout,
    // matching the AppType and AppID given to the update window.
    publication.folder = server.filePath(QStringLiteral("updates/velo/x32"));
    publication.controlName = QStringLiteral("tarvQRDM.INF");
    publication.application = QStringLiteral("QRDM");
    publication.type = QStringLiteral("x32");
    publication.version = {0, 2, 0, 0};
    publication.whatsNewFile = whatsNew.fileName();
    publication.files = {QStringLiteral(TARV_DEMO_PROGRAM)};
    publication.secretKey = secretKey;
    QString publishError;
    // A publishing failure is only printed; the update window is still pictured.
    if (!tarv::PublishUpdate(publication, publishError)) std::fprintf(stderr, "%s\n", qPrintable(publishError));
    QProcess http;
    http.start(QStringLiteral("python3"),
               {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), server.path()});
    const QRegularExpression port(QStringLiteral("port (\\d+)"));
    QByteArray said;
    const bool serving = QTest::qWaitFor(
        [&] {
            // Output is accumulated across polls because the line may arrive in pieces; the wait
            // gives up after 10 seconds.
            said += http.readAllStandardOutput();
            return port.match(QString::fromUtf8(said)).hasMatch();
        },
        10000);
    if (!serving) std::fprintf(stderr, "the local update server did not start\n");
    // If no port was seen, captured(1) is empty and the address ends at the colon; the run still
    // continues.
    tarv::TfUpdate::SetServerAddress(QStringLiteral("http://127.0.0.1:") +
                                     port.match(QString::fromUtf8(said)).captured(1));
    tarv::TfUpdate update(&window);
    update.AppID = QStringLiteral("QRDM");
    update.AppType = QStringLiteral("x32");
    update.tarvUpdate->ProgramFile = QStringLiteral(TARV_DEMO_PROGRAM);
    update.tarvUpdate->PublicKey = publicKey;
    update.tarvUpdate->Logging = false;
    update.show();
    ok = Save(update, out.filePath(QStringLiteral("demo-update-window.png"))) && ok;
    update.close();
    // The server is killed and then waited for, so no Python process outlives the tool.
    http.kill();
    http.waitForFinished();
    window.close();
    // Exit status 1 means at least one picture could not be written.
    return ok ? 0 : 1;
}
