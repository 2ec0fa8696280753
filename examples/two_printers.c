/* Prints on two printers from one program: the order ticket on the
 * kitchen's printer and the customer's receipt on the counter's.
 *
 *   morvane-two-printers KITCHEN COUNTER
 *
 * Each is an address: "tcp://192.168.1.50" (port 9100 unless one is given),
 * a device such as /dev/ttyUSB0, or a numbered port such as COM3.
 *
 * Every call acts on the calling thread's current printer: an open makes
 * the new printer current, quil_SelectPrinter switches between them. Two
 * threads could as well each open one and print at the same time. */
#include <stdio.h>

#include "tarvPPMorvane.h"

enum { kSpeed = 115200 };

static int Open(const char* what, const char* address, int32_t* handle) {
    const int32_t result = quil_OpenPrinterAt(address, kSpeed, 0, handle);
    if (result != MORVANE_OK) {
        fprintf(stderr, "Could not open the %s printer at %s: %s (%d)\n", what, address, quil_GetResultText(result),
                (int)result);
        return 0;
    }
    char model[32] = "";
    quil_GetModelName(quil_GetPrinterModel(), model, (int32_t)sizeof model);
    printf("The %s printer at %s is a %s\n", what, address, model);
    return 1;
}

/* Prints on the printer of the handle; 0 when every step succeeded. */
static int32_t PrintOn(int32_t handle, const char* text) {
    int32_t result = quil_SelectPrinter(handle);
    if (result == MORVANE_OK) result = quil_PrintText(text);
    if (result == MORVANE_OK) result = quil_CutPaper();
    return result;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s KITCHEN-ADDRESS COUNTER-ADDRESS\n", argv[0]);
        return 2;
    }
    int32_t kitchen = 0;
    int32_t counter = 0;
    if (!Open("kitchen", argv[1], &kitchen)) return 1;
    if (!Open("counter", argv[2], &counter)) {
        quil_ClosePrinterHandle(kitchen);
        return 1;
    }

    const int32_t ticket = PrintOn(kitchen,
                                   "{=C}{=F7}ORDER 41\n"
                                   "{=L}{=F5}2 x Flat white\n"
                                   "1 x Croissant, warm\n");
    const int32_t receipt = PrintOn(counter,
                                    "{=C}{+B}MORVANE CAFE{-B}\n"
                                    "{=L}2 x Flat white {=R}6.40\n"
                                    "{=L}1 x Croissant {=R}2.45\n"
                                    "{=L}{+B}TOTAL {=R}8.85{-B}\n");
    if (ticket != MORVANE_OK) fprintf(stderr, "Kitchen ticket: %s (%d)\n", quil_GetResultText(ticket), (int)ticket);
    if (receipt != MORVANE_OK) fprintf(stderr, "Receipt: %s (%d)\n", quil_GetResultText(receipt), (int)receipt);

    quil_ClosePrinterHandle(kitchen);
    quil_ClosePrinterHandle(counter);
    if (ticket != MORVANE_OK || receipt != MORVANE_OK) return 1;
    printf("Printed the kitchen ticket and the receipt\n");
    return 0;
}
