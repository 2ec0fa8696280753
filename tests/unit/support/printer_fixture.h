#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "core/printer_factory.h"
#include "support/fake_clock.h"
#include "support/scripted_stream.h"

namespace morvane::test {

// The identity record an open would have built for the model.
inline PrinterInfo InfoFor(int model) {
    const auto& traits = printer::Model(model);
    PrinterInfo info{};
    std::memcpy(info.name, traits.name.data(), std::min(traits.name.size(), sizeof info.name - 1));
    info.model = model;
    info.firmwareVersion = 100;
    info.paperWidth = traits.paperWidth;
    info.logoMaxHeight = traits.logoMaxHeight;
    info.logoMemory = traits.logoMemory;
    info.cutFeed = traits.cutFeed;
    return info;
}

// A printer object over a scripted line, with the fake clock installed.
// Make() forgets the reset bytes that construction sends.
class PrinterTest : public ::testing::Test {
protected:
    std::unique_ptr<printer::BasePrinter> Make(int model) {
        auto printer = printer::CreatePrinter(model, &line, InfoFor(model));
        line.ClearWritten();
        return printer;
    }

    FakeClock clock;
    ScriptedStream line{clock};
};

}  // namespace morvane::test
