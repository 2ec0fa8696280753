/* The public header compiles as strict C11 with all warnings, and its
 * record layout is what C sees as well. */
#include <stddef.h>

#include "tarvPPMorvane.h"

int main(void) {
    PrinterInfo info = {0};
    int32_t(MORVANE_CALL * open_printer)(int32_t, int32_t, int32_t) = quil_OpenPrinter;
    if (open_printer == 0) return 1;
    if (sizeof info != 92 || offsetof(PrinterInfo, moreConfigFlags) != 86) return 1;
    if (MORVANE_ERR_FRAME_ERROR != -21 || MORVANE_MODEL_HX44 != 12) return 1;
    return info.model;
}
