#include "window_fonts.h"

#include <QFile>
#include <QFontDatabase>

namespace tarv {

void LoadWindowFonts() {
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) return;
    // Only the regular face: Wine's bold Tahoma is wider but no heavier, so
    // bold text would look regular. Without it Qt thickens the regular
    // strokes, a bold that shows.
    const QString regular = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (QFile::exists(regular)) QFontDatabase::addApplicationFont(regular);
}

}  // namespace tarv
