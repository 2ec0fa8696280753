/* Prints a sample receipt through the exports: a shop header, styled text in
 * every alignment, item lines with right-aligned prices, a Code 128 barcode,
 * a QR symbol (on models that have two-dimensional symbols), a picture, the
 * stored logo and a cut. Every step's result is shown.
 *
 *   morvane-sample-receipt [port] [picture]
 *
 * Port n (default 1) is COMn on Windows; on Linux the device in
 * MORVANE_COM<n> (or /dev/ttyS<n-1>). Without a picture file the program
 * draws a small grey-gradient logo of its own into a temporary BMP file and
 * uses that. */
#define _DEFAULT_SOURCE /* mkstemps */

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "tarvPPMorvane.h"

enum { kSpeed = 115200 };

static int failures = 0;

/* Shows one step's result; a negative result other than "not supported"
 * counts as a failure. */
static void Report(const char* step, int32_t result) {
    if (result == MORVANE_ERR_NOT_SUPPORTED) {
        printf("  %-34s not supported by this model (%d), skipped\n", step, (int)result);
        return;
    }
    printf("  %-34s %s (%d)\n", step, result >= 0 ? "ok" : "FAILED", (int)result);
    if (result < 0) ++failures;
}

static void PutLE(unsigned char* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = (unsigned char)(value >> (8 * i));
}

/* Grey level 0 (black) - 255 (white) of the generated logo: a disc shaded
 * from black in the middle to light grey at the rim, next to a bar that
 * fades from black on the left to white on the right. */
static unsigned char LogoGrey(int x, int y, int width, int height) {
    const double radius = height / 2.0 - 2.0;
    const double dx = x - height / 2.0, dy = y - height / 2.0;
    const double distance = sqrt(dx * dx + dy * dy);
    if (distance <= radius) return (unsigned char)(40.0 + 190.0 * distance / radius);
    const int barLeft = height + 8, barTop = height / 4, barBottom = height - height / 4;
    if (x >= barLeft && y >= barTop && y < barBottom)
        return (unsigned char)(255.0 * (x - barLeft) / (double)(width - 1 - barLeft));
    return 255;
}

/* Creates a new temporary file named ...morvane-sample-logo-....bmp for
 * writing; fills `path`. NULL when none can be made. */
#if defined(_WIN32)
static FILE* CreateTemporaryBmp(char* path, size_t capacity) {
    char dir[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof dir, dir);
    if (length == 0 || length > MAX_PATH) return NULL;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const int written = snprintf(path, capacity, "%smorvane-sample-logo-%lu-%u.bmp", dir,
                                     (unsigned long)GetCurrentProcessId(), attempt);
        if (written < 0 || (size_t)written >= capacity) return NULL;
        const int fd = _open(path, _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0) continue;
        FILE* file = _fdopen(fd, "wb");
        if (file == NULL) _close(fd);
        return file;
    }
    return NULL;
}
#else
static FILE* CreateTemporaryBmp(char* path, size_t capacity) {
    const char* dir = getenv("TMPDIR");
    if (dir == NULL || dir[0] == '\0') dir = "/tmp";
    if ((size_t)snprintf(path, capacity, "%s/morvane-sample-logo-XXXXXX.bmp", dir) >= capacity) return NULL;
    const int fd = mkstemps(path, 4);
    if (fd < 0) return NULL;
    FILE* file = fdopen(fd, "wb");
    if (file == NULL) close(fd);
    return file;
}
#endif

/* Writes the logo as a 24-bit bottom-up BMP into a new temporary file;
 * fills `path` and returns 1 on success. */
static int WriteGradientLogo(char* path, size_t capacity) {
    enum { kWidth = 240, kHeight = 96, kHeaderBytes = 54 };
    FILE* file = CreateTemporaryBmp(path, capacity);
    if (file == NULL) return 0;

    const uint32_t rowBytes = (kWidth * 3 + 3) / 4 * 4;
    const uint32_t pixelBytes = rowBytes * kHeight;
    unsigned char header[kHeaderBytes] = {'B', 'M'};
    PutLE(header + 2, kHeaderBytes + pixelBytes, 4);
    PutLE(header + 10, kHeaderBytes, 4);
    PutLE(header + 14, 40, 4); /* BITMAPINFOHEADER */
    PutLE(header + 18, kWidth, 4);
    PutLE(header + 22, kHeight, 4);
    PutLE(header + 26, 1, 2);  /* planes */
    PutLE(header + 28, 24, 2); /* bits per pixel */
    PutLE(header + 34, pixelBytes, 4);
    PutLE(header + 38, 2835, 4); /* 72 dpi */
    PutLE(header + 42, 2835, 4);
    int ok = fwrite(header, sizeof header, 1, file) == 1;

    unsigned char row[(kWidth * 3 + 3) / 4 * 4];
    for (int y = kHeight - 1; ok && y >= 0; --y) {
        memset(row, 0, sizeof row);
        for (int x = 0; x < kWidth; ++x) memset(row + 3 * x, LogoGrey(x, y, kWidth, kHeight), 3);
        ok = fwrite(row, rowBytes, 1, file) == 1;
    }
    if (fclose(file) != 0) ok = 0;
    if (!ok) remove(path);
    return ok;
}

static void PrintHeader(void) {
    Report("shop header", quil_PrintText("{=C}{=F7}MORVANE CAFE\n"
                                         "{=F4}12 Harbour Street, Portsmouth\n"
                                         "Tel. 023 9200 0000\n"));
    Report("feed", quil_FeedPaper(16));
}

static void PrintStyledText(void) {
    Report("bold text on the left", quil_PrintText("{=L}{+B}Bold{-B} text on the left"));
    Report("underlined text centred", quil_PrintText("{=C}{+U}Underlined{-U} in the centre"));
    Report("italic text on the right", quil_PrintText("{=R}{+I}Italic{-I} on the right"));
    Report("reverse text centred", quil_PrintText("{=C}{+V} Reverse: white on black {-V}"));
    Report("justified paragraph",
           quil_PrintText("{=J}{+W}Justified text spreads its words across the whole line, so "
                          "both edges of the paragraph are straight; the last line stays short."));
}

static void PrintItems(void) {
    static const struct {
        const char* name;
        int quantity;
        int cents;
    } kItems[] = {{"Flat white", 2, 320}, {"Croissant", 1, 245}, {"Orange juice", 1, 390}, {"Tea", 3, 180}};

    Report("delimiter", quil_PrintDelimiter('=', 4));
    int total = 0;
    for (size_t i = 0; i < sizeof kItems / sizeof kItems[0]; ++i) {
        const int amount = kItems[i].quantity * kItems[i].cents;
        total += amount;
        char step[64];
        snprintf(step, sizeof step, "item: %s", kItems[i].name);
        Report(step, quil_PrintTextf("{=L}%d x %s {=R}%d.%02d", kItems[i].quantity, kItems[i].name, amount / 100,
                                     amount % 100));
    }
    Report("delimiter", quil_PrintDelimiter('-', 4));
    Report("total", quil_PrintTextf("{=L}{=F5}{+B}TOTAL {=R}%d.%02d", total / 100, total % 100));
    Report("delimiter", quil_PrintDelimiter('=', 4));
}

static void PrintCodes(void) {
    static const char kReceiptNumber[] = "R-2026-000123";
    static const char kReceiptLink[] = "https://receipts.example.com/r/2026-000123";

    Report("barcode settings", quil_SetBarcodePrintSettings(1, 2, 2, 80));
    Report("Code 128 barcode", quil_PrintBarcode(8, kReceiptNumber, (int32_t)strlen(kReceiptNumber)));
    Report("feed", quil_FeedPaper(24));
    /* Module size 6 dots, error correction level M. */
    Report("QR symbol", quil_PrintBarcodeQRCode(6, 1, kReceiptLink, (int32_t)strlen(kReceiptLink)));
    Report("feed", quil_FeedPaper(24));
    /* The printer keeps the barcodes' alignment (ESC a) for everything after
     * them, while the text layout places its lines itself from the left
     * edge: put the printer's alignment back to the left. */
    static const unsigned char kAlignLeft[] = {0x1B, 0x61, 0x00};
    Report("printer alignment back to left", quil_WriteBuffer(kAlignLeft, (int32_t)sizeof kAlignLeft));
}

static void PrintPictures(const char* picture) {
    Report("picture, centred", quil_PrintImage(picture, 1));
    Report("feed", quil_FeedPaper(16));
    Report("store the picture as logo", quil_SetLogo(picture));
    Report("stored logo", quil_PrintLogo());
}

int main(int argc, char** argv) {
    const int port = argc > 1 ? atoi(argv[1]) : 1;
    char generated[4096] = "";
    const char* picture = argc > 2 ? argv[2] : NULL;
    if (picture == NULL) {
        if (!WriteGradientLogo(generated, sizeof generated)) {
            perror("Could not write the logo picture");
            return 1;
        }
        picture = generated;
    }

    const int32_t opened = quil_OpenPrinter(port, kSpeed, 0);
    if (opened != MORVANE_OK) {
        fprintf(stderr, "Could not open the printer on port %d: result %d\n", port, (int)opened);
        if (generated[0] != '\0') remove(generated);
        return 1;
    }
    PrinterInfo info;
    if (quil_GetPrinterInfo(&info) == MORVANE_OK)
        printf("Printing a sample receipt on %s (port %d, paper %d dots)\n", info.name, port, (int)info.paperWidth);

    PrintHeader();
    PrintStyledText();
    PrintItems();
    PrintCodes();
    PrintPictures(picture);
    Report("thank-you line", quil_PrintText("{=C}Thank you for your visit!\n"));
    Report("cut", quil_CutPaper());

    quil_ClosePrinter();
    if (generated[0] != '\0') remove(generated);
    printf("%s\n", failures == 0 ? "Sample receipt printed." : "Sample receipt printed with failures.");
    return failures == 0 ? 0 : 1;
}
