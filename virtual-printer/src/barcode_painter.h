// Draws the barcodes and two-dimensional symbols the printer was asked for,
// encoded by libzint and laid down module by module at the printer's dots.
#pragma once

#include "morvane/printed_page.h"

namespace morvane::virtualprinter {

// The symbol with its quiet zone (and, for linear barcodes, the readable
// text where GS H put it), at most maxWidth dots wide: a symbol that would
// be wider is drawn with narrower modules. Data the symbology cannot encode
// gives an empty bitmap (0 x 0).
Bitmap PaintBarcode(const BarcodeRecord& record, int maxWidth);

}  // namespace morvane::virtualprinter
