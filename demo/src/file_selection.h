#pragma once

#include <QString>

class QWidget;

namespace tarv {

// Asks for a file to open with the standard dialog. The extension key
// chooses the filters; "*.jpg" offers JPEG files and all files. The chosen
// full path, or empty when the user cancels.
QString SelectOpenFile(QWidget* parent, const QString& title, const QString& extensionKey = QStringLiteral("*.jpg"));

}  // namespace tarv
