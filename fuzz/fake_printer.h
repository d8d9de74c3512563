#pragma once
// A printer link over the scripted SDK whose replies are the fuzzer's bytes: the exchanges run exactly
// as against a printer that answers garbage. No clock time passes (FakeClock).

#include "device/fake_sdk.h"
#include "device/printer_link.h"
#include "fuzz_input.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "platform/text_source.h"
#include "protocol/context.h"

namespace vorn::fuzz {

struct FakePrinter {
    FakePrinter() : link(sdks.set(), clock, prompter, texts), ctx{link, prompter, texts, 1252} {
        link.CreateTsplPrinterObject("Brisk");
    }
    /// Up to four replies, cut from the input at 0xFF bytes, each read once in turn.
    void QueueReplies(FuzzInput& in) {
        for (int i = 0; i < 4 && !in.Empty(); ++i)
            sdks.tspl.reads.push_back(FakeRead{FuzzInput::Vec(in.Until(0xFF)), SdkOk});
    }

    FakeSdks sdks;
    FakeClock clock;
    RecordingPrompter prompter;
    MapTextSource texts;
    PrinterLink link;
    ProtocolContext ctx;
};

} // namespace vorn::fuzz
