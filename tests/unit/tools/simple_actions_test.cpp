// The action tables of the main window's simple actions and the small choices of its other buttons.

#include "tools/simple_actions.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

std::vector<std::uint8_t> Text(std::string_view t) {
    return {t.begin(), t.end()};
}

TEST(SimpleActions, TableRowsBySwitches) {
    struct Case {
        const char* name;
        SimpleAction action;
        ActionInputs in;
        ActionCommand::Kind kind;
        std::vector<std::uint8_t> bytes;
        const char* key;
    };
    auto in = [](auto change) {
        ActionInputs i;
        i.listedModel = i.currentModel = i.baseModel = "M";
        change(i);
        return i;
    };
    using K = ActionCommand::Kind;
    const Case cases[] = {
        {"config perm 2 wins over GDS", SimpleAction::PrintConfigInfo, in([](ActionInputs& i) {
             i.permConfigPage = 2;
             i.gds = ",M,";
         }),
         K::Raw, Text("SELFTEST\r\n"), ""},
        {"config GDS trailing comma only",
         SimpleAction::PrintConfigInfo,
         in([](ActionInputs& i) { i.gds = "XM,"; }),
         K::Do,
         {},
         "\"configguration_page\""},
        {"config ESC other",
         SimpleAction::PrintConfigInfo,
         in([](ActionInputs& i) { i.protocol = 0; }),
         K::Raw,
         {0x1D, 0x28, 0x41, 0x02, 0x00, 0x00, 0x02},
         ""},
        {"config TSPL", SimpleAction::PrintConfigInfo, in([](ActionInputs&) {}), K::Raw, Text("SELFTEST\r\n"),
         ""},
        {"learn listed in Pesk list",
         SimpleAction::StartLearn,
         in([](ActionInputs& i) {
             i.currentModel = "N";
             i.peskAutoLearn = ",M,";
         }),
         K::Do,
         {},
         "\"calibrate_sensor\""},
        {"model test CPCL other bytes",
         SimpleAction::ModelTest,
         in([](ActionInputs& i) {
             i.protocol = 3;
             i.modelPrintOtherCmd = ",M,";
         }),
         K::Raw,
         {0x1B, 0x1B, 0x04},
         ""},
        {"model test CPCL",
         SimpleAction::ModelTest,
         in([](ActionInputs& i) { i.protocol = 3; }),
         K::Raw,
         {0x12, 0x56},
         ""},
        {"factory perm 1",
         SimpleAction::FactorySetting,
         in([](ActionInputs& i) { i.permFactoryDo = 1; }),
         K::Do,
         {},
         "\"factory_default\""},
        {"factory Ossa on TSPL",
         SimpleAction::FactorySetting,
         in([](ActionInputs& i) { i.ossaParameterSetting = ",M,"; }),
         K::Raw,
         {0x1B, 0x21, 0x52},
         ""},
        {"front USB choice, update generation",
         SimpleAction::FrontLearn,
         in([](ActionInputs& i) {
             i.currentModel = "Pesk-M3N";
             i.usbIdentity = std::string(UpdateUsbPrefix) + "301";
         }),
         K::Getval,
         {},
         "\"front_ad\""},
        {"front USB choice, first generation", SimpleAction::FrontLearn, in([](ActionInputs& i) {
             i.currentModel = "Pesk-M3";
             i.usbIdentity = "VID_2F1A&PID_3001";
         }),
         K::Raw, Text("ZZZFRONT\r\n"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cmd = ActionCommandFor(c.action, c.in);
        EXPECT_EQ(cmd.kind, c.kind);
        EXPECT_EQ(cmd.bytes, c.bytes);
        EXPECT_EQ(cmd.key, c.key);
    }
}

TEST(SimpleActions, WindowChoiceAndPaperWidth) {
    struct Choice {
        bool form1Switch;
        const char* listed;
        int protocol;
        int window;
    };
    const Choice choices[] = {
        {true, "Anything", 0, 1},
        {false, "Anything", 1, 2},
        {false, "Anything", 3, 3},
        // The switch does not reach the models excluded from the first window.
        {true, "Tulkar-T2", 1, 2},
        {true, "Tulkar-T2", 3, 3},
    };
    for (const auto& c : choices)
        EXPECT_EQ(PrintTextWindowChoice(c.form1Switch, c.listed, c.protocol), c.window)
            << c.listed << " " << c.protocol;
    struct Case {
        const char* model;
        bool debug;
        const char* width;
    };
    const Case cases[] = {{"A", false, "72"}, {"A", true, "720"},  {"B", false, "56"},
                          {"C", false, "80"}, {"D", false, "108"}, {"E", false, "48"}};
    for (const auto& c : cases)
        EXPECT_EQ(PaperWidthText(c.model, c.debug, ",A,", ",B,", ",C,", ",D,"), c.width) << c.model;
}

} // namespace
} // namespace vorn
