/*
 * Tests how printers are found: choosing serial and parallel ports from device data, telling a
 * printer model from its USB identifiers, and reporting USB plug events. The port and model checks
 * run on made-up device lists, so they need no hardware. Model identification takes its rules,
 * devices and texts from the fixture, returns a result and also writes a record file in a folder
 * named after the model; the tests read that file back to check both. Only the last notifier test
 * needs a real udev monitor, and it skips itself without one.
 */
#include "device/discovery.h"
#include "device/fake_sdk.h"
#include "platform/ini.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vorn {
namespace {

TEST(SelectPorts, SerialAndParallelDevices) {
    const std::vector<PortDeviceInfo> devices = {
        {"/dev/ttyS10", "tty", "00:0a", "serial"},
        {"/dev/ttyS0", "tty", "00:05", "serial"},
        {"/dev/ttyS1", "tty", "serial8250", "serial8250"}, // no UART behind it
        {"/dev/ttyUSB0", "tty", "ttyUSB0", "ftdi_sio"},
        {"/dev/ttyACM0", "tty", "1-1:1.0", "cdc_acm"},
        {"/dev/tty1", "tty", "", ""},  // a virtual terminal
        {"/dev/ttyS2", "tty", "", ""}, // no parent device
        {"/dev/lp0", "printer", "parport0", ""},
        {"/dev/usb/lp0", "usbmisc", "1-2:1.0", "usblp"},
        {"/dev/parport0", "ppdev", "parport0", ""},
    };
    // The result is in text order and not in input order: ttyS10 is listed first above but comes
    // after ttyS0 here.
    EXPECT_EQ(SelectPorts("COM", devices),
              (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyS10", "/dev/ttyUSB0"}));
    // A USB printer node counts as a parallel port here, while the raw parport0 node does not.
    EXPECT_EQ(SelectPorts("LPT", devices), (std::vector<std::string>{"/dev/lp0", "/dev/usb/lp0"}));
    EXPECT_TRUE(SelectPorts("TCPIP", devices).empty());
    // Port types are compared with case, so "com" selects nothing, just like the unknown type
    // before it.
    EXPECT_TRUE(SelectPorts("com", devices).empty());
}

// A rule source the tests fill in by hand. With both optional parts left unset it has fixed rules
// only, and the feature lookup finds nothing.
class FixedRules : public UsbIdentityRules {
public:
    std::vector<UsbIdentityRule> rules;
    std::optional<std::string> featureMatch;
    /// A rule that applies on the last device only, to this model, and records nothing.
    std::string lastDeviceModel;
    std::vector<UsbIdentityRule> FixedUsbRules() const override { return rules; }
    std::optional<UsbFeatureMatch> FeatureObjectUsbMatch(std::string_view model, std::string_view identifier,
                                                         bool lastDevice) const override {
        // Tried before the last-device rule, so a device that satisfies both gives the -F name.
        // The text may stand anywhere in the identifier.
        if (featureMatch && identifier.find(*featureMatch) != std::string_view::npos)
            return UsbFeatureMatch{std::string(model) + "-F", *featureMatch, true};
        if (lastDevice && model == lastDeviceModel)
            return UsbFeatureMatch{std::string(model) + "-L", "", false};
        return std::nullopt;
    }
};

class IdentifyUsbModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name make the folder unique, so tests running in parallel do not
        // read each other's records.
        root = std::filesystem::temp_directory_path() /
               ("vorn_usbcheck_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so leftovers of an interrupted run are removed before
        // the test starts.
        std::filesystem::remove_all(root);
        // Each rule begins with its group of models, with a comma on both sides of each name. That
        // allows a whole-name search: ",Alph," is not found in ",Alpha,Beta,", though "Alph" would
        // be.
        rules.rules = {
            {",Alpha,Beta,", "VID_1111&PID_0001", "Alpha-U", "VID_1111&PID_0001"},
            {",Alpha,", "VID_1111&PID_0002", "Alpha-V", "VID_1111&PID_0002"},
            {",Gamma,", "VID_2222&PID_0001", "Gamma-U", "VID_2222&PID_0001"},
        };
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // Gives the value of one key in the model's record. The tests below take an empty string to
    // mean that the key was not written or has been removed.
    std::string record(const std::string& model, const char* key) {
        return ini::readValue((root / model / kUsbCheckRecordFile).string(),
                              "Section_PgmOrCdr__PrtName_UsbVidPidCheck_Res",
                              std::string("Key_PgmOrCdr__PrtName_UsbVidPidCheck_Res__") + key);
    }

    bool rawLineHas(const std::string& model, const std::string& line) {
        std::ifstream in(root / model / kUsbCheckRecordFile);
        std::string l;
        while (std::getline(in, l)) {
            // getline splits at the line feed only, so a record with CR LF line ends would keep
            // the CR and never equal the expected line.
            if (!l.empty() && l.back() == '\r')
                l.pop_back();
            if (l == line)
                return true;
        }
        return false;
    }

    std::filesystem::path root;
    FixedRules rules;
    FakeUsbDeviceList devices;
    MapTextSource texts{{{"Lang_All_00210272_11", "Printer model does not match"}}};
};

// Each case runs one scan and checks the result and the record together. Device order outranks
// rule order: in "lower device index wins" the first device fits the second Alpha rule and the
// second device the first rule, and the answer is Alpha-V. A fixed match records the identifier
// followed by the model name, a feature match the identifier alone.
TEST_F(IdentifyUsbModelTest, Cases) {
    struct Case {
        const char* name;
        const char* model;
        std::vector<std::string> identifiers;
        std::optional<std::string> featureMatch;
        bool matched;
        const char* modelName;
        const char* str;
    };
    const Case cases[] = {
        {"fixed rule",
         "Alpha",
         {"USB\\VID_9999&PID_0001\\x", "USB\\VID_1111&PID_0002\\s"},
         {},
         true,
         "Alpha-V",
         "VID_1111&PID_0002 ,PrtName:Alpha-V"},
        {"lower device index wins",
         "Alpha",
         {"USB\\VID_1111&PID_0002\\a", "USB\\VID_1111&PID_0001\\b"},
         {},
         true,
         "Alpha-V",
         "VID_1111&PID_0002 ,PrtName:Alpha-V"},
        {"lower case does not match",
         "Alpha",
         {"USB\\vid_1111&pid_0001\\a"},
         {},
         false,
         "Alpha",
         "ERROR:PVID does not match this Printer! "},
        {"rule of another group ignored",
         "Beta",
         {"USB\\VID_2222&PID_0001\\a"},
         {},
         false,
         "Beta",
         "ERROR:PVID does not match this Printer! "},
        {"group membership is by whole name",
         "Alph",
         {"USB\\VID_1111&PID_0001\\a"},
         {},
         false,
         "Alph",
         "ERROR:PVID does not match this Printer! "},
        {"feature object match",
         "Delta",
         {"USB\\VID_3333&PID_0042\\a"},
         "VID_3333&PID_0042",
         true,
         "Delta-F",
         "VID_3333&PID_0042"},
        {"no devices", "Alpha", {}, {}, false, "Alpha", "ERROR:PVID does not match this Printer! "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one root, and several use Alpha, so each scan has to replace the Str and
        // No that the case before it left there.
        devices.identifiers = c.identifiers;
        rules.featureMatch = c.featureMatch;
        auto r = IdentifyUsbModel(c.model, devices, rules, texts, root.string());
        EXPECT_EQ(r.matched, c.matched);
        EXPECT_EQ(r.modelName, c.modelName);
        EXPECT_EQ(r.failureText, c.matched ? "" : "Printer model does not match");
        // Read the raw line: the INI reader trims, and the failure text ends with a space.
        EXPECT_TRUE(
            rawLineHas(c.model, std::string("Key_PgmOrCdr__PrtName_UsbVidPidCheck_Res__Str=") + c.str))
            << c.str;
        EXPECT_EQ(record(c.model, "No"), c.matched ? "1" : "0");
        // PrtName keeps the model that was asked for, even when the match yields another name such
        // as Alpha-V.
        EXPECT_EQ(record(c.model, "PrtName"), c.model);
        EXPECT_THAT(
            record(c.model, "Time"),
            ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}-[0-9]{3}"));
    }
}

// A feature rule that applies only on the last device yields its name there, not on an earlier
// device, and leaves the record's Str and No as they were.
TEST_F(IdentifyUsbModelTest, LastDeviceRuleYieldsWithoutRecording) {
    rules.lastDeviceModel = "Delta";
    // Two devices that fit no fixed rule: the last-device rule has to pass over the first and
    // apply on the second.
    devices.identifiers = {"USB\\VID_9999&PID_0001\\a", "USB\\VID_9999&PID_0002\\b"};
    auto r = IdentifyUsbModel("Delta", devices, rules, texts, root.string());
    EXPECT_TRUE(r.matched);
    EXPECT_EQ(r.modelName, "Delta-L");
    EXPECT_EQ(record("Delta", "Str"), "");
    EXPECT_EQ(record("Delta", "No"), "");
    EXPECT_EQ(record("Delta", "PrtName"), "Delta");

    // Without devices there is no last one, so the rule cannot apply and the scan ends as an
    // ordinary failure, which does write No.
    devices.identifiers = {};
    r = IdentifyUsbModel("Delta", devices, rules, texts, root.string());
    EXPECT_FALSE(r.matched);
    EXPECT_EQ(record("Delta", "No"), "0");
}

// The record lists the rules of the model's group under numbered keys. Once the second Alpha rule
// is erased, the next scan has one line to write, and the old Vpid2 must be gone or the record
// would show a rule that no longer exists.
TEST_F(IdentifyUsbModelTest, FamilyLinesAreRewrittenEachScan) {
    devices.identifiers = {};
    IdentifyUsbModel("Alpha", devices, rules, texts, root.string());
    EXPECT_EQ(record("Alpha", "Vpid1"), "VID_1111&PID_0001 ,PrtName:Alpha-U");
    EXPECT_EQ(record("Alpha", "Vpid2"), "VID_1111&PID_0002 ,PrtName:Alpha-V");
    rules.rules.erase(rules.rules.begin() + 1);
    IdentifyUsbModel("Alpha", devices, rules, texts, root.string());
    EXPECT_EQ(record("Alpha", "Vpid2"), "");
}

// The record lives in the user's data folder; the folders made for it let nobody else in.
TEST_F(IdentifyUsbModelTest, RecordFoldersAreTheUsersAlone) {
    // The root is made beforehand with ordinary permissions, so the scan itself creates just the
    // two folders checked below.
    std::filesystem::create_directories(root);
    // Under this mask a plain mkdir would give 0755, so 0700 shows that the permissions are set on
    // purpose. The mask belongs to the whole process and is put back right after the scan.
    const mode_t old = ::umask(022);
    IdentifyUsbModel("Alpha", devices, rules, texts, (root / "PgmOrCdr").string());
    ::umask(old);
    for (const auto& folder : {root / "PgmOrCdr", root / "PgmOrCdr" / "Alpha"}) {
        SCOPED_TRACE(folder.string());
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        // st_mode also holds the file type; the mask leaves the permission bits.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(root / "PgmOrCdr" / "Alpha" / kUsbCheckRecordFile));
}

// The scan folder lies one level down so that an escape lands inside root, where it can be seen.
// Joined to inner, "../escape" would make root/escape, ".." would put the record in root, and an
// empty name or "a/b" would leave something in inner. The three checks at the end cover these
// places.
TEST_F(IdentifyUsbModelTest, ModelNamesThatAreNoFolderWriteNothingOutside) {
    std::filesystem::create_directories(root / "inner");
    for (const char* model : {"../escape", "..", "", "a/b"}) {
        auto r = IdentifyUsbModel(model, devices, rules, texts, (root / "inner").string());
        EXPECT_FALSE(r.matched);
    }
    EXPECT_FALSE(std::filesystem::exists(root / "escape"));
    EXPECT_FALSE(std::filesystem::exists(root / kUsbCheckRecordFile));
    EXPECT_TRUE(std::filesystem::is_empty(root / "inner"));
}

// Only whole devices count: plugging in one device also raises events for its interfaces, and a
// code for those would report the same printer several times.
TEST(UsbNotifier, EventCodes) {
    struct Case {
        const char* action;
        const char* devtype;
        std::optional<int> code;
    };
    const Case cases[] = {{"add", "usb_device", 0x8000},
                          {"remove", "usb_device", 0x8004},
                          {"remove", "usb_interface", std::nullopt},
                          {"add", "usb_interface", std::nullopt},
                          {"change", "usb_device", std::nullopt},
                          {"bind", "usb_device", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(UsbNotifier::EventCode(c.action, c.devtype), c.code) << c.action << " " << c.devtype;
}

TEST(UsbNotifier, DispatchCallsTheRightHandlerAndContainsExceptions) {
    UsbNotifier notifier;
    std::vector<int> arrivals;
    notifier.SetArrivalHandler([&](UsbNotifier& n, int code) {
        EXPECT_EQ(&n, &notifier);
        arrivals.push_back(code);
    });
    // Sent before the arrival so that the list below also proves that a removal does not reach the
    // arrival handler.
    notifier.Dispatch(UsbNotifier::DeviceRemoveComplete); // no removal handler: nothing happens
    notifier.Dispatch(UsbNotifier::DeviceArrival);
    EXPECT_EQ(arrivals, std::vector<int>{0x8000});
    // Dispatch has to swallow what a handler throws, so a failing handler does not break the code
    // that delivers the event.
    notifier.SetRemovalHandler([](UsbNotifier&, int) { throw std::runtime_error("handler bug"); });
    EXPECT_NO_THROW(notifier.Dispatch(UsbNotifier::DeviceRemoveComplete));
}

TEST(UsbNotifier, StartsAndStopsPromptly) {
    UsbNotifier notifier;
    // Some build machines and containers offer no udev monitor; the test is then skipped, not
    // failed.
    if (!notifier.Active())
        GTEST_SKIP() << "udev monitor not available here";
    EXPECT_GE(notifier.Fd(), 0);
    EXPECT_TRUE(notifier.Start());
    // Called with no event arranged, so it has to return even when nothing is waiting, or the test
    // would hang before Stop.
    notifier.ProcessPending();
    notifier.Stop();
}

} // namespace
} // namespace vorn
