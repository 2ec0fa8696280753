#pragma once

#include <QMessageBox>
#include <QString>

namespace tarv {

// The program's message routine: a standard message box of the given kind
// and buttons, with Serbian button captions and, without a title, a title
// by kind; centred on its parent and shown modally. The button chosen.
QMessageBox::StandardButton MessageDlg(QWidget* parent, const QString& text, QMessageBox::Icon kind,
                                       QMessageBox::StandardButtons buttons, const QString& title = QString());

}  // namespace tarv
