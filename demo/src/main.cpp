// tarvPPDemo: try a Morvane printer from the desktop.
#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "application_setup.h"
#include "application_texts.h"
#include "main_window.h"
#include "window_fonts.h"
#include "printer_library.h"
#include "update_component.h"
#include "update_window.h"
#include "version_info.h"

namespace {

// --help and --version answer on the terminal and need no display.
bool AsksOnlyForText(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"--help", "-h", "-?", "--help-all", "--version", "-v"})
            if (std::strcmp(argv[i], option) == 0) return true;
    return false;
}

// The version an update installed before starting this program; empty when
// it was started otherwise.
QString ParseCommandLine(QCoreApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(tarv::kApplicationTitle) +
                                     QStringLiteral("\nConnects to a Morvane printer on a COM port and prints text, "
                                                    "barcodes, pictures and the logo."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption updateUrl(
        QStringLiteral("update-url"),
        QStringLiteral("Address of the update server (else Update/ServerUrl of ~/.config/tarv/tarvPPDemo.conf)."),
        QStringLiteral("url"));
    parser.addOption(updateUrl);
    QCommandLineOption updatedTo(QString::fromLatin1(tarv::TtarvUpdate::kUpdatedToOption),
                                 QStringLiteral("Set by an update on the program it starts."),
                                 QStringLiteral("version"));
    updatedTo.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(updatedTo);
    parser.process(application);
    if (parser.isSet(updateUrl)) tarv::TfUpdate::SetServerAddress(parser.value(updateUrl));
    return parser.value(updatedTo);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (AsksOnlyForText(argc, argv)) {
        QCoreApplication application(argc, argv);
        tarv::DescribeApplication(application);
        ParseCommandLine(application);  // prints and ends the program
        return EXIT_SUCCESS;
    }

    QApplication application(argc, argv);
    tarv::DescribeApplication(application);
    const QString updatedTo = ParseCommandLine(application);
    // This program has started: what an update kept of its predecessor can go.
    tarv::TtarvUpdate::RemoveReplacedProgram(QCoreApplication::applicationFilePath());

    // The program does not start without the printer library and every
    // export it uses, as with a library linked at load time.
    std::string error;
    const auto exports = tarv::LoadPrinterExports(tarv::kPrinterLibraryName, error);
    if (!exports) {
        std::fprintf(stderr, "tarvPPDemo: %s\n", error.c_str());
        return 127;
    }

    QApplication::setStyle(QStringLiteral("Fusion"));
    tarv::LoadWindowFonts();

    // The help file is named for the application but never opened by it.
    application.setProperty("helpFile", QStringLiteral("../help/rvd.hlp"));
    // The taskbar shows the main window's title. No application display name
    // is set: the window system would append it to every window's title.
    tarv::TfMain window(*exports);
    // The window opens in the middle of the screen, and on it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(tarv::TfMain::CentredPosition(window.frameSize(), screen->availableGeometry()));
    window.show();
    if (!updatedTo.isEmpty()) window.AnnounceUpdate(updatedTo);
    return application.exec();
}
