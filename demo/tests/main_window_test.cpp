// The main window's handlers and state rules, over a recording stand-in for
// the library.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "fake_exports.h"
#include "main_window.h"

using tarv::TfMain;
using namespace tarv::test;

namespace {

// Answers the next modal file dialog: the file, or a cancel when empty.
void AnswerFileDialog(const QString& file) {
    QTimer::singleShot(0, [file] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        if (file.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept();
        }
    });
}

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

QColor TextColor(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TfMain> window;

    void ConnectWindow() {
        Click(window->bConnect);
        QCOMPARE(window->lStatus->text(), QStringLiteral("Connected"));
        Fake().calls.clear();
    }

private slots:
    void init() {
        ResetFake();
        window = std::make_unique<TfMain>(FakeExports());
        window->show();
    }
    void cleanup() { window.reset(); }

    void startsAsDescribed() {
        QCOMPARE(window->windowTitle(), QStringLiteral("tarv® - Morvane POS Printer Demo"));
        QCOMPARE(window->size(), QSize(650, 395));
        QCOMPARE(window->ePort->value(), 1);
        QCOMPARE(window->eSpeed->value(), 57600);
        QVERIFY(!window->eHardware->isChecked());
        QVERIFY(window->eCutter->isChecked());
        QVERIFY(window->ePrnDefault->isChecked());
        QCOMPARE(window->lStatus->text(), QStringLiteral("Disconnected"));
        QCOMPARE(window->lModel->text(), QStringLiteral("UNKNOW"));
        QCOMPARE(TextColor(window->lStatus), QColor(Qt::red));
        QCOMPARE(window->eFontSize->currentText(), QStringLiteral("FONT   12X24"));
        QCOMPARE(window->eFontSize->itemText(0), QStringLiteral("FONT     9X16"));
        QCOMPARE(window->eIntensity->currentText(), QStringLiteral("Intensity 100%"));
        QCOMPARE(window->eBarScale->currentText(), QStringLiteral("BAR SCALE 3"));
        QCOMPARE(window->eBarType->currentText(), QStringLiteral("EAN-13"));
        QCOMPARE(window->eBarcode->text(), QStringLiteral("5000112607116"));
        // The HRI box starts at an item, not at a text that is none.
        QCOMPARE(window->eBarHri->currentText(), QStringLiteral("HRI above barcode"));
        QCOMPARE(TfMain::SelectionIndex(window->eBarHri), 1);
        QVERIFY(window->eImage->text().isEmpty());
        QVERIFY(window->eLogo->text().isEmpty());
        QVERIFY(Fake().calls.isEmpty());
    }

    void connectTakesThePortSettings() {
        window->ePort->setValue(7);
        window->eSpeed->setValue(115200);
        window->eHardware->setChecked(true);
        Fake().model = 11;
        Click(window->bConnect);
        QCOMPARE(Fake().calls[0].numbers, (QList<int>{7, 115200, 1}));
        QCOMPARE(window->lStatus->text(), QStringLiteral("Connected"));
        QCOMPARE(window->lModel->text(), QStringLiteral("MORVANE VB5800"));
        QCOMPARE(TextColor(window->lStatus), QColor(Qt::blue));
        QCOMPARE(TextColor(window->lModel), QColor(Qt::blue));
        QCOMPARE(window->Printer()->PortName(), QByteArray("COM"));
    }

    void modelWithoutNameShowsTheMakerOnly() {
        Fake().model = 12;
        Click(window->bConnect);
        QCOMPARE(window->lModel->text(), QStringLiteral("MORVANE "));
    }

    void connectionStateRules() {
        Fake().openResult = -1;
        Click(window->bConnect);
        QCOMPARE(window->lStatus->text(), QStringLiteral("Connection Error"));
        QCOMPARE(window->lModel->text(), QStringLiteral("UNKNOW"));
        QCOMPARE(TextColor(window->lStatus), QColor(Qt::red));
        // After an error CONNECT waits for DISCONNECT.
        Fake().openResult = 0;
        Click(window->bConnect);
        QCOMPARE(Fake().CallsOf("PrnOpen").size(), 1);
        Click(window->bDisconnect);
        QCOMPARE(window->lStatus->text(), QStringLiteral("Disconnected"));
        // DISCONNECT while disconnected does nothing.
        Click(window->bDisconnect);
        QCOMPARE(Fake().CallsOf("PrnClose").size(), 1);
        Click(window->bConnect);
        QCOMPARE(window->lStatus->text(), QStringLiteral("Connected"));
        // CONNECT while connected does nothing.
        Click(window->bConnect);
        QCOMPARE(Fake().CallsOf("PrnOpen").size(), 2);
        // A failed close leaves an error behind.
        Fake().closeResult = -1;
        Click(window->bDisconnect);
        QCOMPARE(window->lStatus->text(), QStringLiteral("Connection Error"));
        QCOMPARE(window->lModel->text(), QStringLiteral("UNKNOW"));
    }

    void printButtonsNeedAConnection_data() {
        QTest::addColumn<QString>("status");
        QTest::newRow("disconnected") << "disconnected";
        QTest::newRow("connection error") << "error";
    }
    void printButtonsNeedAConnection() {
        QFETCH(QString, status);
        if (status == QLatin1String("error")) {
            Fake().openResult = -1;
            Click(window->bConnect);
            Fake().calls.clear();
        }
        window->eImage->setText(QStringLiteral("/tmp/a.jpg"));
        window->eLogo->setText(QStringLiteral("/tmp/b.jpg"));
        for (QPushButton* button :
             {window->bPrintText, window->bPrintBarcode, window->bPrintImage, window->bClearLogo, window->bPrintLogo})
            Click(button);
        QVERIFY(Fake().calls.isEmpty());
    }

    void pictureButtonsNeedAFileName() {
        ConnectWindow();
        Click(window->bPrintImage);
        Click(window->bPrintLogo);
        QVERIFY(Fake().calls.isEmpty());
        window->eImage->setText(QStringLiteral("/tmp/a.jpg"));
        window->eLogo->setText(QStringLiteral("/tmp/b.jpg"));
        Click(window->bPrintImage);
        Click(window->bPrintLogo);
        Click(window->bClearLogo);
        QCOMPARE(Fake().Names(), (QStringList{"PrnImage", "quil_SetLogo", "quil_SetLogo"}));
        QCOMPARE(Fake().calls[0].text, QByteArray("/tmp/a.jpg"));
        QCOMPARE(Fake().calls[0].numbers, QList<int>{1});
        QCOMPARE(Fake().calls[1].text, QByteArray("/tmp/b.jpg"));
        QVERIFY(Fake().calls[2].nullText);
    }

    void defaultTextGoesAsTyped() {
        ConnectWindow();
        window->eCutter->setChecked(false);
        Click(window->bPrintText);
        window->eTextToPrint->setPlainText(QStringLiteral("Line 1\nLine 2"));
        Click(window->bPrintText);
        QCOMPARE(Fake().Texts(), (QList<QByteArray>{"{==}", "", "{==}", "{==}", "Line 1\r\nLine 2", "{==}"}));
        QCOMPARE(Fake().CallsOf("PrnPaperCut").size(), 0);
    }

    void chosenValuesBecomeTags_data() {
        QTest::addColumn<QString>("font");
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("intensity");
        QTest::addColumn<bool>("styles");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("initial choices") << "FONT   12X24" << 0 << 0 << "Intensity 100%" << false
                                         << QByteArray("{=F4}\r\n{=L}\r\n{=R0}\r\n{=I3}\r\nHi\r\nthere\r\n");
        QTest::newRow("every style")
            << "FONT     9X16" << 3 << 2 << "Intensity 150%" << true
            << QByteArray("{=F0}\r\n{=J}\r\n{=R2}\r\n{=I5}\r\n{+B}\r\n{+I}\r\n{+U}\r\n{+V}\r\n{+W}\r\nHi\r\nthere\r\n");
        QTest::newRow("typed texts give -1") << "FONT 99" << 1 << 1 << "Intensity 75%" << false
                                             << QByteArray("{=F-1}\r\n{=C}\r\n{=R1}\r\n{=I-1}\r\nHi\r\nthere\r\n");
    }
    void chosenValuesBecomeTags() {
        QFETCH(QString, font);
        QFETCH(int, align);
        QFETCH(int, rotation);
        QFETCH(QString, intensity);
        QFETCH(bool, styles);
        QFETCH(QByteArray, expected);
        ConnectWindow();
        window->ePrnDefault->setChecked(false);
        window->eFontSize->setEditText(font);
        window->eAlign->setCurrentIndex(align);
        window->eRotation->setCurrentIndex(rotation);
        window->eIntensity->setEditText(intensity);
        for (QCheckBox* box :
             {window->ePrnBold, window->ePrnItalic, window->ePrnUnderline, window->ePrnInverse, window->ePrnWordWrap})
            box->setChecked(styles);
        window->eTextToPrint->setPlainText(QStringLiteral("Hi\nthere"));
        Click(window->bPrintText);
        QCOMPARE(Fake().Texts(), (QList<QByteArray>{"{==}", expected, "{==}"}));
        QCOMPARE(Fake().Names().last(), QStringLiteral("PrnPaperCut"));
    }

    void emptyAlignmentSendsNoAlignmentTag() {
        ConnectWindow();
        window->ePrnDefault->setChecked(false);
        window->eAlign->setEditText(QString());
        Click(window->bPrintText);
        QCOMPARE(Fake().Texts()[1], QByteArray("{=F4}\r\n{=R0}\r\n{=I3}\r\n\r\n"));
    }

    void cutFollowsAFailedPrint() {
        ConnectWindow();
        Fake().textFailsFrom = 1;
        Fake().printResult = -1;
        Click(window->bPrintText);
        Click(window->bPrintBarcode);
        QCOMPARE(Fake().Names(),
                 (QStringList{"PrnText", "PrnPaperCut", "PrnBarcodeSettings", "PrnBarcode", "PrnPaperCut"}));
        QCOMPARE(window->lStatus->text(), QStringLiteral("Connected"));
    }

    void barcodeSettings_data() {
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("hri");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QList<int>>("settings");
        QTest::addColumn<int>("expectedType");
        QTest::newRow("initial choices") << 0 << 1 << "HRI above barcode"
                                         << "EAN-13" << QList<int>{0, 3, 1, 126} << 2;
        QTest::newRow("last items") << 2 << 2 << "HRI both side of barcode"
                                    << "PDF-417" << QList<int>{2, 4, 3, 126} << 9;
        QTest::newRow("typed texts give -1") << 1 << 0 << "HRI code drawn above the barcode"
                                             << "EAN 13" << QList<int>{1, 2, -1, 126} << -1;
    }
    void barcodeSettings() {
        QFETCH(int, align);
        QFETCH(int, scale);
        QFETCH(QString, hri);
        QFETCH(QString, type);
        QFETCH(QList<int>, settings);
        QFETCH(int, expectedType);
        ConnectWindow();
        window->eBarAlign->setCurrentIndex(align);
        window->eBarScale->setCurrentIndex(scale);
        window->eBarHri->setEditText(hri);
        window->eBarType->setEditText(type);
        window->eBarcode->setText(QStringLiteral("12345"));
        window->eCutter->setChecked(false);
        Click(window->bPrintBarcode);
        QCOMPARE(Fake().Names(), (QStringList{"PrnBarcodeSettings", "PrnBarcode"}));
        QCOMPARE(Fake().calls[0].numbers, settings);
        QCOMPARE(Fake().calls[1].numbers, (QList<int>{expectedType, 5}));
        QCOMPARE(Fake().calls[1].text, QByteArray("12345"));
    }

    void fileDialogs() {
        window->eImage->setText(QStringLiteral("old.jpg"));
        AnswerFileDialog(QString());
        Click(window->bSelectImage);
        QVERIFY(window->eImage->text().isEmpty());

        const QString chosen = QFINDTESTDATA("main_window_test.cpp");
        AnswerFileDialog(chosen);
        Click(window->bSelectLogo);
        QCOMPARE(window->eLogo->text(), QFileInfo(chosen).absoluteFilePath());
        AnswerFileDialog(QString());
        Click(window->bSelectLogo);
        QVERIFY(window->eLogo->text().isEmpty());
    }

    void fileDialogOffersJpegAndAllFiles() {
        QStringList filters;
        QString title;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            filters = dialog->nameFilters();
            title = dialog->windowTitle();
            dialog->reject();
        });
        Click(window->bSelectImage);
        QCOMPARE(filters, (QStringList{"JPEG Datoteka (*.jpg)", "Sve Datoteke (*.*)"}));
        QCOMPARE(title, QStringLiteral("Select image for printing"));
    }

    void closingDisconnectsAndReleasesTheComponent() {
        ConnectWindow();
        window->close();
        QCOMPARE(Fake().Names(), (QStringList{"PrnClose", "PrnClose"}));
        QCOMPARE(window->Printer(), nullptr);
        QCOMPARE(window->lStatus->text(), QStringLiteral("Disconnected"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
