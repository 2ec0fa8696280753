/*
 * Builds the update dialog and drives the update component from it. Showing the dialog sets the
 * component's log file, control-file address, application and type, then runs a check and puts its
 * outcome in the status line. The UPDATE button asks for confirmation and then runs DoUpdate. The
 * component's signals feed the status label, the progress bar and the what's-new box. The server
 * address comes from an in-process override when one is set, otherwise from the application's
 * settings.
 */
#include "update_window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSettings>
#include <QToolButton>

#include "maker_contacts.h"
#include "message_dialog.h"
#include "update_component.h"

namespace tarv {
namespace {

// A function-local static, so the override is shared by every dialog and can be set before any
// dialog exists; empty means no override.
QString& ServerOverride() {
    static QString address;
    return address;
}

// The pictures above the two buttons: an arrow down into a tray, and a
// door. Drawn for screens of up to twice the usual density, so that scaling
// never blurs them.
QIcon ButtonPicture(bool update) {
    // 64 pixels at ratio 2 make a 32 by 32 logical image, the icon size AddButton sets, so the
    // coordinates below run from 0 to 32.
    QPixmap pixmap(64, 64);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(update ? QColor(0, 110, 0) : QColor(160, 20, 20), 3, Qt::SolidLine, Qt::RoundCap));
    if (update) {
        painter.drawLine(16, 3, 16, 20);
        painter.drawLine(9, 13, 16, 20);
        painter.drawLine(23, 13, 16, 20);
        painter.drawLine(5, 24, 5, 29);
        painter.drawLine(5, 29, 27, 29);
        painter.drawLine(27, 29, 27, 24);
    } else {
        painter.drawRect(7, 3, 16, 26);
        painter.drawLine(23, 16, 30, 16);
        painter.drawLine(27, 12, 30, 16);
        painter.drawLine(27, 20, 30, 16);
    }
    return QIcon(pixmap);
}

QToolButton* AddButton(QWidget* parent, const char* caption, bool update, int x) {
    auto* button = new QToolButton(parent);
    button->setText(QString::fromUtf8(caption));
    button->setIcon(ButtonPicture(update));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    // Every button sits in the row at y 155 with a 60 by 60 size; the callers place UPDATE at x 5
    // and EXIT at x 435.
    button->setGeometry(x, 155, 60, 60);
    return button;
}

}  // namespace

QString TfUpdate::ServerAddress() {
    if (!ServerOverride().isEmpty()) return ServerOverride();
    // Read at each call, so a changed setting is picked up the next time the dialog is shown.
    return QSettings().value(QStringLiteral("Update/ServerUrl")).toString();
}

void TfUpdate::SetServerAddress(const QString& address) { ServerOverride() = address; }

TfUpdate::TfUpdate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), tarvUpdate(new TtarvUpdate(this)) {
    setWindowTitle(QStringLiteral("Update Center [") + QString::fromUtf8(maker::kWeb) + QStringLiteral("]"));
    QFont font(QStringLiteral("Tahoma"), 8);
    font.setBold(true);
    setFont(font);
    setFixedSize(500, 220);

    mInfo = new QPlainTextEdit(this);
    mInfo->setReadOnly(true);
    mInfo->setGeometry(0, 0, 500, 150);
    bUpdate = AddButton(this, "&UPDATE", true, 5);
    bIzlaz = AddButton(this, "&EXIT", false, 435);
    lNStatus = new QLabel(QStringLiteral("   STATUS"), this);
    lNStatus->setGeometry(70, 160, 80, 18);
    lStatus = new QLabel(QStringLiteral(". . ."), this);
    // Two lines for the longer reasons; what does not fit is elided and
    // the whole text is the tooltip.
    lStatus->setGeometry(150, 156, 280, 30);
    lStatus->setWordWrap(true);
    lStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = lStatus->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    lStatus->setPalette(palette);
    pbUpdate = new QProgressBar(this);
    pbUpdate->setGeometry(70, 188, 360, 18);
    pbUpdate->setTextVisible(false);

    // These repeat the component's own default values.
    tarvUpdate->Agent = QStringLiteral("TWebUpdate");
    tarvUpdate->DateFormat = QStringLiteral("dd.MM.yyyy");
    tarvUpdate->TimeFormat = QStringLiteral("hh:mm");
    tarvUpdate->ExtractArchives = true;
    tarvUpdate->Logging = true;
    tarvUpdate->TempDirectory = QStringLiteral(".");

    connect(bUpdate, &QToolButton::clicked, this, &TfUpdate::bUpdateClick);
    connect(bIzlaz, &QToolButton::clicked, this, &TfUpdate::bIzlazClick);
    connect(tarvUpdate, &TtarvUpdate::Status, this, &TfUpdate::ShowStatus);
    connect(tarvUpdate, &TtarvUpdate::FileProgress, this, [this](const QString&, qint64 size, qint64 position) {
        // QProgressBar works in int, so sizes and positions above INT_MAX are clamped; once both
        // pass it, the bar shows full.
        pbUpdate->setMaximum(static_cast<int>(std::min<qint64>(size, INT_MAX)));
        pbUpdate->setValue(static_cast<int>(std::min<qint64>(position, INT_MAX)));
    });
    // Each what's-new text the component emits replaces whatever the box showed.
    connect(tarvUpdate, &TtarvUpdate::DownloadedWhatsNew, mInfo, &QPlainTextEdit::setPlainText);
    connect(tarvUpdate, &TtarvUpdate::Success, this, [this] { pbUpdate->setValue(0); });
}

void TfUpdate::ShowStatus(const QString& text) {
    lStatus->setToolTip(text);
    const QFontMetrics metrics(lStatus->font());
    const QRect room(0, 0, lStatus->width(), lStatus->height());
    // When the wrapped text fits the label's height, it is shown whole.
    if (metrics.boundingRect(room, Qt::TextWordWrap, text).height() <= room.height()) {
        lStatus->setText(text);
        return;
    }
    // Elided to what the lines hold, where the words break.
    QString shown;
    // Starts at twice the label width, about two lines' worth, and shrinks by one average
    // character until the elided text wraps into the label. If no width fits, the last and
    // shortest try is shown.
    for (int width = 2 * room.width(); width > 0; width -= metrics.averageCharWidth()) {
        shown = metrics.elidedText(text, Qt::ElideRight, width);
        if (metrics.boundingRect(room, Qt::TextWordWrap, shown).height() <= room.height()) break;
    }
    lStatus->setText(shown);
}

void TfUpdate::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs the check each time the dialog is shown, after Qt has done its own show handling.
    FormShow();
}

void TfUpdate::FormShow() {
    mInfo->clear();
    const QString program =
        tarvUpdate->ProgramFile.isEmpty() ? QCoreApplication::applicationFilePath() : tarvUpdate->ProgramFile;
    // For a program in /opt/x with AppID "QRDM", the log is /opt/x/tarvUpdate_QRDM.log.
    tarvUpdate->LogFileName =
        QFileInfo(program).absolutePath() + QStringLiteral("/tarvUpdate_") + AppID + QStringLiteral(".log");
    // Without a server there is no address to ask: the component then says so.
    const QString server = ServerAddress();
    // With AppType "x32" and AppID "QRDM" this is <server>/updates/velo/x32/tarvQRDM.INF. Without
    // a server the URL is left empty.
    tarvUpdate->URL = server.isEmpty() ? QString()
                                       : server + QStringLiteral("/updates/velo/") + AppType + QStringLiteral("/tarv") +
                                             AppID + QStringLiteral(".INF");
    tarvUpdate->Application = AppID;
    tarvUpdate->Type = AppType;
    if (tarvUpdate->NewVersionAvailable())
        ShowStatus(QStringLiteral("Na serveru postoji nova verzija programa..."));
    else if (!tarvUpdate->LastFailure().isEmpty())
        ShowStatus(tarvUpdate->LastFailure());  // why there is no answer, rather than "no new version"
    else
        ShowStatus(QStringLiteral("Na serveru ne postoji nova verzija programa..."));
    pbUpdate->setValue(0);
}

void TfUpdate::bUpdateClick() {
    const auto answer =
        MessageDlg(parentWidget() != nullptr ? parentWidget() : this,
                   QStringLiteral("Da li želite da nadogradim program na najnoviju verziju?"), QMessageBox::Warning,
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Help, QStringLiteral("Upozoravajuća poruka"));
    if (answer != QMessageBox::Yes) return;
    // DoUpdate's result is not used here. Its messages reach the label through the Status signal,
    // and the bar is reset either way.
    tarvUpdate->DoUpdate();
    pbUpdate->setValue(0);
}

void TfUpdate::bIzlazClick() { close(); }

}  // namespace tarv
