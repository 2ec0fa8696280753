// The demo's main window: port settings and connection, then text,
// barcode, picture and logo printing through the printer component.
#pragma once

#include <QWidget>
#include <memory>

#include "printer_component.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace tarv {

class TfMain : public QWidget {
    Q_OBJECT

public:
    explicit TfMain(const PrinterExports& exports, QWidget* parent = nullptr);
    ~TfMain() override;

    // The selection index of a combo box whose text may be typed: the
    // item with exactly that text, or -1 when no item has it.
    static int SelectionIndex(const QComboBox* box);

    // Where a window of this frame size opens: in the middle of the
    // available area, its top left corner never off it.
    static QPoint CentredPosition(const QSize& frame, const QRect& available);

    // Tells, once the window shows, that an update installed this version.
    void AnnounceUpdate(const QString& version);

    // The lines PRINT TEXT sends when "Default Values" is unchecked.
    QStringList ChosenTextLines() const;

    // Controls, by the window's field names.
    QGroupBox* gbPrinter;
    QSpinBox* ePort;
    QSpinBox* eSpeed;
    QCheckBox* eHardware;
    QPushButton* bConnect;
    QPushButton* bDisconnect;
    QPushButton* bUpdate;
    QPushButton* bAbout;
    QLabel* lStatus;
    QLabel* lModel;
    QCheckBox* eCutter;

    QGroupBox* gbText;
    QCheckBox* ePrnDefault;
    QComboBox* eFontSize;
    QComboBox* eAlign;
    QComboBox* eRotation;
    QComboBox* eIntensity;
    QCheckBox* ePrnBold;
    QCheckBox* ePrnItalic;
    QCheckBox* ePrnUnderline;
    QCheckBox* ePrnInverse;
    QCheckBox* ePrnWordWrap;
    QPlainTextEdit* eTextToPrint;
    QPushButton* bPrintText;
    QLabel* lCodePage;  // which code page the printer must be set to

    QGroupBox* gbBarcode;
    QComboBox* eBarAlign;
    QComboBox* eBarScale;
    QComboBox* eBarHri;
    QComboBox* eBarType;
    QLineEdit* eBarcode;
    QPushButton* bPrintBarcode;

    QGroupBox* gbImage;
    QLineEdit* eImage;
    QPushButton* bSelectImage;
    QPushButton* bPrintImage;

    QGroupBox* gbLogo;
    QLineEdit* eLogo;
    QPushButton* bClearLogo;
    QPushButton* bSelectLogo;
    QPushButton* bPrintLogo;

    // The component, for as long as the window is open; null once closed.
    TtarvPPMorvane* Printer() const { return printer_.get(); }

public slots:
    void bConnectClick();
    void bDisconnectClick();
    void bPrintTextClick();
    void bPrintBarcodeClick();
    void bSelectImageClick();
    void bPrintImageClick();
    void bClearLogoClick();
    void bSelectLogoClick();
    void bPrintLogoClick();
    void bUpdateClick();
    void bAboutClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPrinterGroup();
    void BuildTextGroup();
    void BuildBarcodeGroup();
    void BuildImageGroup();
    void BuildLogoGroup();
    bool StatusIs(const char* status) const;
    bool ConnectWhileShowingTheWait();
    void ShowState(const QString& status, const QString& model, bool good);

    std::unique_ptr<TtarvPPMorvane> printer_;
    bool connecting_ = false;
};

}  // namespace tarv
