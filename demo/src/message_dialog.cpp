/*
 * Shows a modal QMessageBox whose standard buttons take the captions listed in kCaptions and whose
 * title follows the icon kind unless a title is given. Returns the standard button that was
 * clicked.
 */
#include "message_dialog.h"

#include <QAbstractButton>
#include <QApplication>

#include "application_texts.h"

namespace tarv {
namespace {

struct Caption {
    QMessageBox::StandardButton button;
    const char* text;
};

// Each entry relabels its button only when the box has it; the & marks the mnemonic letter, as
// usual in Qt captions.
const Caption kCaptions[] = {
    {QMessageBox::Yes, "&Da"},
    {QMessageBox::No, "&Ne"},
    {QMessageBox::Ok, "&Ok"},
    {QMessageBox::Cancel, "Od&ustani"},
    {QMessageBox::Abort, "&Prekini"},
    {QMessageBox::Retry, "Pono&vi"},
    {QMessageBox::Ignore, "&Ignoriši"},
    {QMessageBox::YesToAll, "D&a za sve"},
    {QMessageBox::NoToAll, "N&e za sve"},
    {QMessageBox::Help, "Po&moć"},
    {QMessageBox::Close, "&Zatvori"},
    {QMessageBox::SaveAll, "&Sve"},
};

// Used only when the caller's title is empty; any other icon kind, NoIcon included, gets the
// application title.
QString TitleFor(QMessageBox::Icon kind) {
    switch (kind) {
        case QMessageBox::Warning:
            return QStringLiteral("Upozoravajuća poruka");
        case QMessageBox::Critical:
            return QStringLiteral("Sistemska greška");
        case QMessageBox::Information:
            return QStringLiteral("Informativna poruka");
        case QMessageBox::Question:
            return QStringLiteral("Potvrda upita");
        default:
            return QString::fromUtf8(kApplicationTitle);
    }
}

}  // namespace

QMessageBox::StandardButton MessageDlg(QWidget* parent, const QString& text, QMessageBox::Icon kind,
                                       QMessageBox::StandardButtons buttons, const QString& title) {
    QMessageBox box(kind, title.isEmpty() ? TitleFor(kind) : title, text, buttons, parent);
    for (const Caption& caption : kCaptions)
        if (QAbstractButton* button = box.button(caption.button)) button->setText(QString::fromUtf8(caption.text));
    box.exec();
    // The clicked button is mapped back to its standard button so callers can compare it with the
    // ones they passed in.
    return box.standardButton(box.clickedButton());
}

}  // namespace tarv
