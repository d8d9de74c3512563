// The firmware button's decision: the chooser's preset from the printer's answer, the route of
// each catalogue list, the USB identity of the printers already in their update mode, and the
// external route with dfu-util (a script of ours stands in for it; no device is involved).

#include "catalogue/builtin_groups.h"
#include "protocol/frames.h"
#include "transfer/firmware_route.h"
#include "unit/app/selection_fixture.h"
#include "unit/transfer/firmware_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vorn {
namespace {

// Follows a firmware update from the choice of method to the external tool. The printer's answer
// or the user's choice names a method, the catalogue lists and sometimes the USB identity turn it
// into a route, and for the DFU route a mode command may go to the printer before dfu-util is run.
// The planning tests are plain table checks on FirmwareRouteInputs. The query and tool tests use a
// FakeLink, and the tool is a shell script that leaves its arguments, image and file mode in a
// temporary folder for the test to read back.
TEST(FirmwareChooser, ThePrintersAnswerPresetsAndLocks) {
    // The whole answer must match, in any letter case: "BIN\r\n" is not trimmed, so it presets
    // nothing and leaves the choice open.
    const struct {
        const char* reply;
        const char* method;
        bool locked;
    } cases[] = {{"DFU", "DFU 01", true}, {"dfu", "DFU 01", true}, {"bin", "BIN 01", true},
                 {"Bin", "BIN 01", true}, {"", "", false},         {"BIN\r\n", "", false},
                 {"OTA", "", false}};
    for (const auto& c : cases) {
        const MethodPreset preset = PresetForUpdateMethod(c.reply);
        EXPECT_EQ(preset.method, c.method) << c.reply;
        EXPECT_EQ(preset.locked, c.locked) << c.reply;
    }
    EXPECT_EQ(UpdateMethodOfChoice("BIN 01"), "BIN");
    EXPECT_EQ(UpdateMethodOfChoice("DFU 01"), "DFU");
    // With no choice made, the method falls back to DFU.
    EXPECT_EQ(UpdateMethodOfChoice(""), "DFU");
    EXPECT_EQ(MethodDisplayKey("DFU 01"), "Lang_All_00010009_11");
    EXPECT_EQ(MethodDisplayKey("BIN 01"), "Lang_All_00010009_12");
}

FirmwareRouteInputs Inputs(const std::string& model) {
    // Each list holds one made-up model between commas, so the model name alone decides which list
    // applies. A name on none of them, such as "Plain", takes the default way.
    FirmwareRouteInputs in;
    in.currentModel = in.listedModel = model;
    in.isbtnGdl = ",GdlModel,";
    in.tulkarDfu = ",TulkarModel,";
    in.dfuWithoutCmd = ",Handmade,";
    in.peskDfuMode = ",BinaryModel,";
    return in;
}

TEST(FirmwarePlan, EachListLeadsItsWay) {
    const std::string groupModel = "Tulkar-T2"; // a member of GroupFirmwareUsbCheck
    // If the catalogue ever drops this model from the group, the test stops here and not at a
    // puzzling route below.
    ASSERT_TRUE(InBuiltinGroup(groupModel, BuiltinGroupId::GroupFirmwareUsbCheck));
    const std::string inUpdateMode = std::string("USB\\") + std::string(UpdateUsbPrefix) + "001\\X";
    const struct {
        std::string model;
        std::string usb;
        FirmwareRoute route;
        DfuModeCommand mode;
    } cases[] = {
        {"GdlModel", "", FirmwareRoute::Package, DfuModeCommand::None},
        {"TulkarModel", "", FirmwareRoute::Packet, DfuModeCommand::None},
        {"Plain", "", FirmwareRoute::Dfu, DfuModeCommand::DfuModeText},
        {"Handmade", "", FirmwareRoute::Dfu, DfuModeCommand::None},
        {"BinaryModel", "", FirmwareRoute::Dfu, DfuModeCommand::BinaryMode},
        {groupModel, "VID_1234&PID_5678", FirmwareRoute::Dfu, DfuModeCommand::DfuModeText},
        {groupModel, inUpdateMode, FirmwareRoute::Packet, DfuModeCommand::None},
    };
    for (const auto& c : cases) {
        // Counts how often the plan asks for the USB identity. The lambda borrows both locals,
        // which is fine because PlanForDfuMethod calls it before returning.
        int asked = 0;
        const FirmwarePlan plan = PlanForDfuMethod(Inputs(c.model), [&] {
            ++asked;
            return c.usb;
        });
        EXPECT_EQ(plan.route, c.route) << c.model << " " << c.usb;
        // The mode is compared for the DFU route only, since the other routes send no such
        // command.
        if (plan.route == FirmwareRoute::Dfu) {
            EXPECT_EQ(plan.mode, c.mode) << c.model;
        }
        // Only the group's printers are looked at on the bus.
        EXPECT_EQ(asked, c.model == groupModel ? 1 : 0) << c.model;
    }
    // The method is judged before the lists: "bin" leads to packets even for a model on the
    // package list, while "DFU" lets that list decide. No USB callback is needed, because this
    // model is never looked up on the bus.
    EXPECT_EQ(PlanForMethod("bin", Inputs("GdlModel"), {}).route, FirmwareRoute::Packet);
    EXPECT_EQ(PlanForMethod("DFU", Inputs("GdlModel"), {}).route, FirmwareRoute::Package);
}

TEST(FirmwarePlan, DfuWithoutCommandTestsTheNameFollowedByAComma) {
    FirmwareRouteInputs in = Inputs("Tulk");
    in.dfuWithoutCmd = "Tulk,Other,"; // no leading comma: the trailing test still finds it
    EXPECT_EQ(ExternalModeCommand(in), DfuModeCommand::None);
    // "Tul," does not occur in "Tulk,Other,", so the comma keeps a shorter name from matching and
    // the text command stays.
    in.currentModel = "Tul";
    EXPECT_EQ(ExternalModeCommand(in), DfuModeCommand::DfuModeText);
}

TEST(FirmwarePlan, TheAskingSwitchIsIgnoredForTheUsbCheckGroup) {
    FirmwareRouteInputs in = Inputs("Plain");
    in.updateMethodSwitch = true;
    EXPECT_TRUE(AsksUpdateMethod(in));
    // The switch is still on. A group model in either field, current or listed, is enough to stop
    // the question, so each is tried with the other left plain.
    in.currentModel = "Pesk-M3";
    EXPECT_FALSE(AsksUpdateMethod(in));
    in.currentModel = "Plain";
    in.listedModel = "Pesk-M3";
    EXPECT_FALSE(AsksUpdateMethod(in));
}

TEST(FirmwarePlan, ShippedCatalogueModels) {
    test::FakeShippedApp app;
    const struct {
        const char* model;
        FirmwareRoute route;
        bool asks;
    } cases[] = {{"Pesk-M4BT", FirmwareRoute::Package, false},
                 {"Tulkar-T2", FirmwareRoute::Packet, false},
                 {"Dulo-330", FirmwareRoute::Dfu, false}};
    for (const auto& c : cases) {
        // The selection has to change before the inputs are collected, as they are taken from it.
        app.shipped.select(c.model);
        const FirmwareRouteInputs in = CollectFirmwareRouteInputs(*app.shipped.selection);
        // No USB callback is given, so these routes come from the shipped catalogue data alone.
        EXPECT_EQ(PlanForDfuMethod(in, {}).route, c.route) << c.model;
        EXPECT_EQ(AsksUpdateMethod(in), c.asks) << c.model;
    }
}

TEST(FirmwareMethodQuery, AsksThroughTheTsplPort) {
    test::FakeLink f;
    // The answer is queued first, because the query writes, waits and reads in one call.
    f.sdks.tspl.queueRead("bin");
    ProtocolContext ctx = f.Context();
    const UpdateMethodAnswer answer = QueryUpdateMethod(ctx);
    EXPECT_TRUE(answer.opened);
    EXPECT_EQ(answer.reply, "bin");
    EXPECT_EQ(f.sdks.tspl.written, *BuildGetvalFrame("\"update_method\"", 1252));
    EXPECT_EQ(f.clock.sleptMs(), 200u);
    // The query closes the port it opened, which leaves it free for the update that may follow.
    EXPECT_FALSE(f.sdks.tspl.portOpen(f.link.HandleOf(SdkKind::Tspl)));

    test::FakeLink closed;
    // The open fails with -11, and that code must reach the caller unchanged in openResult.
    closed.sdks.tspl.openResults = {-11};
    ProtocolContext closedCtx = closed.Context();
    const UpdateMethodAnswer none = QueryUpdateMethod(closedCtx);
    EXPECT_FALSE(none.opened);
    EXPECT_EQ(none.openResult, -11);
    EXPECT_TRUE(closed.sdks.tspl.written.empty());
}

/// A stand-in for dfu-util: records its arguments and the image it was given, ends with `code`.
std::string WriteTool(const test::FirmwareFolder& folder, const std::string& name, int code) {
    // This path ends in a slash, so the script can append its file names directly.
    const std::string out = folder.str();
    const std::string path = folder.path(name);
    // The image is the second argument, behind -D. The first ten characters of ls -l are the
    // permission string, and the temporary stream is closed at the end of this statement, before
    // the file is made executable.
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out << "args'\ncat \"$2\" > '" << out
                        << "image'\nls -l \"$2\" | cut -c1-10 > '" << out << "mode'\nexit " << code << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(DfuTool, FoundOnAbsolutePathEntriesOnly) {
    test::FirmwareFolder folder;
    // The subfolder must exist first, since WriteTool only opens the file.
    std::filesystem::create_directories(folder.path("bin"));
    const std::string tool = WriteTool(folder, "bin/dfu-util", 0);
    const std::string bin = folder.path("bin");
    EXPECT_EQ(FindDfuUtil("", "/nonexistent:" + bin), tool);
    // A slash at the end of the entry must not be doubled in the result.
    EXPECT_EQ(FindDfuUtil("", "/nonexistent:" + bin + "/"), tool);
    // An empty entry and "." both mean the current folder, so neither is searched.
    EXPECT_EQ(FindDfuUtil("", "/nonexistent::."), std::nullopt);
    // A configured program is taken even with nothing to search.
    EXPECT_EQ(FindDfuUtil(tool, ""), tool);
    // A configured path that is no program is not replaced by a search.
    EXPECT_EQ(FindDfuUtil(folder.write("plain", {1}), bin), std::nullopt);
}

TEST(DfuTool, MissingToolNamesTheDebianPackage) {
    MapTextSource texts(std::map<std::string, std::string, std::less<>>{
        {"FormFirmware_ErrNoDfuUtil", "install {0} (apt install {0})"}});
    const FirmwareOutcome outcome = DfuToolMissing(texts);
    EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Failure);
    // The tool's name fills both places of {0}.
    EXPECT_EQ(outcome.text, "install dfu-util (apt install dfu-util)");
}

TEST(DfuTool, TheModeCommandThenTheToolWithAPrivateCopy) {
    // Each mode command is checked byte for byte, None must send nothing, and the last case
    // repeats the text command with a tool that exits with 74.
    const struct {
        DfuModeCommand mode;
        std::vector<std::uint8_t> sent;
        int exit;
    } cases[] = {
        {DfuModeCommand::DfuModeText, {'Z', 'Z', 'Z', 'D', 'F', 'U', 'M', 'O', 'D', 'E', '\r', '\n'}, 0},
        {DfuModeCommand::BinaryMode, {0x1D, 0x75, 0x55, 0xAA}, 0},
        {DfuModeCommand::None, {}, 0},
        {DfuModeCommand::DfuModeText, {'Z', 'Z', 'Z', 'D', 'F', 'U', 'M', 'O', 'D', 'E', '\r', '\n'}, 74},
    };
    for (const auto& c : cases) {
        // A new folder and link for each case keep an earlier run's files, written bytes and slept
        // time out of the checks.
        test::FirmwareFolder folder;
        test::FakeLink f;
        const auto image = test::MakeImage(3000);
        const FirmwareFile file = test::Loaded(folder.write("fw.bin", image), FirmwareKind::Bin);
        const std::string tool = WriteTool(folder, "dfu-util", c.exit);
        // The test does not create this nested folder; the update has to, and the later checks
        // fail if it is absent.
        const std::string copies = folder.str() + "cache/vorn-utility/";
        ProtocolContext ctx = f.Context();
        const FirmwareOutcome outcome = RunDfuUpdate(ctx, c.mode, file, tool, copies);
        EXPECT_EQ(outcome.succeeded(), c.exit == 0) << outcome.text;
        // Any exit code but 0 of the tool is a failure with its own message key.
        EXPECT_EQ(outcome.key, c.exit == 0 ? "_DownloadSuccess" : "FormFirmware_ErrDfuTool");
        EXPECT_EQ(f.sdks.tspl.written, c.sent);
        // Only a mode command is followed by the 4 second wait.
        EXPECT_EQ(f.clock.sleptMs(), c.mode == DfuModeCommand::None ? 0u : 4000u);
        const std::string args = test::readAll(folder.str() + "args");
        // Arguments are stored one per line, so "-D" and its line break take three characters and
        // the image path starts at index 3.
        EXPECT_EQ(args.substr(0, 3), "-D\n");
        // The tool read the checked bytes from a private copy, which is gone afterwards.
        const std::string got = test::readAll(folder.str() + "image");
        EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), image);
        // The copy is readable and writable for its owner alone while the tool has it open.
        EXPECT_EQ(test::readAll(folder.str() + "mode"), "-rw-------\n");
        EXPECT_EQ(args.find(copies), 3u);
        // This also holds after the failing exit, so the copy goes away on both outcomes.
        EXPECT_TRUE(std::filesystem::is_empty(copies));
        EXPECT_EQ(std::filesystem::status(copies).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
    }
}

TEST(DfuTool, NothingGoesOutForAFileThatChanged) {
    test::FirmwareFolder folder;
    test::FakeLink f;
    const FirmwareFile file = test::Loaded(folder.write("fw.bin", test::MakeImage(3000)), FirmwareKind::Bin);
    // The rewrite must come after Loaded, so that the stored check describes the older file of
    // 3000 bytes.
    folder.write("fw.bin", test::MakeImage(2999));
    ProtocolContext ctx = f.Context();
    const FirmwareOutcome outcome = RunDfuUpdate(ctx, DfuModeCommand::DfuModeText, file,
                                                 WriteTool(folder, "dfu-util", 0), folder.str() + "c/");
    EXPECT_EQ(outcome.key, "FormFirmware_ErrChanged");
    // FakeLink clears the calls made during its setup, so an empty list means the port was not
    // even opened.
    EXPECT_TRUE(f.sdks.tspl.calls.empty());
    // The script writes this file whenever it runs, so its absence shows the tool was not started.
    EXPECT_FALSE(std::filesystem::exists(folder.str() + "args"));
}

} // namespace
} // namespace vorn
