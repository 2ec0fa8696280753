/* Opens a Morvane printer, shows its model and sensor byte, closes.
 *
 *   morvane-open-example [port] [speed]
 *
 * Port n is the device in MORVANE_COM<n> (or /dev/ttyS<n-1>). */
#include <stdio.h>
#include <stdlib.h>

#include "tarvPPMorvane.h"

int main(int argc, char** argv) {
    const int port = argc > 1 ? atoi(argv[1]) : 1;
    const int speed = argc > 2 ? atoi(argv[2]) : 115200;

    const int32_t opened = quil_OpenPrinter(port, speed, 0);
    if (opened != MORVANE_OK) {
        fprintf(stderr, "Could not open the printer on port %d: result %d\n", port, (int)opened);
        return 1;
    }
    PrinterInfo info;
    char model[32] = "";
    if (quil_GetPrinterInfo(&info) == MORVANE_OK && quil_GetModelName(info.model, model, (int32_t)sizeof model) >= 0)
        printf("Printer %s connected on port %d at %d bit/s: model %s, firmware %d, paper %d dots\n", info.name, port,
               speed, model, (int)info.firmwareVersion, (int)info.paperWidth);

    const int32_t sensors = quil_GetPrinterSensors();
    if (sensors == MORVANE_ERR_TIMEOUT)
        printf("Sensor byte: no answer\n");
    else
        printf("Sensor byte: 0x%02X\n", (unsigned)(sensors & 0xFF));

    quil_ClosePrinter();
    return 0;
}
