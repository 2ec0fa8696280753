// The demo's main window against a virtual printer on a pseudo-terminal,
// through the real library found by export name: what the buttons print
// arrives at the printer and shows on its receipts.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
// ZXing 1.4 hands out text as UTF-8 only with this switch.
#define ZX_USE_UTF8
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <dlfcn.h>

#include <cstdlib>
#include <optional>

#include "main_window.h"
#include "morvane/virtual_printer.h"
#include "printer_library.h"

namespace vp = morvane::virtualprinter;
using tarv::TfMain;

namespace {

constexpr int kPort = 7;

// What ZXing reads from a receipt picture, with a white border around it as
// paper has.
std::optional<std::string> DecodeReceipt(const QString& pngFile) {
    const QImage receipt = QImage(pngFile).convertToFormat(QImage::Format_Grayscale8);
    if (receipt.isNull()) return std::nullopt;
    QImage page(receipt.width() + 80, receipt.height() + 80, QImage::Format_Grayscale8);
    page.fill(255);
    QPainter(&page).drawImage(40, 40, receipt);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::EAN13).setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(
        {page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum, static_cast<int>(page.bytesPerLine())},
        hints);
    if (!result.isValid()) return std::nullopt;
    return result.text();
}

// A black frame with a black diagonal on white.
QImage TestPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int x = 0; x < width; ++x) picture.setPixel(x, 0, 0), picture.setPixel(x, height - 1, 0);
    for (int y = 0; y < height; ++y) {
        picture.setPixel(0, y, 0);
        picture.setPixel(width - 1, y, 0);
        picture.setPixel(y * (width - 1) / (height - 1), y, 0);
    }
    return picture;
}

}  // namespace

class PrintingTest : public QObject {
    Q_OBJECT

    QTemporaryDir receipts;
    std::unique_ptr<vp::VirtualPrinter> printer;
    std::unique_ptr<TfMain> window;
    std::optional<tarv::PrinterExports> exports;

    // Waits until the printer has answered a query sent after everything else.
    void Sync() { QVERIFY(window->Printer()->PrintSensors() != -1); }

private slots:
    void init() {
        vp::Options options;
        options.model = vp::ModelIndexByName("ZL-31");
        // A model with a knife: each cut ends a receipt, written as a PNG.
        options.framed = false;
        options.outputDir = receipts.path().toStdString();
        // The printer set to code page 1250 (position 14 of its table), the
        // demo's own page.
        if (QTest::currentTestFunction() == QLatin1String("lettersPrintInTheCodePage"))
            options.settings["Print:CodePage"] = "14";
        printer = std::make_unique<vp::VirtualPrinter>(options);
        QVERIFY(printer->Start());
        setenv("MORVANE_COM7", printer->DevicePath().c_str(), 1);

        std::string error;
        exports = tarv::LoadPrinterExports(TARV_PRINTER_LIBRARY, error);
        QVERIFY2(exports.has_value(), error.c_str());
        window = std::make_unique<TfMain>(*exports);
        window->show();
        window->ePort->setValue(kPort);
        window->eSpeed->setValue(115200);
        QTest::mouseClick(window->bConnect, Qt::LeftButton);
        QCOMPARE(window->lStatus->text(), QStringLiteral("Connected"));
        QCOMPARE(window->lModel->text(), QStringLiteral("MORVANE ZL-31"));
        printer->ClearLog();
    }
    void cleanup() {
        window.reset();  // closing disconnects
        printer.reset();
        unsetenv("MORVANE_COM7");
    }

    void textIsPrintedAndCut() {
        window->eTextToPrint->setPlainText(QStringLiteral("Demo receipt"));
        QTest::mouseClick(window->bPrintText, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return printer->Inspect(&vp::PrinterView::WrittenReceipts).size() == 1; }, 5000));
        // The cut ended the receipt, so its text runs are gone; the printed-text log keeps them.
        const auto bytes = printer->Inspect(&vp::PrinterView::Printed);
        const std::string printed(bytes.begin(), bytes.end());
        QVERIFY2(printed.find("Demo receipt") != std::string::npos, printed.c_str());
        QCOMPARE(printer->Inspect(&vp::PrinterView::Cuts), 1);
        QVERIFY(!QImage(QString::fromStdString(printer->Inspect(&vp::PrinterView::WrittenReceipts)[0])).isNull());
    }

    // The Serbian sample line prints with its own glyphs: the same picture
    // as the same letters sent by hand in another page (852) that holds them.
    void lettersPrintInTheCodePage() {
        window->eCutter->setChecked(false);
        window->eTextToPrint->setPlainText(QStringLiteral("ščćžđ ŠČĆŽĐ"));
        QTest::mouseClick(window->bPrintText, Qt::LeftButton);
        Sync();
        const auto bytes = printer->Inspect(&vp::PrinterView::Printed);
        const QByteArray sent(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        QVERIFY2(sent.contains("\x9A\xE8\xE6\x9E\xF0 \x8A\xC8\xC6\x8E\xD0"), sent.toHex(' ').constData());
        const vp::Bitmap printed = printer->Inspect(&vp::PrinterView::RenderReceipt);
        QVERIFY(printed.BlackCount() > 0);

        printer->ClearLog();
        const auto writeBuffer = reinterpret_cast<std::int32_t (*)(const void*, std::int32_t)>(
            dlsym(dlopen(TARV_PRINTER_LIBRARY, RTLD_NOW | RTLD_NOLOAD), "quil_WriteBuffer"));
        QVERIFY(writeBuffer != nullptr);
        QCOMPARE(writeBuffer("\x1Bt\x06", 3), 0);  // ESC t 6: code page 852
        const QByteArray cp852("\xE7\x9F\x86\xA7\xD0 \xE6\xAC\x8F\xA6\xD1");
        window->Printer()->SetCodePage(*tarv::TextCodePage::Open(437));  // ASCII tags only
        for (const QByteArray& text : {QByteArray("{==}"), cp852, QByteArray("{==}")})
            QCOMPARE(exports->PrnText(text.constData()), 0);
        Sync();
        const vp::Bitmap reference = printer->Inspect(&vp::PrinterView::RenderReceipt);
        QCOMPARE(printed.width, reference.width);
        QCOMPARE(printed.height, reference.height);
        QVERIFY(printed == reference);

        // The euro sign and a letter 1250 lacks ("?").
        printer->ClearLog();
        QCOMPARE(writeBuffer("\x1Bt\x0E", 3), 0);  // back to 1250
        window->Printer()->SetCodePage(*tarv::TextCodePage::Open(1250));
        window->eTextToPrint->setPlainText(QStringLiteral("€ Ж"));
        QTest::mouseClick(window->bPrintText, Qt::LeftButton);
        Sync();
        const auto euro = printer->Inspect(&vp::PrinterView::Printed);
        const QByteArray euroSent(reinterpret_cast<const char*>(euro.data()), static_cast<qsizetype>(euro.size()));
        QVERIFY2(euroSent.contains("\x80 ?"), euroSent.toHex(' ').constData());
    }

    void barcodeDataGoesInTheCodePage() {
        window->eCutter->setChecked(false);
        window->eBarType->setCurrentIndex(8);  // Code 128
        window->eBarcode->setText(QStringLiteral("Šifra-č"));
        QTest::mouseClick(window->bPrintBarcode, Qt::LeftButton);
        Sync();
        const auto barcodes = printer->Inspect(&vp::PrinterView::Barcodes);
        QCOMPARE(barcodes.size(), std::size_t{1});
        // After the code set selector the library may put in front.
        const QByteArray data(reinterpret_cast<const char*>(barcodes[0].data.data()),
                              static_cast<qsizetype>(barcodes[0].data.size()));
        QVERIFY2(data.endsWith("\x8A"
                               "ifra-\xE8") &&
                     data.size() <= 9,
                 data.toHex(' ').constData());
    }

    void chosenStylesReachThePrinter() {
        window->ePrnDefault->setChecked(false);
        window->eFontSize->setCurrentIndex(5);
        window->ePrnBold->setChecked(true);
        window->eCutter->setChecked(false);
        window->eTextToPrint->setPlainText(QStringLiteral("Bold big"));
        QTest::mouseClick(window->bPrintText, Qt::LeftButton);
        Sync();
        const auto runs = printer->Inspect(&vp::PrinterView::TextRuns);
        QVERIFY(!runs.empty());
        QCOMPARE(runs.back().text, std::string("Bold big"));
        QVERIFY(runs.back().style.Bold());
        QCOMPARE(runs.back().style.Font(), 5);
        QCOMPARE(printer->Inspect(&vp::PrinterView::Cuts), 0);
    }

    void barcodeDecodesFromTheReceipt() {
        // Without the cut the receipt stays in progress, so its barcode settings can be read.
        window->eCutter->setChecked(false);
        QTest::mouseClick(window->bPrintBarcode, Qt::LeftButton);
        Sync();
        const auto barcodes = printer->Inspect(&vp::PrinterView::Barcodes);
        QCOMPARE(barcodes.size(), std::size_t{1});
        QCOMPARE(barcodes[0].settings.hriPosition, 1);
        QCOMPARE(barcodes[0].settings.moduleWidth, 3);
        QCOMPARE(barcodes[0].settings.height, 126);
        QCOMPARE(printer->Inspect(&vp::PrinterView::Cuts), 0);
        QCOMPARE(DecodeReceipt(QString::fromStdString(printer->WriteReceiptNow())),
                 std::optional<std::string>("5000112607116"));
    }

    void imageIsPrintedCentred() {
        const QString file = receipts.filePath(QStringLiteral("picture.png"));
        QVERIFY(TestPicture(64, 32).save(file));
        window->eImage->setText(file);
        QTest::mouseClick(window->bPrintImage, Qt::LeftButton);
        Sync();
        const vp::Bitmap picture = printer->Inspect(&vp::PrinterView::Picture);
        QVERIFY(picture.height >= 32);
        // Centred on the paper: the frame's left edge lies half the spare width in.
        const int left = (picture.width - 64) / 2;
        QVERIFY(picture.Black(left, 0));
        QVERIFY(picture.Black(left + 63, 31));
        QVERIFY(!picture.Black(left - 1, 10));
        QCOMPARE(printer->Inspect(&vp::PrinterView::Cuts), 0);
        const QString written = QString::fromStdString(printer->WriteReceiptNow());
        QVERIFY(!QImage(written).isNull());
    }

    void logoIsStoredAndCleared() {
        const QString file = receipts.filePath(QStringLiteral("logo.png"));
        QVERIFY(TestPicture(48, 24).save(file));
        window->eLogo->setText(file);
        QTest::mouseClick(window->bPrintLogo, Qt::LeftButton);
        Sync();
        const vp::Bitmap logo = printer->Inspect(&vp::PrinterView::StoredLogo);
        QVERIFY(logo.width >= 48 && logo.height >= 24);
        QVERIFY(logo.Black(0, 0));
        QVERIFY(logo.Black(47, 23));
        QVERIFY(!logo.Black(10, 2));
        // Storing the logo does not print it.
        QCOMPARE(printer->Inspect(&vp::PrinterView::LogoPrints), 0);
        QTest::mouseClick(window->bClearLogo, Qt::LeftButton);
        Sync();
        QCOMPARE(printer->Inspect(&vp::PrinterView::StoredLogo).BlackCount(), 0);
    }

    void disconnectClosesTheLine() {
        QTest::mouseClick(window->bDisconnect, Qt::LeftButton);
        QCOMPARE(window->lStatus->text(), QStringLiteral("Disconnected"));
        QCOMPARE(window->Printer()->PrintSensors(), 0);
    }
};

QTEST_MAIN(PrintingTest)
#include "printing_test.moc"
