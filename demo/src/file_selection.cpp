/*
 * Shows a modal dialog that accepts only an existing file and returns the first chosen path, or
 * empty on cancel. Only the "*.jpg" key gets name filters; other keys leave the dialog's default
 * filter.
 */
#include "file_selection.h"

#include <QFileDialog>

namespace tarv {

QString SelectOpenFile(QWidget* parent, const QString& title, const QString& extensionKey) {
    QString result;
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (extensionKey == QLatin1String("*.jpg"))
        dialog.setNameFilters({QStringLiteral("JPEG Datoteka (*.jpg)"), QStringLiteral("Sve Datoteke (*.*)")});
    QString suffix = extensionKey;
    // The key without its leading "*." becomes the default suffix: "*.jpg" gives "jpg", while a
    // key lacking that prefix is used whole.
    if (suffix.startsWith(QLatin1String("*."))) suffix.remove(0, 2);
    dialog.setDefaultSuffix(suffix);
    if (!title.isEmpty()) dialog.setWindowTitle(title);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        result = dialog.selectedFiles().first();
    return result;
}

}  // namespace tarv
