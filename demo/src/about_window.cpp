/*
 * Builds a fixed-size About dialog that lists application, version, author, update, web, forum,
 * mail and phone rows, with Serbian captions by default. The caller sets International, AppID,
 * AppType and ProgramFile after construction, and each time the dialog is shown FormShow applies
 * them: English captions, the logo and known title for the matching AppID, and the version line.
 * Clicks on the web, forum and mail labels reach eventFilter, which hands the clicked label to
 * FormClick to open the matching address.
 */
#include "about_window.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

#include "maker_contacts.h"
#include "version_info.h"

namespace tarv {
namespace {

// FormShow compares AppID with this exact, case-sensitive text; only a match shows the logo and
// replaces the placeholder application name with kKnownAppTitle.
const char* const kKnownAppId = "QRDM";
const char* const kKnownAppTitle = "tarv® - VELO™ Plugin MORVANE POS Printer Demo";

// Every row label is 18 px high, which fits inside the 24 px step between rows that the
// constructor uses.
QLabel* AddText(QWidget* parent, const char* text, int x, int y, int width) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(x, y, width, 18);
    return label;
}

QLabel* AddLink(QWidget* parent, const char* text, int x, int y, int width) {
    QLabel* label = AddText(parent, text, x, y, width);
    QFont font = label->font();
    font.setBold(true);
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    // Labels draw their text in the WindowText role, so this navy colour together with bold,
    // underline and the hand cursor marks the label as a link.
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// The product's logo: a receipt coming out of a printer, drawn at twice the
// size it shows at so that a scaled screen shows it sharp.
QPixmap ProductLogo() {
    // At a ratio of 2, 100 device pixels are 50 logical pixels, the size of iLogo, so all the
    // painter coordinates below run from 0 to 50.
    QPixmap pixmap(100, 100);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 128));
    painter.drawRoundedRect(QRectF(2, 18, 46, 22), 5, 5);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 128), 1.5));
    painter.drawRect(QRectF(12, 4, 26, 18));
    painter.drawRect(QRectF(12, 32, 26, 16));
    // Draws the receipt's text lines at y 37, 41 and 45.
    for (int y = 37; y <= 45; y += 4) painter.drawLine(QPointF(16, y), QPointF(34, y));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 30, 30));
    painter.drawEllipse(QPointF(41, 25), 2.5, 2.5);
    return pixmap;
}

}  // namespace

// CustomizeWindowHint with only WindowTitleHint asks for a title bar without the default title-bar
// buttons.
TfAbout::TfAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("About . . ."));
    QFont font(QStringLiteral("Tahoma"), 8);
    font.setBold(true);
    setFont(font);
    setFixedSize(500, 250);

    iLogo = new QLabel(this);
    iLogo->setGeometry(10, 10, 50, 50);
    iLogo->setPixmap(ProductLogo());
    // The logo stays hidden unless FormShow finds the known AppID.
    iLogo->hide();

    const int captionX = 75, valueX = 165, valueWidth = 330;
    int y = 14;
    // The lambda captures y by reference, so each call moves the next row 24 px down: the eight
    // rows start at 14, 38 and so on up to 182, which ends above the Ok button at 212.
    const auto row = [&](QLabel*& caption, const char* captionText, QLabel*& value, const char* valueText, bool link) {
        caption = AddText(this, captionText, captionX, y, 88);
        value =
            link ? AddLink(this, valueText, valueX, y, valueWidth) : AddText(this, valueText, valueX, y, valueWidth);
        y += 24;
    };
    // The window's own captions are Serbian.
    row(lCApplication, "Aplikacija:", lApplication, "Aplikacija...", false);
    row(lCVersion, "Verzija:", lVersion, "", false);
    row(lCAuthor, "Autor:", lAuthor, maker::kNameSerbian, false);
    row(lCUpdate, "Nadogradnja:", lUpdate, "Nadogradnja programa je dozvoljena", false);
    row(lCWeb, "Web:", lWeb, maker::kWeb, true);
    row(lCForum, "Forum:", lForum, maker::kForum, true);
    row(lCMail, "E-Mail:", lMail, maker::kMail, true);
    row(lCPhone, "Telefon:", lPhone, maker::kPhone, false);
    // QLabel emits no click signal, so left-button releases on these three labels are caught in
    // eventFilter instead.
    for (QLabel* link : {lWeb, lForum, lMail}) link->installEventFilter(this);

    bOk = new QPushButton(QStringLiteral("Ok"), this);
    bOk->setGeometry(210, 212, 80, 28);
    bOk->setDefault(true);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
}

// Percent-encoding turns spaces, "&", "?", "#" and the UTF-8 bytes of letters such as "ć" into %XX
// escapes, so the result is pure ASCII and fromLatin1 keeps it unchanged; a title "A&B" becomes
// "A%26B" in the subject.
QString TfAbout::MailAddress(const QString& applicationTitle) {
    const QString subject = QStringLiteral("tarv® - VELO™ Framework + [") + applicationTitle + QStringLiteral("]");
    const QString body = QStringLiteral("Zahtev za pomoć/informaciju sa tarv® - VELO™ Framework-a");
    return QStringLiteral("mailto:") + QString::fromUtf8(maker::kMail) + QStringLiteral("?subject=") +
           QString::fromLatin1(QUrl::toPercentEncoding(subject)) + QStringLiteral("&body=") +
           QString::fromLatin1(QUrl::toPercentEncoding(body));
}

// The build kind follows the version after three spaces in brackets; appType "x32" gives
// "<version>   [ x32 ]".
QString TfAbout::VersionText(const QString& programFile, const QString& appType) {
    const TVersionInfo info(programFile);
    return TVersionInfo::VersionToString(info.FileVersion()) + QStringLiteral("   [ ") + appType + QStringLiteral(" ]");
}

// FormShow runs before the base handler, so fields set after construction are in the labels when
// the window appears, and again on every later show.
void TfAbout::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TfAbout::FormShow() {
    if (International) {
        lCApplication->setText(QStringLiteral("Application:"));
        lCVersion->setText(QStringLiteral("Version:"));
        lCAuthor->setText(QStringLiteral("Author:"));
        lCUpdate->setText(QStringLiteral("Update:"));
        lCWeb->setText(QStringLiteral("Web:"));
        lCForum->setText(QStringLiteral("Forum:"));
        lCMail->setText(QStringLiteral("E-Mail:"));
        lCPhone->setText(QStringLiteral("Phone:"));
        lUpdate->setText(QStringLiteral("Application update is allowed"));
        lAuthor->setText(QString::fromUtf8(maker::kNameEnglish));
    }
    const bool known = AppID == QLatin1String(kKnownAppId);
    if (known) {
        iLogo->move(10, 10);
        iLogo->show();
    }
    // An empty ProgramFile falls back to the running executable, so by default the dialog shows
    // this program's own version.
    lVersion->setText(
        VersionText(ProgramFile.isEmpty() ? QCoreApplication::applicationFilePath() : ProgramFile, AppType));
    if (known) lApplication->setText(QString::fromUtf8(kKnownAppTitle));
}

// Only a left-button release is consumed; returning true stops the label from handling it further,
// and every other event goes to the base filter.
bool TfAbout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        FormClick(watched);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Passes the window itself, which FormClick matches to no link, so a click on the window opens
// nothing.
void TfAbout::mouseReleaseEvent(QMouseEvent* event) {
    FormClick(this);
    QDialog::mouseReleaseEvent(event);
}

// The mail address is built already encoded, and StrictMode keeps QUrl from reinterpreting its
// escapes; the subject uses the application label's current text, which is either the placeholder
// or the known title.
void TfAbout::FormClick(QObject* clicked) {
    // A failure of the desktop to open an address is not reported.
    if (clicked == lWeb)
        QDesktopServices::openUrl(QUrl(QString::fromUtf8(maker::kWeb)));
    else if (clicked == lForum)
        QDesktopServices::openUrl(QUrl(QString::fromUtf8(maker::kForum)));
    else if (clicked == lMail)
        QDesktopServices::openUrl(QUrl(MailAddress(lApplication->text()), QUrl::StrictMode));
}

}  // namespace tarv
