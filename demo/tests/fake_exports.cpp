/*
 * Records each call made through the printer export table into one file-wide FakeLibrary and
 * answers with whatever result the test has set there. FakeExports fills a PrinterExports table
 * with these functions. Tests read and steer the shared state through Fake(), and ResetFake puts
 * every result back to its default between tests. Names, CallsOf and Texts only filter the ordered
 * call log.
 */
#include "fake_exports.h"

namespace tarv::test {
namespace {

FakeLibrary fake;

// nullText is true only for a null pointer. A negative length copies up to the first NUL. It
// always returns 0, so callers use the comma operator to return the result the test chose instead.
int Record(const char* name, QList<int> numbers, const char* text = nullptr, int length = -1) {
    Call call{QString::fromLatin1(name), std::move(numbers), {}, text == nullptr};
    if (text != nullptr) call.text = length >= 0 ? QByteArray(text, length) : QByteArray(text);
    fake.calls.append(call);
    return 0;
}

std::int32_t Open(std::int32_t port, std::int32_t speed, std::int32_t flow) {
    Record("PrnOpen", {port, speed, flow});
    // The hook runs after the call is recorded and before the open result is returned.
    if (fake.duringOpen) fake.duringOpen();
    return fake.openResult;
}
std::int32_t Close() { return Record("PrnClose", {}), fake.closeResult; }
std::int32_t Model() { return Record("PrnGetPrinterModel", {}), fake.model; }
std::int32_t Delimiter(std::int32_t character, std::int32_t font) {
    return Record("PrnDelimiter", {character, font}), fake.printResult;
}
std::int32_t Barcode(std::int32_t type, const void* data, std::int32_t length) {
    Record("PrnBarcode", {type, length}, static_cast<const char*>(data));
    return fake.printResult;
}
std::int32_t BarcodeSettings(std::int32_t a, std::int32_t s, std::int32_t h, std::int32_t height) {
    return Record("PrnBarcodeSettings", {a, s, h, height}), fake.printResult;
}
std::int32_t Feed(std::int32_t dots) { return Record("PrnPaperFeed", {dots}), fake.printResult; }
std::int32_t Cut() { return Record("PrnPaperCut", {}), fake.printResult; }
std::int32_t Density(std::int32_t percent) { return Record("PrnDensity", {percent}), fake.printResult; }
std::int32_t Image(const char* file, std::int32_t align) { return Record("PrnImage", {align}, file), fake.printResult; }
std::int32_t Text(const char* text) {
    Record("PrnText", {}, text);
    // The count includes this call: with textFailsFrom 2, the first PrnText returns textResult,
    // while the second and every later one return -1.
    const auto count = static_cast<int>(fake.CallsOf(QStringLiteral("PrnText")).size());
    if (fake.textFailsFrom > 0 && count >= fake.textFailsFrom) return -1;
    return fake.textResult;
}
std::int32_t Sensors() { return Record("PrnSensors", {}), fake.sensors; }
std::int32_t PrintLogo() { return Record("quil_PrintLogo", {}), fake.printResult; }
std::int32_t SetLogo(const char* file) { return Record("quil_SetLogo", {}, file), fake.printResult; }

}  // namespace

QStringList FakeLibrary::Names() const {
    QStringList names;
    for (const Call& call : calls) names << call.name;
    return names;
}

QList<Call> FakeLibrary::CallsOf(const QString& name) const {
    QList<Call> found;
    for (const Call& call : calls)
        if (call.name == name) found << call;
    return found;
}

QList<QByteArray> FakeLibrary::Texts() const {
    QList<QByteArray> texts;
    for (const Call& call : CallsOf(QStringLiteral("PrnText"))) texts << call.text;
    return texts;
}

FakeLibrary& Fake() { return fake; }
// Assigning a fresh FakeLibrary clears the log, restores default results and drops any duringOpen
// hook.
void ResetFake() { fake = FakeLibrary{}; }

PrinterExports FakeExports() {
    PrinterExports e;
    e.PrnOpen = Open;
    e.PrnClose = Close;
    e.PrnGetPrinterModel = Model;
    e.PrnDelimiter = Delimiter;
    e.PrnBarcode = Barcode;
    e.PrnBarcodeSettings = BarcodeSettings;
    e.PrnPaperFeed = Feed;
    e.PrnPaperCut = Cut;
    e.PrnDensity = Density;
    e.PrnImage = Image;
    e.PrnText = Text;
    e.PrnSensors = Sensors;
    e.quil_PrintLogo = PrintLogo;
    e.quil_SetLogo = SetLogo;
    return e;
}

}  // namespace tarv::test
