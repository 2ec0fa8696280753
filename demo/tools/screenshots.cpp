// Takes the pictures of the demo's windows that the README shows: the main
// window connected to a virtual printer, and the About window. Run it on a
// real display (scripts/demo-screenshots.sh starts one under Xvfb).
//   demo_screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "about_window.h"
#include "main_window.h"
#include "window_fonts.h"
#include "morvane/virtual_printer.h"
#include "printer_library.h"

namespace vp = morvane::virtualprinter;

namespace {

bool Save(QWidget& window, const QString& file) {
    QTest::qWait(300);  // let the window system draw it
    const bool saved = window.grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    application.setApplicationDisplayName(QString());

    QApplication::setStyle(QStringLiteral("Fusion"));
    tarv::LoadWindowFonts();

    vp::Options options;
    options.model = vp::ModelIndexByName("ZL-31");
    options.framed = true;
    vp::VirtualPrinter printer(options);
    if (!printer.Start()) return 1;
    setenv("MORVANE_COM3", printer.DevicePath().c_str(), 1);

    std::string error;
    const auto exports = tarv::LoadPrinterExports(TARV_PRINTER_LIBRARY, error);
    if (!exports) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    tarv::TfMain window(*exports);
    window.show();
    window.ePort->setValue(3);
    window.eSpeed->setValue(115200);
    QTest::mouseClick(window.bConnect, Qt::LeftButton);
    window.eTextToPrint->setPlainText(QStringLiteral("Hvala na kupovini!\nThank you for shopping with us."));
    window.eImage->setText(QStringLiteral("/home/shop/pictures/receipt-header.jpg"));
    window.eLogo->setText(QStringLiteral("/home/shop/pictures/logo.jpg"));
    bool ok = Save(window, out.filePath(QStringLiteral("demo-main-window.png")));

    tarv::TfAbout about(&window);
    about.International = true;
    about.AppID = QStringLiteral("QRDM");
    about.AppType = QStringLiteral("x32");
    about.ProgramFile = QStringLiteral(TARV_DEMO_PROGRAM);
    about.show();
    ok = Save(about, out.filePath(QStringLiteral("demo-about-window.png"))) && ok;
    about.close();
    window.close();
    return ok ? 0 : 1;
}
