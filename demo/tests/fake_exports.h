// A stand-in for the printer library that records every export call, so
// tests see exactly what the demo asked of the library, and answers with
// results the test chooses.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

#include "printer_library.h"

namespace tarv::test {

struct Call {
    QString name;          // export name
    QList<int> numbers;    // the integer arguments in order
    QByteArray text;       // the string or data argument
    bool nullText = true;  // the string argument was a null pointer
};

struct FakeLibrary {
    QList<Call> calls;
    int openResult = 0;
    int closeResult = 0;
    int model = 4;
    int sensors = 0x12;
    int textResult = 0;
    // PrnText fails from this call on (1-based); 0 never.
    int textFailsFrom = 0;
    int printResult = 0;  // every other printing export
    // Runs inside PrnOpen (on whatever thread calls it), before it answers.
    std::function<void()> duringOpen;

    QStringList Names() const;
    QList<Call> CallsOf(const QString& name) const;
    QList<QByteArray> Texts() const;  // the PrnText arguments in order
};

// The one fake the table's functions record into; reset for every test.
FakeLibrary& Fake();
void ResetFake();
PrinterExports FakeExports();

}  // namespace tarv::test
