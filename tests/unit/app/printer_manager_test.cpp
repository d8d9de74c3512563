// The printer manager's logic: port strings, the modify preselection, OK, the two connection tests
// and delete, over a temporary list file and the fake SDK.

#include "app/printer_manager.h"
#include "device/fake_sdk.h"
#include "device/printer_link.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "platform/text_source.h"
#include "unit/app/test_support.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// The texts differ from each other, so a compared message shows which key was used. {0} and {1}
// are filled in by the code under test: "Please choose {0}!" with "the version" becomes "Please
// choose the version!".
MapTextSource Texts() {
    return MapTextSource({{"_MSG_Title_Error", "Error"},
                          {"_MSG_Title_Message", "Message"},
                          {"_MSG_Title_Warn", "Warning"},
                          {"_ConnectOK", "Connected"},
                          {"_ConnectAnswered", "It answered"},
                          {"_ConnectNoAnswer", "No answer"},
                          {"_Err_OpenPort", "Open failed"},
                          {"_Err_CreatePrinter", "Create failed"},
                          {"Lang_All_00010014_11", "Please choose {0}!"},
                          {"Lang_All_00210372_11", "the version"},
                          {"FormMain_Label_MSGDeletePrinter", "Delete?"},
                          {"FormMain_QuestionPrinter", "Printer {0} at {1}"},
                          {"FormMain_Label_MSGListNotSaved", "Cannot save {0}"},
                          {"FormPrinterManage_MSGNoSeparator", "No | please"},
                          {"FormPrinterManage_MSGNotesTooLong", "Notes too long"},
                          {"FormPrinterManage_MSGBadPort", "Bad port {0}"}});
}

// Leaves the other controls empty, which is enough for USB and for kinds that are to be refused.
PortControls Kind(const char* kind) {
    PortControls controls;
    controls.kind = kind;
    return controls;
}

TEST(PrinterManager, BuildPortString) {
    // The fields are kind, serial port, baud rate, parallel port and address. The colon after a
    // port name is dropped, so COM3: with 9600 becomes COM3,BAUDRATE_9600. USB ignores whatever
    // the other fields hold, and an unknown kind gives nullopt.
    const std::pair<PortControls, std::optional<std::string>> cases[] = {
        {{"COM", "COM3:", "9600", "", ""}, "COM3,BAUDRATE_9600"},
        {{"COM", "/dev/ttyUSB0", "115200", "", ""}, "/dev/ttyUSB0,BAUDRATE_115200"},
        {{"LPT", "", "", "LPT1:", ""}, "LPT1"},
        {{"USB", "x", "y", "z", "w"}, "USB"},
        {{"NET", "", "", "", "10.1.2.3"}, "NET,10.1.2.3"},
        {{"BT", "", "", "", ""}, std::nullopt},
    };
    for (const auto& [controls, expected] : cases)
        EXPECT_EQ(BuildPortString(controls), expected) << controls.kind;
}

// The way back from BuildPortString: a stored entry is turned into the indexes the dialog selects,
// where -1 means nothing is selected.
TEST(PrinterManager, ModifyPreselectsTheStoredPort) {
    const std::vector<std::string> serial = {"COM1:", "COM3:", "/dev/ttyUSB0"};
    const std::vector<std::string> parallel = {"LPT1:", "LPT2:", "/dev/usb/lp0"};
    struct Case {
        PrinterEntry entry;
        int kind, serialIndex, baudIndex, parallelIndex;
        const char* address;
    };
    // The kinds are USB 0, COM 1, LPT 2 and NET 3, and an unknown kind falls back to 0. Kind and
    // port are matched without regard to case or the final colon, so com3 finds COM3: at index 1.
    // A baud rate that is not offered, such as 300, leaves its index at -1.
    const Case cases[] = {
        {{"M", "COM", "com3,BAUDRATE_19200", "", ""}, 1, 1, 2, -1, ""},
        {{"M", "com", "/dev/ttyUSB0,BAUDRATE_115200", "", ""}, 1, 2, 5, -1, ""},
        // A port the machine does not offer now stays the entry's port: added as a choice, selected.
        {{"M", "COM", "COM9,BAUDRATE_300", "", ""}, 1, 3, -1, -1, ""},
        {{"M", "LPT", "LPT2", "", ""}, 2, -1, -1, 1, ""},
        {{"M", "LPT", "/dev/usb/lp0", "", ""}, 2, -1, -1, 2, ""},
        {{"M", "NET", "NET,192.168.1.9", "", ""}, 3, -1, -1, -1, "192.168.1.9"},
        {{"M", "USB", "USB", "", ""}, 0, -1, -1, -1, ""},
        {{"M", "BT", "X", "", ""}, 0, -1, -1, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.PortString);
        const auto p = PreselectPort(c.entry, serial, parallel);
        EXPECT_EQ(p.kindIndex, c.kind);
        EXPECT_EQ(p.serialIndex, c.serialIndex);
        EXPECT_EQ(p.baudIndex, c.baudIndex);
        EXPECT_EQ(p.parallelIndex, c.parallelIndex);
        EXPECT_EQ(p.address, c.address);
    }
    // Appending leaves the indexes of the offered ports as they were: three are offered, so the
    // entry's own port gets index 3.
    const auto kept = PreselectPort({"M", "COM", "/dev/ttyUSB7,BAUDRATE_9600", "", ""}, serial, parallel);
    EXPECT_EQ(kept.serialPorts, (std::vector<std::string>{"COM1:", "COM3:", "/dev/ttyUSB0", "/dev/ttyUSB7"}));
    EXPECT_EQ(kept.serialIndex, 3);
    EXPECT_EQ(kept.baudIndex, 1);
    const auto keptLpt = PreselectPort({"M", "LPT", "/dev/lp3", "", ""}, serial, parallel);
    EXPECT_EQ(keptLpt.parallelPorts.back(), "/dev/lp3");
    EXPECT_EQ(keptLpt.parallelIndex, 3);
    // A model missing from the list is appended like a missing port; one that is present is not
    // doubled.
    EXPECT_EQ(ModelChoices({"A", "B"}, "Gone-1"), (std::vector<std::string>{"A", "B", "Gone-1"}));
    EXPECT_EQ(ModelChoices({"A", "B"}, "B"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(PortKindDefaults("NET", serial, parallel).address, "192.168.0.33");
    EXPECT_EQ(PortKindDefaults("COM", serial, parallel).baudRate, "115200");
    // With no serial port on offer the default is empty, so callers cannot count on a port name.
    EXPECT_EQ(PortKindDefaults("COM", {}, {}).serialPort, "");
    EXPECT_EQ(ModelIndex({"A", "B"}, "B"), 1);
    // Model names are compared with case, unlike port kinds, and no match gives the first index.
    EXPECT_EQ(ModelIndex({"A", "B"}, "b"), 0);
}

// Gives each test a list of two printers in a temporary directory. A line holds model, kind, port
// string, notes and variant. The blank first line is not counted, so ReadLines()[1] is the entry
// for B. dir must stay declared before file, because members are initialised in that order and
// file takes its path from dir.
class ManagerFileTest : public testing::Test {
protected:
    ManagerFileTest()
        : file(dir.write("files/PrinterList.txt", "\r\nA|USB|USB||\r\nB|NET|NET,10.0.0.2|n|1\r\n")) {}
    test::TempDir dir;
    PrinterListFile file;
    RecordingPrompter prompter;
    MapTextSource texts = Texts();
};

TEST_F(ManagerFileTest, OkAddsAndModifies) {
    // Adding puts the entry at the end whatever the index, here 0, and an empty variant is stored
    // as 0.
    auto r = PrinterManagerOk(file, ManagerMode::Add, 0, "C", {"LPT", "", "", "LPT1:", ""}, "desk", "",
                              prompter, texts);
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(file.ReadLines().back(), "C|LPT|LPT1|desk|0");

    // Modify a NET entry without changes: the bare address goes back in with a single prefix.
    const auto pre = PreselectPort(ParsePrinterLine(file.ReadLines()[1]), {}, {});
    r = PrinterManagerOk(file, ManagerMode::Modify, 1, "B", {"NET", "", "", "", pre.address}, "n", "1",
                         prompter, texts);
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(file.ReadLines()[1], "B|NET|NET,10.0.0.2|n|1");
    // Saving is silent: neither call has shown a message.
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(ManagerFileTest, OkRefusalsLeaveTheFile) {
    // Compared byte for byte, so even a rewrite with the same entries but other line ends would be
    // noticed.
    const std::string before = test::readAll(file.Path());
    struct Case {
        PortControls controls;
        std::string notes;
        // nullopt means no version was chosen, which is refused; an empty string, as in the test
        // above, is accepted.
        std::optional<std::string> variant;
        std::string message;
    };
    const auto port = [](const char* kind, std::string serial, std::string parallel, std::string address) {
        PortControls controls = Kind(kind);
        controls.serialPort = std::move(serial);
        controls.baudRate = "115200";
        controls.parallelPort = std::move(parallel);
        controls.address = std::move(address);
        return controls;
    };
    const Case cases[] = {
        {Kind("USB"), "", std::nullopt, "Please choose the version!"},
        {Kind("BT"), "", "0", "(ERRNO:20201225_130501)"},
        // A "|" in the notes would shift the variant into a sixth field.
        {Kind("USB"), "a|b", "0", "No | please"},
        {Kind("USB"), std::string(65, 'x'), "0", "Notes too long"},
        // Port strings the link cannot open are never stored.
        {port("COM", "", "", ""), "", "0", "Bad port ,BAUDRATE_115200"},
        {port("LPT", "", "", ""), "", "0", "Bad port "},
        {port("NET", "", "", ""), "", "0", "Bad port NET,"},
        {port("NET", "", "", "999.1.1.1"), "", "0", "Bad port NET,999.1.1.1"},
        {port("NET", "", "", "printer-7.local"), "", "0", "Bad port NET,printer-7.local"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so the single record expected below belongs to this one.
        prompter.clear();
        auto r =
            PrinterManagerOk(file, ManagerMode::Add, 0, "C", c.controls, c.notes, c.variant, prompter, texts);
        EXPECT_FALSE(r.saved);
        ASSERT_EQ(prompter.records().size(), 1u);
        EXPECT_EQ(prompter.records()[0].caption, "Message");
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(test::readAll(file.Path()), before);
    }
    // Modify past the end is refused as well.
    auto r = PrinterManagerOk(file, ManagerMode::Modify, 5, "C", Kind("USB"), "", "0", prompter, texts);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(test::readAll(file.Path()), before);
}

TEST_F(ManagerFileTest, DeleteAsksAndKeepsOneRow) {
    // The answer is queued before the call that asks for it. Declining gives nullopt and both rows
    // stay.
    prompter.queueConfirm(false);
    EXPECT_FALSE(DeletePrinter(file, 1, prompter, texts).has_value());
    EXPECT_EQ(file.ReadLines().size(), 2u);
    prompter.queueConfirm(true);
    // Removing row 1 of two returns 0, the index of the row that is left.
    EXPECT_EQ(DeletePrinter(file, 1, prompter, texts), 0);
    EXPECT_EQ(file.ReadLines(), std::vector<std::string>{"A|USB|USB||"});
    // The prompter has not been cleared, so record 0 is the question from the declined attempt.
    EXPECT_EQ(prompter.records()[0].caption, "Warning");
    EXPECT_EQ(prompter.records()[0].text, "Delete?\nPrinter B at NET,10.0.0.2")
        << "the question names the entry";
    // With one row left nothing is asked and nothing removed.
    prompter.clear();
    EXPECT_FALSE(DeletePrinter(file, 0, prompter, texts).has_value());
    EXPECT_TRUE(prompter.records().empty());
}

// One fake fills all three places of the SdkSet, so its call list shows what the link does
// whichever SDK it picks. link stays last because it is built from the members above it.
class ConnectionTestTest : public testing::Test {
protected:
    FakePrinterSdk sdk;
    FakeClock clock;
    RecordingPrompter prompter;
    MapTextSource texts = Texts();
    PrinterLink link{SdkSet{sdk, sdk, sdk}, clock, prompter, texts};
};

TEST_F(ConnectionTestTest, DialogTestOpensAndAlwaysCloses) {
    // A single byte is enough to count as an answer.
    sdk.queueRead("\x01");
    auto r = DialogConnectionTest(link, {"NET", "", "", "", "10.0.0.9"}, prompter, texts);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.portString, "NET,10.0.0.9");
    // The dialog test creates its own printer object; the main window's test further down works
    // with the one already on the link.
    EXPECT_EQ(sdk.count("PrinterCreator:Brisk"), 1);
    EXPECT_EQ(sdk.count("PortOpen:NET,10.0.0.9"), 1);
    EXPECT_EQ(sdk.count("PortClose"), 1);
    EXPECT_EQ(sdk.count("WriteData"), 1) << "one question: the language query";
    EXPECT_EQ(prompter.records().back().text, "Connected\nIt answered");

    // Only the SDK's call list is emptied between attempts. The prompter keeps its records, which
    // is why back() is used for the latest message.
    sdk.calls.clear();
    sdk.openResults = {SdkRefused};
    r = DialogConnectionTest(link, {"LPT", "", "", "LPT1:", ""}, prompter, texts);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, SdkRefused);
    // The port is closed even though opening it failed.
    EXPECT_EQ(sdk.count("PortClose"), 1);
    EXPECT_EQ(prompter.records().back().caption, "Error");
    // Compares only the beginning: the message, a colon and the code. An explanation may follow on
    // a second line.
    EXPECT_EQ(prompter.records().back().text.rfind("Open failed:-14", 0), 0u);

    sdk.calls.clear();
    sdk.createResults = {SdkOpenFailed};
    r = DialogConnectionTest(link, Kind("USB"), prompter, texts);
    EXPECT_FALSE(r.ok);
    // When the printer object cannot be created the port is not tried, and the message names
    // creation as the failed step.
    EXPECT_EQ(sdk.count("PortOpen"), 0);
    EXPECT_EQ(prompter.records().back().text, "Create failed:-20");

    sdk.calls.clear();
    // A kind without a port string ends the test before the SDK is touched, with the same message
    // that PrinterManagerOk gives for an unknown kind.
    r = DialogConnectionTest(link, Kind("IR"), prompter, texts);
    EXPECT_EQ(r.portString, "Invalid");
    EXPECT_TRUE(sdk.calls.empty());
    EXPECT_EQ(prompter.records().back().text, "(ERRNO:20201225_130501)");
}

TEST_F(ConnectionTestTest, MainTestCountsStillOpenAsFailure) {
    // This test takes no controls: the printer object and the port string must be set on the link
    // beforehand.
    link.CreatePrinterObject("Brisk");
    link.SetCurrentPortString("NET,10.0.0.3");
    auto r = MainConnectionTest(link, prompter, texts);
    EXPECT_TRUE(r.ok);
    // No reply was queued. An open port is enough for success, and silence only changes the second
    // line of the message, not its caption.
    EXPECT_FALSE(r.answered) << "nothing came back";
    EXPECT_EQ(prompter.records().back().caption, "Message");
    EXPECT_EQ(prompter.records().back().text, "Connected\nNo answer");

    // The TSPL path retries once on 5; a printer that still answers 5 fails the test.
    sdk.openResults = {SdkStillOpen, SdkStillOpen};
    const int closesBefore = sdk.count("PortClose");
    r = MainConnectionTest(link, prompter, texts);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, SdkStillOpen);
    EXPECT_EQ(prompter.records().back().caption, "Error");
    // The call list was not emptied, so the count is compared with its earlier value: the failed
    // test must close the port again.
    EXPECT_GT(sdk.count("PortClose"), closesBefore);
}

} // namespace
} // namespace vorn
