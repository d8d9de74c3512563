#pragma once
// A printer link over the fake SDKs with a fake clock, a recording prompter and fixed texts, as every
// exchange test needs it. The TSPL object is created as the main window does on selection.

#include "device/fake_sdk.h"
#include "device/printer_link.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "platform/text_source.h"
#include "protocol/context.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorn {

/// The language texts the exchanges hand out, distinct enough to tell apart in assertions.
inline MapTextSource ProtocolTexts() {
    return MapTextSource({{"_Err_OpenPort", "Open port failed"},
                          {"_Err_WriteData", "Write failed"},
                          {"_Err_ReadData", "Read failed"},
                          {"_Err_CheckSum", "Checksum wrong"},
                          {"_MSG_Title_Error", "Error"}});
}

class LinkFixture : public ::testing::Test {
protected:
    LinkFixture()
        : texts(ProtocolTexts()), link(sdks.set(), clock, prompter, texts), ctx{link, prompter, texts, 1252} {
        EXPECT_EQ(link.CreateTsplPrinterObject("Brisk"), SdkOk);
        sdks.tspl.calls.clear();
    }

    /// A release destroys the TSPL object; cases that write on a held port need it back.
    void EnsureTsplObject() {
        if (link.HandleOf(SdkKind::Tspl) == nullptr) {
            ASSERT_EQ(link.CreateTsplPrinterObject("Brisk"), SdkOk);
        }
    }

    std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

    FakeSdks sdks;
    FakeClock clock;
    RecordingPrompter prompter;
    MapTextSource texts;
    PrinterLink link;
    ProtocolContext ctx;
};

} // namespace vorn
