// The printer component over a recording stand-in for the library.
#include <QFile>
#include <QTest>

#include "fake_exports.h"
#include "printer_component.h"

using tarv::TextBoxText;
using tarv::TtarvPPMorvane;
using namespace tarv::test;

// Drives TtarvPPMorvane through the recording export table; init resets the recorded calls and
// chosen results before every test.
class ComponentTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TtarvPPMorvane> Connected() {
        // Port name, number, speed and hardware flow are given to the constructor. QVERIFY returns
        // from the enclosing function on failure, which cannot compile in a function returning a
        // pointer, so it runs inside a void lambda.
        auto component = std::make_unique<TtarvPPMorvane>(FakeExports(), "COM", 3, 115200, true);
        [&] { QVERIFY(component->Connect()); }();
        // Cleared so each test sees only its own export calls, not the PrnOpen made here.
        Fake().calls.clear();
        return component;
    }

private slots:
    void init() { ResetFake(); }

    // Connect calls the library only when the port name is non-empty and both number and speed are
    // non-zero; otherwise it returns false without any call.
    void connectNeedsPortSettings_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("speed");
        QTest::addColumn<bool>("callsLibrary");
        QTest::newRow("all set") << QByteArray("COM") << 3 << 115200 << true;
        QTest::newRow("empty port name") << QByteArray() << 3 << 115200 << false;
        QTest::newRow("port number 0") << QByteArray("COM") << 0 << 115200 << false;
        QTest::newRow("speed 0") << QByteArray("COM") << 3 << 0 << false;
    }
    void connectNeedsPortSettings() {
        QFETCH(QByteArray, name);
        QFETCH(int, number);
        QFETCH(int, speed);
        QFETCH(bool, callsLibrary);
        TtarvPPMorvane component(FakeExports());
        component.SetPortName(name);
        component.SetPortNumber(number);
        component.SetPortSpeed(speed);
        component.SetPortHWD(true);
        QCOMPARE(component.Connect(), callsLibrary);
        QCOMPARE(component.Connected(), callsLibrary);
        if (callsLibrary) {
            QCOMPARE(Fake().Names(), QStringList{"PrnOpen"});
            // The open export takes only integers: port number, speed, and hardware flow as 1 for
            // true.
            QCOMPARE(Fake().calls[0].numbers, (QList<int>{number, speed, 1}));
        } else {
            QVERIFY(Fake().calls.isEmpty());
        }
    }

    // A negative open result leaves the component disconnected; flow false is passed as 0.
    void failedOpenLeavesTheComponentDisconnected() {
        Fake().openResult = -6;
        TtarvPPMorvane component(FakeExports(), "COM", 1, 57600, false);
        QVERIFY(!component.Connect());
        QVERIFY(!component.Connected());
        QCOMPARE(Fake().calls[0].numbers, (QList<int>{1, 57600, 0}));
    }

    // Every operation checks the connection first and answers false, 0 or "UNKNOW" without
    // reaching the library.
    void nothingPrintsBeforeConnect() {
        TtarvPPMorvane component(FakeExports());
        QVERIFY(!component.SetPrinterLogo(QStringLiteral("logo.jpg")));
        QVERIFY(!component.SetPrinterLogo(QString()));
        QVERIFY(!component.SetPrinterIntensity(100));
        QVERIFY(!component.SetPrinterBarcode(0, 3, 1, 126));
        QVERIFY(!component.PrintLine(QStringLiteral("x")));
        QVERIFY(!component.PrintText(QStringList{QStringLiteral("x")}));
        QVERIFY(!component.PrintText(TextBoxText{QStringLiteral("x")}));
        QVERIFY(!component.PrintDelimiter(QStringLiteral("-"), 0));
        QVERIFY(!component.PrintImage(QStringLiteral("a.jpg"), 1));
        QVERIFY(!component.PrintBarcode(2, QStringLiteral("5000112607116"), 13));
        QVERIFY(!component.PrintLogo());
        QVERIFY(!component.PrinterFeed(10));
        QVERIFY(!component.PrinterCut());
        QCOMPARE(component.PrintSensors(), 0);
        QCOMPARE(component.GetPrinterModel(), QStringLiteral("UNKNOW"));
        QVERIFY(Fake().calls.isEmpty());
    }

    // Model codes map to names: 11 gives an older name, while 12 and a failure code -1 give an
    // empty string.
    void modelNames_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("MQ-21") << 0 << "MQ-21";
        QTest::newRow("HX-41") << 4 << "HX-41";
        QTest::newRow("ZL-71") << 10 << "ZL-71";
        QTest::newRow("code 11 keeps the old name") << 11 << "VB5800";
        QTest::newRow("code 12 has no name") << 12 << "";
        QTest::newRow("failure has no name") << -1 << "";
    }
    void modelNames() {
        QFETCH(int, code);
        QFETCH(QString, name);
        auto component = Connected();
        Fake().model = code;
        QCOMPARE(component->GetPrinterModel(), name);
    }

    // A list goes as three PrnText calls: the reset tag, the body, and the reset tag again. Each
    // item ends in CR LF, and an empty list still sends an empty body between the resets.
    void textBlocksAreFramedByResets_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QByteArray>("middle");
        QTest::newRow("empty list") << QStringList{} << QByteArray("");
        QTest::newRow("each item ends with CR LF") << QStringList{"{=C}", "Hello"} << QByteArray("{=C}\r\nHello\r\n");
    }
    void textBlocksAreFramedByResets() {
        QFETCH(QStringList, list);
        QFETCH(QByteArray, middle);
        auto component = Connected();
        QVERIFY(component->PrintText(list));
        QCOMPARE(Fake().Texts(), (QList<QByteArray>{"{==}", middle, "{==}"}));
    }

    // Box text has LF turned into CR LF and gets no trailing line end, unlike list items.
    void textBoxGoesAsTyped() {
        auto component = Connected();
        QVERIFY(component->PrintText(TextBoxText{QStringLiteral("one\ntwo")}));
        QCOMPARE(Fake().Texts(), (QList<QByteArray>{"{==}", "one\r\ntwo", "{==}"}));
    }

    // Each line is framed by its own resets and sent without a line end; an empty line still makes
    // three calls.
    void printLineSendsTheLine() {
        auto component = Connected();
        QVERIFY(component->PrintLine(QStringLiteral("Total 12.50")));
        QVERIFY(component->PrintLine(QString()));
        QCOMPARE(Fake().Texts(), (QList<QByteArray>{"{==}", "Total 12.50", "{==}", "{==}", "", "{==}"}));
    }

    // textFailsFrom n makes the nth PrnText call fail; the count sent equals n, so nothing follows
    // the failing call. If the opening reset fails, only one call is made.
    void textStopsAtTheFirstFailure_data() {
        QTest::addColumn<int>("failsFrom");
        QTest::addColumn<int>("sent");
        QTest::newRow("opening reset fails") << 1 << 1;
        QTest::newRow("text fails") << 2 << 2;
        QTest::newRow("closing reset fails") << 3 << 3;
    }
    void textStopsAtTheFirstFailure() {
        QFETCH(int, failsFrom);
        QFETCH(int, sent);
        auto component = Connected();
        Fake().textFailsFrom = failsFrom;
        QVERIFY(!component->PrintText(QStringList{QStringLiteral("x")}));
        QCOMPARE(Fake().Texts().size(), sent);
    }

    // Each operation maps to one export, in call order, with its numbers passed unchanged.
    void operationsCallTheirExport() {
        auto component = Connected();
        QVERIFY(component->SetPrinterIntensity(120));
        QVERIFY(component->SetPrinterBarcode(1, 4, 2, 126));
        QVERIFY(component->PrintDelimiter(QStringLiteral("€-"), 3));
        QVERIFY(component->PrintImage(QStringLiteral("/tmp/ä.jpg"), 2));
        QVERIFY(component->PrintLogo());
        QVERIFY(component->PrinterFeed(40));
        QVERIFY(component->PrinterCut());
        QCOMPARE(component->PrintSensors(), 0x12);
        QCOMPARE(Fake().Names(), (QStringList{"PrnDensity", "PrnBarcodeSettings", "PrnDelimiter", "PrnImage",
                                              "quil_PrintLogo", "PrnPaperFeed", "PrnPaperCut", "PrnSensors"}));
        QCOMPARE(Fake().calls[0].numbers, QList<int>{120});
        QCOMPARE(Fake().calls[1].numbers, (QList<int>{1, 4, 2, 126}));
        // The UTF-16 unit itself, not a code-page byte.
        QCOMPARE(Fake().calls[2].numbers, (QList<int>{0x20AC, 3}));
        // Image paths are passed in the local 8-bit encoding.
        QCOMPARE(Fake().calls[3].text, QStringLiteral("/tmp/ä.jpg").toLocal8Bit());
        QCOMPARE(Fake().calls[3].numbers, QList<int>{2});
        QCOMPARE(Fake().calls[5].numbers, QList<int>{40});
    }

    // Only a result of 0 counts as success; PrintSensors instead returns the library's value as it
    // is, -1 included.
    void anyNonZeroResultIsFailure() {
        auto component = Connected();
        Fake().printResult = 1;
        QVERIFY(!component->PrinterCut());
        Fake().printResult = -3;
        QVERIFY(!component->PrintImage(QStringLiteral("a.jpg"), 1));
        Fake().sensors = -1;
        QCOMPARE(component->PrintSensors(), -1);
    }

    // An empty logo name still calls quil_SetLogo. An empty image or delimiter returns false
    // without a call. An empty barcode is still sent, with its length as given, and fails only
    // through the library result.
    void emptyArgumentsAtTheEdges() {
        auto component = Connected();
        QVERIFY(component->SetPrinterLogo(QString()));
        QVERIFY(!component->PrintImage(QString(), 1));
        QVERIFY(!component->PrintDelimiter(QString(), 0));
        Fake().printResult = -3;
        QVERIFY(!component->PrintBarcode(2, QString(), 5));
        QCOMPARE(Fake().Names(), (QStringList{"quil_SetLogo", "PrnBarcode"}));
        // An empty logo name clears the logo: a null name, not an empty one.
        QVERIFY(Fake().calls[0].nullText);
        QCOMPARE(Fake().calls[1].text, QByteArray());
        QVERIFY(!Fake().calls[1].nullText);
        QCOMPARE(Fake().calls[1].numbers, (QList<int>{2, 5}));
    }

    void barcodeLengthGoesUnchanged() {
        auto component = Connected();
        QVERIFY(component->PrintBarcode(8, QStringLiteral("ABC"), 2));
        // The length goes as passed even when it differs from the data's size.
        QCOMPARE(Fake().calls[0].numbers, (QList<int>{8, 2}));
        QCOMPARE(Fake().calls[0].text, QByteArray("ABC"));
    }

    // Text and barcode data go in the 8-bit code page, one byte a letter;
    // what the page lacks becomes "?".
    void textGoesInTheCodePage_data() {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Serbian Latin in 1250")
            << 1250 << QStringLiteral("ščćžđ ŠČĆŽĐ €") << QByteArray("\x9A\xE8\xE6\x9E\xF0 \x8A\xC8\xC6\x8E\xD0 \x80");
        // A character missing from the page becomes one "?", and so does the emoji, although it
        // takes two UTF-16 units.
        QTest::newRow("outside 1250") << 1250 << QStringLiteral("Ж ä ß ø 🙂.") << QByteArray("? \xE4 \xDF ? ?.");
        QTest::newRow("Serbian Latin in 852") << 852 << QStringLiteral("šđ") << QByteArray("\xE7\xD0");
        QTest::newRow("Serbian Cyrillic in 1251") << 1251 << QStringLiteral("Ђак č") << QByteArray("\x80\xE0\xEA ?");
        QTest::newRow("ASCII and tags unchanged")
            << 437 << QStringLiteral("{=C}Total\r\n") << QByteArray("{=C}Total\r\n");
    }
    void textGoesInTheCodePage() {
        QFETCH(int, codePage);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        auto component = Connected();
        // Open returns an empty optional for a page the printer does not support.
        const auto page = tarv::TextCodePage::Open(codePage);
        QVERIFY(page.has_value());
        component->SetCodePage(*page);
        QVERIFY(component->PrintText(QStringList{text}));
        // The barcode length is the converted byte count, so the barcode data and the text body
        // carry the same bytes.
        QVERIFY(component->PrintBarcode(8, text, static_cast<int>(bytes.size())));
        // Index 1 is the body between the two resets, with the list item's CR LF.
        QCOMPARE(Fake().Texts().value(1), bytes + "\r\n");
        QCOMPARE(Fake().CallsOf(QStringLiteral("PrnBarcode")).value(0).text, bytes);
    }

    // Without SetCodePage the component uses 1250, and PrinterText converts with it directly.
    void defaultCodePageIs1250() {
        TtarvPPMorvane component(FakeExports());
        QCOMPARE(component.CodePage().Number(), 1250);
        QCOMPARE(component.PrinterText(QStringLiteral("Šifra-č")), QByteArray("\x8A"
                                                                              "ifra-\xE8"));
    }

    // Only these eight pages open; 0, Unicode pages and multibyte pages are refused.
    void onlyThePrintersPagesOpen() {
        for (int number : {437, 850, 852, 866, 1250, 1251, 1252, 1257}) QVERIFY(tarv::TextCodePage::Open(number));
        for (int number : {0, 65001, 1200, 20127, 932}) QVERIFY(!tarv::TextCodePage::Open(number));
    }

    // File names go through QFile::encodeName, the locale's encoding, not the printer code page,
    // so the library receives the path as the file system knows it.
    void fileNamesKeepTheLocaleEncoding() {
        auto component = Connected();
        QVERIFY(component->PrintImage(QStringLiteral("/tmp/slika-čaša.jpg"), 1));
        QVERIFY(component->SetPrinterLogo(QStringLiteral("/tmp/logo-ž.jpg")));
        QCOMPARE(Fake().calls[0].text, QFile::encodeName(QStringLiteral("/tmp/slika-čaša.jpg")));
        QCOMPARE(Fake().calls[1].text, QFile::encodeName(QStringLiteral("/tmp/logo-ž.jpg")));
    }

    // Disconnect calls PrnClose even on an idle component and succeeds. When the close fails, the
    // component stays connected; a later successful close disconnects it.
    void disconnect() {
        TtarvPPMorvane idle(FakeExports());
        QVERIFY(idle.Disconnect());
        QCOMPARE(Fake().Names(), QStringList{"PrnClose"});

        auto component = Connected();
        Fake().closeResult = -1;
        QVERIFY(!component->Disconnect());
        QVERIFY(component->Connected());
        Fake().closeResult = 0;
        QVERIFY(component->Disconnect());
        QVERIFY(!component->Connected());
    }

    // Each row gives a library path and a part of the error text: the missing path itself, or the
    // first export that could not be found.
    void loadingRefusesAnIncompleteLibrary_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such library") << "/nonexistent/libtarvPPMorvane.so.0"
                                         << "/nonexistent/";
        QTest::newRow("library without the exports") << "libz.so.1"
                                                     << "undefined symbol: PrnOpen";
    }
    void loadingRefusesAnIncompleteLibrary() {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        std::string error;
        QVERIFY(!tarv::LoadPrinterExports(file.toStdString(), error).has_value());
        QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
    }

    // Destruction calls PrnClose once even if never connected; a failed close does not stop
    // destruction or cause a second call.
    void destroyingClosesTheConnection() {
        { TtarvPPMorvane idle(FakeExports()); }
        QCOMPARE(Fake().Names(), QStringList{"PrnClose"});
        Fake().closeResult = -1;
        { auto component = Connected(); }
        QCOMPARE(Fake().Names(), QStringList{"PrnClose"});
    }
};

// No QApplication with widgets is needed, so the test runs without a display.
QTEST_GUILESS_MAIN(ComponentTest)
#include "component_test.moc"
