/*
 * Builds the fixed-size demo window from five group boxes of hand-placed controls and drives the
 * printer component it owns through printer_. The status label's text doubles as the connection
 * state: the print and logo slots return unless it reads Connected, connecting starts only from
 * Disconnected, and ShowState sets it after each attempt. Connecting runs on a worker thread
 * inside a nested event loop, with connecting_ keeping connect, disconnect and closing out until
 * it ends. The combo boxes accept typed text, so their values are read through SelectionIndex,
 * which gives -1 for text naming no item.
 */
#include "main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

#include "about_window.h"
#include "application_texts.h"
#include "file_selection.h"
#include "message_dialog.h"
#include "update_window.h"

namespace tarv {
namespace {

// StatusIs compares the status label against these constants, so the label must only ever be set
// from them or the slots' state checks stop matching.
const char* const kDisconnected = "Disconnected";
const char* const kConnected = "Connected";
const char* const kConnectionError = "Connection Error";
// Shown while the port is opened, which can take seconds on a silent line.
const char* const kConnecting = "Connecting...";
const char* const kUnknownModel = "UNKNOW";
// Passed as the height argument of every SetPrinterBarcode call; no control changes it.
constexpr int kBarcodeHeight = 126;

QFont LabelFont() { return QFont(QStringLiteral("Tahoma"), 9); }

// Every label is 16 pixels high, and its translucent background lets the group box show through.
QLabel* AddLabel(QWidget* parent, const char* text, int x, int y, int width) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setFont(LabelFont());
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setGeometry(x, y, width, 16);
    return label;
}

// A drop-down list whose text can also be typed; a typed text is never
// added to the list, so it keeps the index -1.
QComboBox* AddCombo(QWidget* parent, const QStringList& items, int initialIndex, int x, int y, int width) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    // The starting item is chosen by index, so each box's default depends on the order of its item
    // list.
    box->setCurrentIndex(initialIndex);
    box->setGeometry(x, y, width, 22);
    return box;
}

QPushButton* AddButton(QWidget* parent, const char* caption, int x, int y, int width, int height = 24) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setGeometry(x, y, width, height);
    return button;
}

QCheckBox* AddCheck(QWidget* parent, const char* caption, bool checked, int x, int y, int width) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setChecked(checked);
    box->setGeometry(x, y, width, 20);
    return box;
}

// Sets the text and the text colour together; only the label's own palette changes, so other
// labels keep their colours.
void Paint(QLabel* label, const QString& text, Qt::GlobalColor color) {
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// State labels start bold and red, the same colour ShowState uses for a state that is not good.
QLabel* AddStateLabel(QWidget* parent, const char* text, int x, int y, int width) {
    QLabel* label = AddLabel(parent, text, x, y, width);
    QFont font = LabelFont();
    font.setBold(true);
    label->setFont(font);
    Paint(label, label->text(), Qt::red);
    return label;
}

}  // namespace

TfMain::TfMain(const PrinterExports& exports, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      printer_(std::make_unique<TtarvPPMorvane>(exports)) {
    // The code page has to be set before the groups are built, because BuildTextGroup reads it for
    // the lCodePage caption.
    printer_->SetCodePage(TextCodePage::Configured());
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The size matches the fixed geometry of the groups below, which do not move or grow with the
    // window.
    setFixedSize(650, 395);
    BuildPrinterGroup();
    BuildTextGroup();
    BuildBarcodeGroup();
    BuildImageGroup();
    BuildLogoGroup();
}

TfMain::~TfMain() = default;

void TfMain::BuildPrinterGroup() {
    gbPrinter = new QGroupBox(QStringLiteral(" PRINTER PROPERTIES "), this);
    gbPrinter->setGeometry(5, 2, 640, 75);
    AddLabel(gbPrinter, "COM PORT", 10, 22, 62);
    ePort = new QSpinBox(gbPrinter);
    // Port numbers run from 0 to 255 and start at 1; bConnectClick passes the value on with the
    // port name "COM".
    ePort->setRange(0, 255);
    ePort->setValue(1);
    ePort->setGeometry(74, 19, 50, 22);
    AddLabel(gbPrinter, "SPEED", 136, 22, 42);
    eSpeed = new QSpinBox(gbPrinter);
    eSpeed->setRange(0, 4000000);
    eSpeed->setValue(57600);
    eSpeed->setGeometry(180, 19, 84, 22);
    eHardware = AddCheck(gbPrinter, "Hardware", false, 276, 20, 80);
    bConnect = AddButton(gbPrinter, "CONNECT", 360, 18, 68);
    bDisconnect = AddButton(gbPrinter, "DISCONNECT", 430, 18, 80);
    bUpdate = AddButton(gbPrinter, "UPDATE", 512, 18, 60);
    bAbout = AddButton(gbPrinter, "ABOUT", 574, 18, 58);
    AddLabel(gbPrinter, "Printer Status: ", 10, 50, 100);
    lStatus = AddStateLabel(gbPrinter, kDisconnected, 110, 50, 130);
    AddLabel(gbPrinter, "Printer Model: ", 250, 50, 100);
    lModel = AddStateLabel(gbPrinter, kUnknownModel, 350, 50, 170);
    eCutter = AddCheck(gbPrinter, "CUT PAPER", true, 540, 48, 92);

    connect(bConnect, &QPushButton::clicked, this, &TfMain::bConnectClick);
    connect(bDisconnect, &QPushButton::clicked, this, &TfMain::bDisconnectClick);
    connect(bUpdate, &QPushButton::clicked, this, &TfMain::bUpdateClick);
    connect(bAbout, &QPushButton::clicked, this, &TfMain::bAboutClick);
}

void TfMain::BuildTextGroup() {
    gbText = new QGroupBox(QStringLiteral("PRINT TEXT"), this);
    gbText->setGeometry(5, 79, 640, 154);
    ePrnDefault = AddCheck(gbText, "Default Values", true, 10, 34, 96);
    // Wide enough for the longest item of each box ("Center Text Aligning").
    const int x[] = {108, 240, 372, 504};
    // Each column starts 132 pixels after the previous one, the same as the box width, so the four
    // boxes sit edge to edge.
    const int comboWidth = 132;
    AddLabel(gbText, "   Font Size", x[0], 16, 125);
    // Starts at index 4, so with the defaults ChosenTextLines sends "{=F4}".
    eFontSize = AddCombo(gbText,
                         {"FONT     9X16", "FONT   18X16", "FONT     9X32", "FONT   18X32", "FONT   12X24",
                          "FONT   24X24", "FONT   12X48", "FONT   24X48"},
                         4, x[0], 33, comboWidth);
    AddLabel(gbText, "   Text Align", x[1], 16, 125);
    eAlign = AddCombo(gbText, {"Left Text Aligning", "Center Text Aligning", "Right Text Aligning", "Justified Text"},
                      0, x[1], 33, comboWidth);
    AddLabel(gbText, "   Text Rotation", x[2], 16, 125);
    eRotation = AddCombo(gbText, {"Not Rotated", "Rotated 90 degrees", "Rotated 180 degrees"}, 0, x[2], 33, comboWidth);
    AddLabel(gbText, "   Print Intensity", x[3], 16, 125);
    // Starts at index 3, "Intensity 100%", which ChosenTextLines sends as "{=I3}".
    eIntensity = AddCombo(
        gbText,
        {"Intensity 70%", "Intensity 80%", "Intensity 90%", "Intensity 100%", "Intensity 120%", "Intensity 150%"}, 3,
        x[3], 33, comboWidth);
    ePrnBold = AddCheck(gbText, "Print BOLD", false, 10, 60, 110);
    ePrnItalic = AddCheck(gbText, "Print ITALIC", false, 136, 60, 110);
    ePrnUnderline = AddCheck(gbText, "Print UNDERLINE", false, 262, 60, 120);
    ePrnInverse = AddCheck(gbText, "Print INVERSE", false, 388, 60, 110);
    ePrnWordWrap = AddCheck(gbText, "Print WORD WRAP", false, 510, 60, 122);
    eTextToPrint = new QPlainTextEdit(gbText);
    eTextToPrint->setGeometry(10, 84, 495, 50);
    // Tab leaves the box like any other field; Ctrl+Tab types a tab.
    eTextToPrint->setTabChangesFocus(true);
    // The filter is needed for Ctrl+Tab: with tabChangesFocus set, a tab reaches the text only
    // through eventFilter.
    eTextToPrint->installEventFilter(this);
    bPrintText = AddButton(gbText, "PRINT TEXT", 512, 84, 120, 50);
    // The number is read once here; the caption does not follow any later change of the
    // component's code page.
    lCodePage = new QLabel(QStringLiteral("Text and barcodes are sent in code page %1: set the printer's "
                                          "Print:CodePage to the same page.")
                               .arg(printer_->CodePage().Number()),
                           gbText);
    lCodePage->setGeometry(12, 136, 620, 15);
    connect(bPrintText, &QPushButton::clicked, this, &TfMain::bPrintTextClick);
}

void TfMain::BuildBarcodeGroup() {
    gbBarcode = new QGroupBox(QStringLiteral("PRINT BARCODE"), this);
    gbBarcode->setGeometry(5, 235, 640, 60);
    AddLabel(gbBarcode, "   Barcode Align", 6, 15, 110);
    eBarAlign = AddCombo(gbBarcode, {"Left Aligning", "Center Aligning", "Right Aligning"}, 0, 6, 32, 104);
    AddLabel(gbBarcode, "   Barcode Scale", 114, 15, 96);
    // Starts at index 1; bPrintBarcodeClick adds 2, so the index sent matches the shown number, 1
    // + 2 = 3.
    eBarScale = AddCombo(gbBarcode, {"BAR SCALE 2", "BAR SCALE 3", "BAR SCALE 4"}, 1, 114, 32, 94);
    AddLabel(gbBarcode, "   Barcode HRI", 212, 15, 154);
    // The box starts at "HRI above barcode", the position its caption has
    // always promised; a text that is no item would send -1 to the printer.
    eBarHri = AddCombo(
        gbBarcode, {"HRI is not being drawn", "HRI above barcode", "HRI below the barcode", "HRI both side of barcode"},
        1, 212, 32, 154);
    AddLabel(gbBarcode, "   Bar Type", 368, 15, 76);
    // Starts at index 2, EAN-13, which fits the 13-digit default text below.
    eBarType = AddCombo(
        gbBarcode, {"UPC-A", "UPC-E", "EAN-13", "EAN-8", "Code 39", "ITF", "Codabar", "Code 93", "Code 128", "PDF-417"},
        2, 368, 32, 76);
    AddLabel(gbBarcode, "   Barcode Text", 448, 15, 92);
    eBarcode = new QLineEdit(QStringLiteral("5000112607116"), gbBarcode);
    eBarcode->setGeometry(448, 32, 92, 22);
    bPrintBarcode = AddButton(gbBarcode, "PRINT BARCODE", 544, 18, 91, 36);
    connect(bPrintBarcode, &QPushButton::clicked, this, &TfMain::bPrintBarcodeClick);
}

void TfMain::BuildImageGroup() {
    gbImage = new QGroupBox(QStringLiteral("PRINT IMAGE"), this);
    gbImage->setGeometry(5, 297, 640, 45);
    AddLabel(gbImage, "   Image File Name", 4, 20, 116);
    eImage = new QLineEdit(gbImage);
    eImage->setGeometry(122, 17, 296, 22);
    bSelectImage = AddButton(gbImage, "SELECT IMAGE", 424, 16, 102);
    bPrintImage = AddButton(gbImage, "PRINT IMAGE", 530, 16, 102);
    connect(bSelectImage, &QPushButton::clicked, this, &TfMain::bSelectImageClick);
    connect(bPrintImage, &QPushButton::clicked, this, &TfMain::bPrintImageClick);
}

void TfMain::BuildLogoGroup() {
    gbLogo = new QGroupBox(QStringLiteral("SET/PRINT LOGO IMAGE"), this);
    gbLogo->setGeometry(5, 344, 640, 45);
    AddLabel(gbLogo, "   LOGO File Name", 4, 20, 116);
    eLogo = new QLineEdit(gbLogo);
    eLogo->setGeometry(122, 17, 194, 22);
    bClearLogo = AddButton(gbLogo, "CLEAR LOGO", 322, 16, 100);
    bSelectLogo = AddButton(gbLogo, "SELECT LOGO", 426, 16, 102);
    bPrintLogo = AddButton(gbLogo, "PRINT LOGO", 532, 16, 100);
    connect(bClearLogo, &QPushButton::clicked, this, &TfMain::bClearLogoClick);
    connect(bSelectLogo, &QPushButton::clicked, this, &TfMain::bSelectLogoClick);
    connect(bPrintLogo, &QPushButton::clicked, this, &TfMain::bPrintLogoClick);
}

// The match is exact and case-sensitive, so a typed "bar scale 3" gives -1 even though "BAR SCALE
// 3" is an item.
int TfMain::SelectionIndex(const QComboBox* box) {
    return box->findText(box->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// Compares the label's text, not a separate flag; Connection Error matches neither Connected nor
// Disconnected.
bool TfMain::StatusIs(const char* status) const { return lStatus->text() == QLatin1String(status); }

// Both labels take one colour: blue when good, red otherwise.
void TfMain::ShowState(const QString& status, const QString& model, bool good) {
    Paint(lStatus, status, good ? Qt::blue : Qt::red);
    Paint(lModel, model, good ? Qt::blue : Qt::red);
}

bool TfMain::ConnectWhileShowingTheWait() {
    // Set first so that bConnectClick, bDisconnectClick and closeEvent refuse to act while the
    // nested loop below runs.
    connecting_ = true;
    Paint(lStatus, QLatin1String(kConnecting), Qt::blue);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Disabling every group keeps the controls from being used while the port is being opened.
    for (QGroupBox* group : {gbPrinter, gbText, gbBarcode, gbImage, gbLogo}) group->setEnabled(false);
    // The open runs on a thread of its own while this one keeps the window
    // drawn; nothing else calls the library until it is back.
    bool connected = false;
    TtarvPPMorvane* printer = printer_.get();
    // The lambda holds a raw pointer and a reference to a local; both stay valid because this
    // function does not return until the thread has ended.
    std::unique_ptr<QThread> opener(QThread::create([printer, &connected] { connected = printer->Connect(); }));
    QEventLoop waiting;
    // Connected before start, so a thread that finishes at once still quits the loop; the quit is
    // queued to this thread and runs once exec processes events.
    connect(opener.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    opener->start();
    // Excluding user input keeps clicks and keys away while still letting the window repaint.
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    // A QThread must not be destroyed while running, and the thread can still be winding down
    // after finished is emitted.
    opener->wait();
    for (QGroupBox* group : {gbPrinter, gbText, gbBarcode, gbImage, gbLogo}) group->setEnabled(true);
    // Pairs with the setOverrideCursor call above; a missing restore would leave the wait cursor
    // showing.
    QGuiApplication::restoreOverrideCursor();
    connecting_ = false;
    return connected;
}

void TfMain::bConnectClick() {
    // After a Connection Error this returns at once: DISCONNECT must be pressed first, and it
    // brings the label back to Disconnected when Disconnect succeeds.
    if (!StatusIs(kDisconnected) || !printer_ || connecting_) return;
    printer_->SetPortName("COM");
    printer_->SetPortNumber(ePort->value());
    printer_->SetPortSpeed(eSpeed->value());
    printer_->SetPortHWD(eHardware->isChecked());
    if (ConnectWhileShowingTheWait())
        ShowState(QLatin1String(kConnected), QStringLiteral("MORVANE ") + printer_->GetPrinterModel(), true);
    else
        ShowState(QLatin1String(kConnectionError), QLatin1String(kUnknownModel), false);
}

void TfMain::bDisconnectClick() {
    if (StatusIs(kDisconnected) || !printer_ || connecting_) return;
    // The model label goes back to the unknown text whether or not Disconnect succeeds; a failure
    // leaves the status at Connection Error.
    const bool done = printer_->Disconnect();
    ShowState(QLatin1String(done ? kDisconnected : kConnectionError), QLatin1String(kUnknownModel), false);
}

// With the defaults this gives "{=F4}", "{=L}", "{=R0}", "{=I3}" and then the text; the alignment
// code is the first letter of the text, so a typed alignment sends its own first letter, unlike
// the other boxes, which send -1.
QStringList TfMain::ChosenTextLines() const {
    QStringList lines;
    lines << QStringLiteral("{=F%1}").arg(SelectionIndex(eFontSize));
    // Without an alignment text there is no choice to send: the block keeps
    // the default alignment it starts with.
    const QString align = eAlign->currentText();
    if (!align.isEmpty()) lines << QStringLiteral("{=") + align.at(0) + QStringLiteral("}");
    lines << QStringLiteral("{=R%1}").arg(SelectionIndex(eRotation));
    lines << QStringLiteral("{=I%1}").arg(SelectionIndex(eIntensity));
    if (ePrnBold->isChecked()) lines << QStringLiteral("{+B}");
    if (ePrnItalic->isChecked()) lines << QStringLiteral("{+I}");
    if (ePrnUnderline->isChecked()) lines << QStringLiteral("{+U}");
    if (ePrnInverse->isChecked()) lines << QStringLiteral("{+V}");
    if (ePrnWordWrap->isChecked()) lines << QStringLiteral("{+W}");
    QString text = eTextToPrint->toPlainText();
    // Each line feed becomes CR LF, so "a\nb" is sent as "a\r\nb"; the Default Values path sends
    // the text without this change.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    lines << text;
    return lines;
}

void TfMain::bPrintTextClick() {
    if (!StatusIs(kConnected) || !printer_) return;
    // With Default Values checked, none of the font, alignment, rotation, intensity or style
    // settings are sent.
    if (ePrnDefault->isChecked())
        printer_->PrintText(TextBoxText{eTextToPrint->toPlainText()});
    else
        printer_->PrintText(ChosenTextLines());
    // The cut follows either kind of text printing when CUT PAPER is checked.
    if (eCutter->isChecked()) printer_->PrinterCut();
}

void TfMain::bPrintBarcodeClick() {
    if (!StatusIs(kConnected) || !printer_) return;
    // With the defaults this sends alignment 0, scale 1 + 2 = 3, HRI position 1 and height 126; a
    // typed scale text gives -1 + 2 = 1.
    printer_->SetPrinterBarcode(SelectionIndex(eBarAlign), SelectionIndex(eBarScale) + 2, SelectionIndex(eBarHri),
                                kBarcodeHeight);
    // The length the printer needs is that of the bytes it receives.
    const QString barcodeText = eBarcode->text();
    printer_->PrintBarcode(SelectionIndex(eBarType), barcodeText,
                           static_cast<std::int32_t>(printer_->PrinterText(barcodeText).size()));
    if (eCutter->isChecked()) printer_->PrinterCut();
}

// A cancelled dialog returns an empty path, which clears the field.
void TfMain::bSelectImageClick() { eImage->setText(SelectOpenFile(this, QStringLiteral("Select image for printing"))); }

void TfMain::bPrintImageClick() {
    if (!StatusIs(kConnected) || !printer_ || eImage->text().isEmpty()) return;
    // An empty field is refused above, so the component is never given an empty image name.
    printer_->PrintImage(eImage->text(), 1);
}

void TfMain::bClearLogoClick() {
    if (!StatusIs(kConnected) || !printer_) return;
    // Clearing sends an empty file name through the same call that SELECT/PRINT LOGO uses with a
    // path.
    printer_->SetPrinterLogo(QString());
}

// As with the image, cancelling the dialog clears the logo field.
void TfMain::bSelectLogoClick() { eLogo->setText(SelectOpenFile(this, QStringLiteral("Select LOGO for printing"))); }

void TfMain::bPrintLogoClick() {
    if (!StatusIs(kConnected) || !printer_ || eLogo->text().isEmpty()) return;
    // PRINT LOGO uses the same call as CLEAR LOGO but passes the chosen path; an empty field is
    // refused above.
    printer_->SetPrinterLogo(eLogo->text());
}

void TfMain::bUpdateClick() {
    // A modal dialog; its ID and type have to be set before exec shows it.
    TfUpdate window(this);
    window.AppID = QLatin1String(kApplicationId);
    window.AppType = QLatin1String(kApplicationType);
    window.exec();
}

void TfMain::AnnounceUpdate(const QString& version) {
    // A zero-delay timer runs once the event loop is running, so the message appears after main
    // has shown the window and entered exec, not before.
    QTimer::singleShot(0, this, [this, version] {
        MessageDlg(this, QStringLiteral("Program je nadograđen na verziju %1").arg(version), QMessageBox::Information,
                   QMessageBox::Ok);
    });
}

void TfMain::bAboutClick() {
    TfAbout window(this);
    window.International = true;
    window.AppType = QLatin1String(kApplicationType);
    window.AppID = QLatin1String(kApplicationId);
    window.exec();
}

// Only Ctrl+Tab with no other modifier is taken; returning true keeps the key from reaching the
// text box, and everything else goes on to QWidget.
bool TfMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == eTextToPrint && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            eTextToPrint->insertPlainText(QStringLiteral("\t"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QPoint TfMain::CentredPosition(const QSize& frame, const QRect& available) {
    // QRect::center rounds toward the top left, and the 1 restores exact centring: a 660×420 frame
    // on a 1920×1040 area gives (959, 519) − (330, 210) + (1, 1) = (630, 310).
    QPoint position = available.center() - QPoint(frame.width() / 2, frame.height() / 2) + QPoint(1, 1);
    // A window larger than the screen keeps its title bar and left edge on it.
    position.setX(std::max(available.left(), std::min(position.x(), available.right() + 1 - frame.width())));
    position.setY(std::max(available.top(), std::min(position.y(), available.bottom() + 1 - frame.height())));
    return position;
}

void TfMain::closeEvent(QCloseEvent* event) {
    // The library is busy opening the port; closing waits for it.
    if (connecting_) {
        // Ignoring the event keeps the window open; the close has to be asked for again once
        // connecting ends.
        event->ignore();
        return;
    }
    // This returns early when already Disconnected; from Connected or Connection Error it calls
    // Disconnect before the component goes.
    bDisconnectClick();
    try {
        // The component is destroyed at close rather than with the window, so Printer() returns
        // null from then on.
        printer_.reset();
    } catch (...) {
        // Closing goes on whatever the component raised.
    }
    event->accept();
}

}  // namespace tarv
