// The Ethernet window's readout and Set over the scripted SDK: how replies fill the DHCP choice and
// the address fields, which keys Set writes and with which values, that a row which is no IPv4
// address is refused before anything is sent, and the advanced settings panel's buttons and layout.

#include "tools/network_settings.h"
#include "unit/protocol/link_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorn {
namespace {

// ESC FS (0x1B 0x1C) opens the command. The expected writes below are this prefix, then the key
// and the value, each in double quotes with a space between them, then CR LF.
const std::string kSetval = "\x1B\x1C& V1 setval ";

// Builds one address row from its four fields, leftmost number first. The values stay text, so a
// test can put in something that is no number.
AddressFields Fields(std::string a, std::string b, std::string c, std::string d) {
    return {std::move(a), std::move(b), std::move(c), std::move(d)};
}

class Ethernet : public LinkFixture {
protected:
    Ethernet() {
        texts.set("FormParaSet_Rusk_lblIPAddress", "IP address:");
        texts.set("FormParaSet_Rusk_lblSubnet", "Subnet mask:");
        texts.set("FormParaSet_Rusk_lblDefautGateway", "Default gateway:");
        texts.set("FormNet_MSGAddressInvalid", "{0} {1} is no IPv4 address");
    }
    // The bytes sent to the TSPL fake so far, as one string. They accumulate, so a test that runs
    // Set more than once clears the buffer in between.
    std::string Written() const { return std::string(sdks.tspl.written.begin(), sdks.tspl.written.end()); }

    // A baseline whose three rows are complete and valid, so that a test which spoils one field
    // knows what changed the result.
    EthernetSettings Settings(bool dhcpOn) {
        EthernetSettings s;
        s.dhcpOn = dhcpOn;
        s.ip = Fields("192", "168", "1", "20");
        s.mask = Fields("255", "255", "255", "0");
        s.gateway = Fields("192", "168", "1", "1");
        return s;
    }
};

TEST(EthernetReplies, DhcpChoiceAndAddressFields) {
    EXPECT_TRUE(DhcpOnFromReply("on"));
    EXPECT_FALSE(DhcpOnFromReply("off"));
    // Only the exact "off" selects OFF; "ON" and "OFF" in capitals fall back to ON.
    EXPECT_TRUE(DhcpOnFromReply("ON"));
    EXPECT_TRUE(DhcpOnFromReply("OFF"));
    EXPECT_TRUE(DhcpOnFromReply(""));

    // Replies are read leniently: the parts between dots fill the fields from the left, missing
    // ones stay empty and a fifth is dropped. No range is checked, so 333 is kept. Length counts
    // too: "1.22.333" has 8 characters and fills three fields, while "1.2.3" has 5 and fills none.
    const struct {
        std::string reply;
        AddressFields fields;
    } cases[] = {
        {"10.0.0.1", Fields("10", "0", "0", "1")},
        {"1.2.3", Fields("", "", "", "")}, // 5 characters: too short to be an address
        {"192.168.1.20.", Fields("192", "168", "1", "20")},
        {"1.22.333", Fields("1", "22", "333", "")},
        {"10.0.0.1\r\n", Fields("10", "0", "0", "1")},
        {"1.2.3.4.5", Fields("1", "2", "3", "4")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressFieldsFromReply(c.reply), c.fields) << c.reply;
}

TEST(EthernetReplies, DottedAddressesTypedInOnePiece) {
    EXPECT_EQ(ParseDottedAddress("10.0.0.5"), Fields("10", "0", "0", "5"));
    // Unlike the reply reader above, ParseDottedAddress takes the whole text or nothing. A
    // trailing dot, a fifth part or a leading space, which a lenient split would get past, gives
    // nullopt here, and so does a number above 255.
    for (const char* bad : {"10.0.0", "10.0.0.5.", "10.0.0.256", "10.0.-1.5", "a.b.c.d", "1..2.3", "",
                            "1.2.3.4.5", "1234.0.0.1", " 10.0.0.5"})
        EXPECT_EQ(ParseDottedAddress(bad), std::nullopt) << bad;
    EXPECT_EQ(DottedAddress(Fields("10", "0", "0", "5")), "10.0.0.5");
    // One missing field gives an empty string, not a shortened address such as "10.0.5".
    EXPECT_EQ(DottedAddress(Fields("10", "0", "", "5")), "");
    // Blanks around a number and leading zeros are tolerated. The upper limit is 255, and "1e2"
    // fails although a floating-point parser would read it as 100.
    EXPECT_TRUE(AddressValid(Fields(" 1", "2 ", "003", "255")));
    EXPECT_FALSE(AddressValid(Fields("1", "2", "3", "256")));
    EXPECT_FALSE(AddressValid(Fields("1", "2", "3", "1e2")));
}

TEST_F(Ethernet, ReadFillsTheWindowFromFourQuestions) {
    // The fake hands out replies in the order they were queued, so this order has to match the
    // questions: DHCP, IP, mask, gateway.
    sdks.tspl.queueRead("off");
    sdks.tspl.queueRead("10.0.0.5");
    sdks.tspl.queueRead("255.255.0.0");
    sdks.tspl.queueRead("1.2.3");
    const EthernetReadResult read = ReadEthernetSettings(ctx);
    ASSERT_TRUE(read.portOpened);
    EXPECT_FALSE(read.settings.dhcpOn);
    EXPECT_EQ(read.settings.ip, Fields("10", "0", "0", "5"));
    EXPECT_EQ(read.settings.mask, Fields("255", "255", "0", "0"));
    EXPECT_EQ(read.settings.gateway, Fields("", "", "", ""));
    // The raw reply is kept even where it was too short to fill the gateway fields.
    EXPECT_EQ(read.replies[3], "1.2.3");
    EXPECT_EQ(Written(), "\x1B\x1C& V1 getval \"eth_dhcp\"\r\n\x1B\x1C& V1 getval \"eth_ip\"\r\n"
                         "\x1B\x1C& V1 getval \"eth_mask\"\r\n\x1B\x1C& V1 getval \"eth_gateway\"\r\n");
    // One open port serves the four questions; it is closed and the SDK object destroyed once, at
    // the end.
    EXPECT_EQ(sdks.tspl.count("PortClose"), 1);
    EXPECT_EQ(sdks.tspl.count("PrinterDestroy"), 1);
}

TEST_F(Ethernet, APortThatDoesNotOpenLeavesTheWindowEmpty) {
    sdks.tspl.openResults = {-11};
    const EthernetReadResult read = ReadEthernetSettings(ctx);
    EXPECT_FALSE(read.portOpened);
    // With no port there is nothing to parse, so the result equals a default-constructed
    // EthernetSettings.
    EXPECT_EQ(read.settings, EthernetSettings{});
    EXPECT_EQ(prompter.recordsOf(PromptRecord::Kind::Error).size(), 1u);
}

// The address values go out with a dot after the last number, as in "255.255.255.0."; the reply
// reader accepts that same form. A row with a blank field is skipped silently, whereas a filled
// row that is no address is refused, which the next test covers.
TEST_F(Ethernet, SetWritesTheRowsTheDhcpChoiceAllows) {
    const struct {
        bool dhcpOn;
        std::function<void(EthernetSettings&)> edit;
        std::string written;
    } cases[] = {
        // DHCP on: the mask and gateway when complete, never the IP address.
        {true, [](EthernetSettings&) {},
         kSetval + "\"eth_dhcp\" \"on\"\r\n" + kSetval + "\"eth_mask\" \"255.255.255.0.\"\r\n" + kSetval +
             "\"eth_gateway\" \"192.168.1.1.\"\r\n"},
        {false, [](EthernetSettings&) {},
         kSetval + "\"eth_dhcp\" \"off\"\r\n" + kSetval + "\"eth_ip\" \"192.168.1.20.\"\r\n" + kSetval +
             "\"eth_mask\" \"255.255.255.0.\"\r\n" + kSetval + "\"eth_gateway\" \"192.168.1.1.\"\r\n"},
        // One gateway field empty: the gateway is left as it is.
        {false, [](EthernetSettings& s) { s.gateway[2] = " "; },
         kSetval + "\"eth_dhcp\" \"off\"\r\n" + kSetval + "\"eth_ip\" \"192.168.1.20.\"\r\n" + kSetval +
             "\"eth_mask\" \"255.255.255.0.\"\r\n"},
        // DHCP on: an IP row that is no address is not sent, so it is not refused either.
        {true, [](EthernetSettings& s) { s.ip[0] = "999"; },
         kSetval + "\"eth_dhcp\" \"on\"\r\n" + kSetval + "\"eth_mask\" \"255.255.255.0.\"\r\n" + kSetval +
             "\"eth_gateway\" \"192.168.1.1.\"\r\n"},
    };
    for (const auto& c : cases) {
        sdks.tspl.written.clear();
        // Each pass needs a TSPL object of its own to write through, whatever the previous Set
        // left behind.
        EnsureTsplObject();
        EthernetSettings settings = Settings(c.dhcpOn);
        c.edit(settings);
        const EthernetWriteResult result = WriteEthernetSettings(ctx, settings);
        EXPECT_TRUE(result.portOpened);
        EXPECT_FALSE(result.refused || result.failure);
        EXPECT_EQ(Written(), c.written);
        // The DHCP choice goes first in each case. The keys in sent include their double quotes,
        // just as they are written.
        EXPECT_EQ(result.sent.front(),
                  (std::pair<std::string, std::string>{"\"eth_dhcp\"", c.dhcpOn ? "on" : "off"}));
    }
    EXPECT_TRUE(prompter.records().empty());
}

// Each case spoils one field of one row with DHCP off, so that the three rows are due to be sent
// and therefore checked. The message shows the row as typed, wrong field included.
TEST_F(Ethernet, ARowThatIsNoAddressIsRefusedByNameBeforeAnythingIsSent) {
    const struct {
        EthernetAddress row;
        std::size_t field;
        std::string value, text;
    } cases[] = {
        {EthernetAddress::Ip, 3, "256", "IP address 192.168.1.256 is no IPv4 address"},
        {EthernetAddress::Mask, 0, "25a", "Subnet mask 25a.255.255.0 is no IPv4 address"},
        {EthernetAddress::Gateway, 1, "-1", "Default gateway 192.-1.1.1 is no IPv4 address"},
    };
    for (const auto& c : cases) {
        EthernetSettings settings = Settings(false);
        settings.Row(c.row)[c.field] = c.value;
        const EthernetWriteResult result = WriteEthernetSettings(ctx, settings);
        ASSERT_TRUE(result.refused);
        EXPECT_EQ(*result.refused, (ToolMessage{"FormNet_MSGAddressInvalid", c.text, true}));
        EXPECT_FALSE(result.portOpened);
    }
    // Counted after the loop, so this covers the three refusals together: the rows are checked
    // before the port is touched.
    EXPECT_EQ(sdks.tspl.count("PortOpen"), 0);
    EXPECT_TRUE(sdks.tspl.written.empty());
}

TEST_F(Ethernet, AFailedWriteStopsSetAndSaysSo) {
    // The first write, the DHCP choice, succeeds and the second, the IP address, fails. Hence one
    // entry in sent but two WriteData calls: the mask and gateway are not tried.
    sdks.tspl.writeResults = {SdkOk, SdkWriteFailed};
    const EthernetWriteResult result = WriteEthernetSettings(ctx, Settings(false));
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->key, "_Err_WriteData");
    // rfind with position 0 is a "starts with" test; what follows the prefix is left open.
    EXPECT_EQ(result.failure->text.rfind("Write failed:", 0), 0u);
    EXPECT_EQ(result.sent.size(), 1u);
    EXPECT_EQ(sdks.tspl.count("WriteData"), 2);
    EXPECT_EQ(sdks.tspl.count("PortClose"), 1);
}

TEST(AdvancedPanel, ButtonsPerModelAndDebugMode) {
    using B = AdvancedButton;
    EXPECT_EQ(AdvancedButtonsFor("Pavoline-420", false), (std::vector<B>{B::FactoryPara, B::Ethernet}));
    // The L model has no Ethernet button although its name begins with "Pavoline-420", so matching
    // on that prefix alone would give it one.
    EXPECT_EQ(AdvancedButtonsFor("Pavoline-420L", false), (std::vector<B>{B::FactoryPara}));
    EXPECT_EQ(AdvancedButtonsFor("Ulva-460", false), (std::vector<B>{B::Ethernet}));
    EXPECT_EQ(AdvancedButtonsFor("Kemp-310BT", false), (std::vector<B>{B::BtFunction}));
    // DebugMode appends the factory button after the model's own; the comparison is of vectors, so
    // the order counts.
    EXPECT_EQ(AdvancedButtonsFor("Kemp-310BT", true), (std::vector<B>{B::BtFunction, B::FactoryPara}));
    EXPECT_TRUE(AdvancedButtonsFor("Kemp-310", false).empty());
    EXPECT_TRUE(HasEthernetWindow("Ulva-460"));
    EXPECT_FALSE(HasEthernetWindow("Pavoline-420L"));
}

TEST(AdvancedPanel, TwoColumnsFilledRowByRow) {
    using B = AdvancedButton;
    // With buttons of 150 by 40 and gaps of 30, the second column starts at 30 + 150 + 30 = 210
    // and the second row at 30 + 40 + 30 = 100. The width is 2 * 150 + 90 = 390. The height has
    // room for one row more than is filled: three rows for two used, two rows for one.
    const AdvancedLayout three =
        LayoutAdvancedButtons({B::BtFunction, B::FactoryPara, B::Ethernet}, 150, 40, false);
    EXPECT_EQ(three.places, (std::vector<ButtonPlace>{{30, 30}, {210, 30}, {30, 100}}));
    EXPECT_EQ(three.clientWidth, 390);
    EXPECT_EQ(three.clientHeight, 3 * 40 + 90);
    const AdvancedLayout one = LayoutAdvancedButtons({B::Ethernet}, 150, 40, false);
    EXPECT_EQ(one.places, (std::vector<ButtonPlace>{{30, 30}}));
    EXPECT_EQ(one.clientHeight, 2 * 40 + 90);
    // DebugMode: the production-line button takes its cell of a three-column grid.
    const AdvancedLayout debug = LayoutAdvancedButtons({B::BtFunction, B::FactoryPara}, 150, 40, true);
    // The second place fits a margin and gap of 6: x = 6 + 150 + 6 = 162, y = 6. The first button
    // keeps its usual place.
    EXPECT_EQ(debug.places, (std::vector<ButtonPlace>{{30, 30}, {162, 6}}));
}

TEST_F(Ethernet, ThePanelsPortCheckOpensThroughTheTsplObjectAndCloses) {
    // Protocol 3 is the CPCL one, chosen so that a check going by the current language would open
    // the CPCL object and break the count of 0 below.
    link.SetCurrentProtocol(3);
    EXPECT_EQ(EthernetPortCheck(link), SdkOk);
    EXPECT_EQ(sdks.tspl.count("PortOpen"), 1);
    EXPECT_EQ(sdks.tspl.count("PortClose"), 1);
    EXPECT_EQ(sdks.cpcl.count("PortOpen"), 0);
    sdks.tspl.openResults = {-11};
    // The SDK's own code is returned unchanged, and the user sees one error box.
    EXPECT_EQ(EthernetPortCheck(link), -11);
    EXPECT_EQ(prompter.recordsOf(PromptRecord::Kind::Error).size(), 1u);
}

} // namespace
} // namespace vorn
