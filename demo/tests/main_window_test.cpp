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
#include <QGroupBox>
#include <QMessageBox>
#include <QSemaphore>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>

#include "fake_exports.h"
#include "about_window.h"
#include "application_setup.h"
#include "message_dialog.h"
#include "main_window.h"
#include "window_fonts.h"

using tarv::TfMain;
using namespace tarv::test;

namespace {

// Answers the next modal file dialog: the file, or a cancel when empty.
void AnswerFileDialog(const QString& file) {
    // The zero-delay timer fires only once the click's modal dialog is running its own event loop,
    // so this must be called before the click that opens the dialog. The file is captured by value
    // because this function has returned by then.
    QTimer::singleShot(0, [file] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        if (file.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(file);
            // Selecting and then accepting makes the dialog's exec() return Accepted, with the
            // file as its selection for the window to read.
            static_cast<QDialog*>(dialog)->accept();
        }
    });
}

// A real press and release at the button's centre, so the clicked handler runs as it would for a
// user.
void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// WindowText is the palette role a QLabel paints its text with, so the tests compare it with plain
// Qt colours.
QColor TextColor(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

// Stroke weight of the text a widget shows: its dark pixels per horizontal
// run of them, that is the average width of a stroke.
double StrokeWeight(QWidget* widget) {
    // grab() renders the widget at its current size into a pixmap, so the widget must already be
    // laid out.
    const QImage picture = widget->grab().toImage();
    long dark = 0, runs = 0;
    for (int y = 0; y < picture.height(); ++y) {
        bool inside = false;
        for (int x = 0; x < picture.width(); ++x) {
            // Grey below 128 counts as ink. Example row "..##..###": dark 5, runs 2, weight 2.5.
            const bool isDark = qGray(picture.pixel(x, y)) < 128;
            // A run is counted where light turns dark. inside is reset at each row, so no run
            // continues across rows.
            if (isDark && !inside) ++runs;
            dark += isDark ? 1 : 0;
            inside = isDark;
        }
    }
    // A widget with no dark pixel gives 0 instead of dividing by zero, which boldShows rejects
    // through its light > 0 check.
    return runs == 0 ? 0.0 : static_cast<double>(dark) / static_cast<double>(runs);
}

}  // namespace

// Qt Test runs init before and cleanup after each private slot, so every test gets a freshly shown
// window over FakeExports() with a cleared call log. The tests click buttons and then compare the
// labels against the calls logged in Fake(). paintCount is shared only with
// connectingShowsTheWait, through eventFilter.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TfMain> window;
    // Grows only while this object is installed as an event filter on a widget; the test resets it
    // just before the repaint it measures.
    int paintCount = 0;

protected:
    // Counts paint events but returns the base result, which is false, so the watched widget still
    // paints.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paintCount;
        return QObject::eventFilter(watched, event);
    }

    // Clearing the log after connecting lets later checks index calls[0] as the first call of the
    // test's own clicks. A failing QCOMPARE here returns only from this helper: the test goes on,
    // already marked failed.
    void ConnectWindow() {
        Click(window->bConnect);
        QCOMPARE(window->lStatus->text(), QStringLiteral("Connected"));
        Fake().calls.clear();
    }

private slots:
    // Runs once before all tests. The windows measure text, as comboBoxesHoldTheirLongestItem
    // checks, so the fonts must be loaded first.
    void initTestCase() { tarv::LoadWindowFonts(); }

    // The log and results are reset before the window exists, so nothing from an earlier test
    // reaches it.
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
        // The same number the barcode print sends third for this item: in barcodeSettings the row
        // "HRI above barcode" expects 1.
        QCOMPARE(TfMain::SelectionIndex(window->eBarHri), 1);
        QVERIFY(window->eImage->text().isEmpty());
        QVERIFY(window->eLogo->text().isEmpty());
        // Building and showing the window makes no library call; only CONNECT opens the port.
        QVERIFY(Fake().calls.isEmpty());
    }

    void connectTakesThePortSettings() {
        window->ePort->setValue(7);
        window->eSpeed->setValue(115200);
        window->eHardware->setChecked(true);
        Fake().model = 11;
        Click(window->bConnect);
        // The open gets port, speed and the checked eHardware box as 1, in that order.
        QCOMPARE(Fake().calls[0].numbers, (QList<int>{7, 115200, 1}));
        QCOMPARE(window->lStatus->text(), QStringLiteral("Connected"));
        // Fake().model is what the open reports; the window turns 11 into this name and 12 into
        // none, as the next test shows.
        QCOMPARE(window->lModel->text(), QStringLiteral("MORVANE VB5800"));
        QCOMPARE(TextColor(window->lStatus), QColor(Qt::blue));
        QCOMPARE(TextColor(window->lModel), QColor(Qt::blue));
        // PortName holds only the prefix, without the chosen number 7.
        QCOMPARE(window->Printer()->PortName(), QByteArray("COM"));
    }

    void modelWithoutNameShowsTheMakerOnly() {
        Fake().model = 12;
        Click(window->bConnect);
        // A model without a name still gets the prefix and its trailing space.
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
        // The retry was ignored, so the only open is the failed one.
        QCOMPARE(Fake().CallsOf("PrnOpen").size(), 1);
        Click(window->bDisconnect);
        QCOMPARE(window->lStatus->text(), QStringLiteral("Disconnected"));
        // DISCONNECT while disconnected does nothing.
        Click(window->bDisconnect);
        // The DISCONNECT after the error did call PrnClose; the second click did not, so the count
        // is 1.
        QCOMPARE(Fake().CallsOf("PrnClose").size(), 1);
        Click(window->bConnect);
        QCOMPARE(window->lStatus->text(), QStringLiteral("Connected"));
        // CONNECT while connected does nothing.
        Click(window->bConnect);
        // One open from the failed attempt, one from the reconnect; the repeat click added none.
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
        // The error state is reached by a failing open, and the log is cleared so that only the
        // print clicks could add calls.
        if (status == QLatin1String("error")) {
            Fake().openResult = -1;
            Click(window->bConnect);
            Fake().calls.clear();
        }
        // The file fields are filled so that the missing connection, not an empty name, is what
        // keeps the picture buttons from calling.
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
        // Clearing the logo uses the same export as storing one, with a null text instead of a
        // path.
        QCOMPARE(Fake().Names(), (QStringList{"PrnImage", "quil_SetLogo", "quil_SetLogo"}));
        QCOMPARE(Fake().calls[0].text, QByteArray("/tmp/a.jpg"));
        QCOMPARE(Fake().calls[0].numbers, QList<int>{1});
        QCOMPARE(Fake().calls[1].text, QByteArray("/tmp/b.jpg"));
        // nullText tells a null pointer apart from an empty string, which an empty text field
        // would give.
        QVERIFY(Fake().calls[2].nullText);
    }

    void defaultTextGoesAsTyped() {
        ConnectWindow();
        window->eCutter->setChecked(false);
        Click(window->bPrintText);
        window->eTextToPrint->setPlainText(QStringLiteral("Line 1\nLine 2"));
        Click(window->bPrintText);
        // Each print sends three texts: an opening "{==}", the box's text, and a closing "{==}",
        // with line feeds turned into CR LF. The empty box is still sent, as "". Two prints give
        // six texts.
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
        // Tag numbers are item indexes: 9X16 is item 0 (F0), the initial font F4, 100% I3, 150%
        // I5. Alignment index 0, 1, 3 gives L, C, J; rotation gives R and its index. Each tag and
        // text line ends in CR LF.
        QTest::newRow("initial choices") << "FONT   12X24" << 0 << 0 << "Intensity 100%" << false
                                         << QByteArray("{=F4}\r\n{=L}\r\n{=R0}\r\n{=I3}\r\nHi\r\nthere\r\n");
        QTest::newRow("every style")
            << "FONT     9X16" << 3 << 2 << "Intensity 150%" << true
            << QByteArray("{=F0}\r\n{=J}\r\n{=R2}\r\n{=I5}\r\n{+B}\r\n{+I}\r\n{+U}\r\n{+V}\r\n{+W}\r\nHi\r\nthere\r\n");
        // Edit texts that match no item give -1, for the font as well as the intensity.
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
        // On an editable combo, setEditText changes only the text; the window maps that text back
        // to an item index.
        window->eFontSize->setEditText(font);
        window->eAlign->setCurrentIndex(align);
        window->eRotation->setCurrentIndex(rotation);
        window->eIntensity->setEditText(intensity);
        for (QCheckBox* box :
             {window->ePrnBold, window->ePrnItalic, window->ePrnUnderline, window->ePrnInverse, window->ePrnWordWrap})
            box->setChecked(styles);
        window->eTextToPrint->setPlainText(QStringLiteral("Hi\nthere"));
        Click(window->bPrintText);
        // The whole tagged block goes as a single PrnText between the two "{==}" ones. eCutter
        // stays checked, so the print ends with a cut.
        QCOMPARE(Fake().Texts(), (QList<QByteArray>{"{==}", expected, "{==}"}));
        QCOMPARE(Fake().Names().last(), QStringLiteral("PrnPaperCut"));
    }

    void emptyAlignmentSendsNoAlignmentTag() {
        ConnectWindow();
        window->ePrnDefault->setChecked(false);
        window->eAlign->setEditText(QString());
        Click(window->bPrintText);
        // An empty alignment drops its tag. The empty box still ends with CR LF, giving "\r\n"
        // after the last tag.
        QCOMPARE(Fake().Texts()[1], QByteArray("{=F4}\r\n{=R0}\r\n{=I3}\r\n\r\n"));
    }

    void cutFollowsAFailedPrint() {
        ConnectWindow();
        Fake().textFailsFrom = 1;
        Fake().printResult = -1;
        Click(window->bPrintText);
        Click(window->bPrintBarcode);
        // The log holds one PrnText and then a cut. The barcode, whose print fails through
        // printResult, is likewise followed by a cut, and neither failure changes the status.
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
        // The settings are align index, scale index plus 2 (1 gives 3, 2 gives 4, 0 gives 2), HRI
        // index, and a fixed 126. The type goes as its own number: EAN-13 2, PDF-417 9.
        QTest::newRow("initial choices") << 0 << 1 << "HRI above barcode"
                                         << "EAN-13" << QList<int>{0, 3, 1, 126} << 2;
        QTest::newRow("last items") << 2 << 2 << "HRI both side of barcode"
                                    << "PDF-417" << QList<int>{2, 4, 3, 126} << 9;
        // Typed texts that match no item give -1 for both HRI and type, while the indexed fields
        // keep their values.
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
        // The second number is the data length: "12345" gives 5.
        QCOMPARE(Fake().calls[1].numbers, (QList<int>{expectedType, 5}));
        QCOMPARE(Fake().calls[1].text, QByteArray("12345"));
    }

    void fileDialogs() {
        window->eImage->setText(QStringLiteral("old.jpg"));
        AnswerFileDialog(QString());
        Click(window->bSelectImage);
        // A cancel clears the field; the previous name does not survive.
        QVERIFY(window->eImage->text().isEmpty());

        // QFINDTESTDATA locates this source file, so the dialog picks a file that exists. The
        // field is expected to receive its absolute path.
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
        // Capturing by reference holds because the lambda runs inside Click, while these locals
        // are still alive.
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

    // Bold labels are heavier than the same text regular, not only wider.
    void boldShows() {
        // Builds an unbold twin with the same text, palette and size, so only the weight differs.
        // light > 0 makes sure the twin drew text at all. A failing QVERIFY returns only from the
        // lambda, so the later labels are still checked.
        const auto compare = [](QLabel* bold) {
            QVERIFY(bold->font().bold());
            QLabel regular(bold->text());
            QFont font = bold->font();
            font.setBold(false);
            regular.setFont(font);
            regular.setPalette(bold->palette());
            regular.resize(bold->size());
            const double heavy = StrokeWeight(bold), light = StrokeWeight(&regular);
            QVERIFY2(light > 0 && heavy >= 1.25 * light,
                     qPrintable(QStringLiteral("%1: bold %2, regular %3").arg(bold->text()).arg(heavy).arg(light)));
        };
        compare(window->lStatus);
        compare(window->lModel);
        // The About window gets International and AppID before show(), and then its two bold
        // labels are checked like the main window's.
        tarv::TfAbout about(window.get());
        about.International = true;
        about.AppID = QStringLiteral("QRDM");
        about.show();
        compare(about.lApplication);
        compare(about.lWeb);
    }

    // Nothing is appended to the windows' titles: the application has no
    // display name of its own (it falls back to its plain name).
    void titlesAreTheWindowsOwn() {
        tarv::DescribeApplication(*QCoreApplication::instance());
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("tarvPPDemo"));
        QCOMPARE(window->windowTitle(), QStringLiteral("tarv® - Morvane POS Printer Demo"));
        QString title;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            title = box->windowTitle();
            box->reject();
        });
        // The message box is modal, so the timer reads its title while MessageDlg waits. The title
        // equals the main window's own title.
        tarv::MessageDlg(window.get(), QStringLiteral("?"), QMessageBox::NoIcon, QMessageBox::Ok);
        QCOMPARE(title, QStringLiteral("tarv® - Morvane POS Printer Demo"));
    }

    void barcodeLengthIsTheBytesSent() {
        ConnectWindow();
        window->eCutter->setChecked(false);
        // Item 8 is sent as type 8.
        window->eBarType->setCurrentIndex(8);
        window->eBarcode->setText(QStringLiteral("Šifra-č"));
        Click(window->bPrintBarcode);
        QCOMPARE(Fake().calls[1].text, QByteArray("\x8A"
                                                  "ifra-\xE8"));
        // 7 is the byte count of the encoded text, which is also its letter count here.
        QCOMPARE(Fake().calls[1].numbers, (QList<int>{8, 7}));
        // Sending letters makes the lCodePage label appear, naming the code page and the printer
        // setting to match it.
        QVERIFY(window->lCodePage->text().contains(QStringLiteral("code page 1250")));
        QVERIFY(window->lCodePage->text().contains(QStringLiteral("Print:CodePage")));
        QVERIFY(window->lCodePage->isVisible());
    }

    void tabLeavesTheTextBox() {
        // Keyboard focus lands only in the active window, so the window is activated before any
        // focus is checked.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->eTextToPrint->setFocus();
        QVERIFY(window->eTextToPrint->hasFocus());
        QTest::keyClick(window->eTextToPrint, Qt::Key_Tab);
        QVERIFY(!window->eTextToPrint->hasFocus());
        // Plain Tab moves focus on and types nothing into the box.
        QVERIFY(window->eTextToPrint->toPlainText().isEmpty());
        // The barcode group comes next, forwards.
        QWidget* reached = nullptr;
        // Tabs on from whatever holds focus until eBarcode is reached. The cap of 10 steps ends
        // the loop if it never is, and the QCOMPARE after it then fails.
        for (int step = 0; step < 10 && reached != window->eBarcode; ++step) {
            reached = QApplication::focusWidget();
            if (reached != window->eBarcode) QTest::keyClick(reached, Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), window->eBarcode);
        // Ctrl+Tab types the tab.
        window->eTextToPrint->setFocus();
        QTest::keyClicks(window->eTextToPrint, QStringLiteral("a"));
        // Ctrl+Tab inserts a tab character and keeps the focus in the box.
        QTest::keyClick(window->eTextToPrint, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClicks(window->eTextToPrint, QStringLiteral("b"));
        QCOMPARE(window->eTextToPrint->toPlainText(), QStringLiteral("a\tb"));
        QVERIFY(window->eTextToPrint->hasFocus());
    }

    // Every item shows whole, clear of the arrow.
    void comboBoxesHoldTheirLongestItem() {
        for (QComboBox* box : window->findChildren<QComboBox*>()) {
            QStyleOptionComboBox option;
            option.initFrom(box);
            // editable is set so the style returns the line-edit area, the part left beside the
            // arrow.
            option.editable = true;
            const QRect field =
                box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            const QFontMetrics metrics(box->lineEdit()->font());
            for (int i = 0; i < box->count(); ++i)
                QVERIFY2(metrics.horizontalAdvance(box->itemText(i)) + 6 <= field.width(),
                         qPrintable(box->itemText(i) + QStringLiteral(" in %1 px").arg(field.width())));
            // Inside its group.
            QVERIFY(box->geometry().right() < box->parentWidget()->width());
        }
        // The groups stay inside the window, one under the other.
        int bottom = 0;
        for (QGroupBox* group :
             {window->gbPrinter, window->gbText, window->gbBarcode, window->gbImage, window->gbLogo}) {
            // QRect::bottom() is top + height - 1, so a strictly larger top means no overlap
            // between groups.
            QVERIFY(group->geometry().top() > bottom);
            bottom = group->geometry().bottom();
        }
        QVERIFY(bottom < window->height());
    }

    void windowOpensOnTheScreen_data() {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("position");
        // The frame is centred in the available area, halves rounded up: x = (1920-650)/2 = 635, y
        // = (1050-425)/2 = 312.5, giving 313. With the left panel, x = 100 + (1180-650)/2 = 365, y
        // = 287.5, giving 288.
        QTest::newRow("room to spare") << QSize(650, 425) << QRect(0, 0, 1920, 1050) << QPoint(635, 313);
        QTest::newRow("panel on the left") << QSize(650, 425) << QRect(100, 0, 1180, 1000) << QPoint(365, 288);
        // 1280 x 800 at 200 %: 640 x 400 to place a window that cannot fit.
        QTest::newRow("larger than the screen") << QSize(650, 425) << QRect(0, 0, 640, 400) << QPoint(0, 0);
        // A frame larger than the area goes to the area's top-left corner, here (0, 30).
        QTest::newRow("larger, panel at the top") << QSize(650, 425) << QRect(0, 30, 640, 370) << QPoint(0, 30);
    }
    void windowOpensOnTheScreen() {
        QFETCH(QSize, frame);
        QFETCH(QRect, available);
        QFETCH(QPoint, position);
        QCOMPARE(TfMain::CentredPosition(frame, available), position);
    }

    void connectingShowsTheWait() {
        // The window must be exposed, or the repaint below could draw nothing to count.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QSemaphore openMayAnswer;
        // The open blocks until the timer releases the semaphore. That timer runs on the GUI
        // thread, so the test can finish only if the window's event loop keeps running while the
        // open waits.
        Fake().duringOpen = [&] { openMayAnswer.acquire(); };
        QString statusWhileWaiting;
        bool busyCursor = false, controlsLocked = false;
        int paintsWhileWaiting = 0;
        QTimer::singleShot(0, [&] {
            statusWhileWaiting = window->lStatus->text();
            busyCursor = QGuiApplication::overrideCursor() != nullptr &&
                         QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            controlsLocked = !window->bDisconnect->isEnabled() && !window->bPrintText->isEnabled();
            // Still drawing: a repaint goes through while the port opens.
            window->lStatus->installEventFilter(this);
            paintCount = 0;
            window->lStatus->repaint();
            paintsWhileWaiting = paintCount;
            window->lStatus->removeEventFilter(this);
            // The window cannot close under the open.
            window->close();
            openMayAnswer.release();
        });
        Click(window->bConnect);
        QCOMPARE(statusWhileWaiting, QStringLiteral("Connecting..."));
        QVERIFY(busyCursor);
        QVERIFY(controlsLocked);
        QVERIFY(paintsWhileWaiting > 0);
        QCOMPARE(window->lStatus->text(), QStringLiteral("Connected"));
        QCOMPARE(window->lModel->text(), QStringLiteral("MORVANE HX-41"));
        QVERIFY(window->Printer() != nullptr);
        QVERIFY(window->bDisconnect->isEnabled());
        // The wait cursor is removed once the open ends.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void updatedProgramSaysSo() {
        QString text, title;
        // QTRY_COMPARE polls until the box's text arrives, so the 50 ms delay leaves the message
        // box time to open.
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            text = box->text();
            title = box->windowTitle();
            box->accept();
        });
        window->AnnounceUpdate(QStringLiteral("0.2.0.0"));
        // The message carries the version string passed in.
        QTRY_COMPARE(text, QStringLiteral("Program je nadograđen na verziju 0.2.0.0"));
        QCOMPARE(title, QStringLiteral("Informativna poruka"));
    }

    void closingDisconnectsAndReleasesTheComponent() {
        ConnectWindow();
        window->close();
        // Closing after a connect logs exactly two PrnClose calls and nothing else.
        QCOMPARE(Fake().Names(), (QStringList{"PrnClose", "PrnClose"}));
        QCOMPARE(window->Printer(), nullptr);
        QCOMPARE(window->lStatus->text(), QStringLiteral("Disconnected"));
    }
};

// QTEST_MAIN creates the QApplication that the widgets need. The .moc include is required because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
