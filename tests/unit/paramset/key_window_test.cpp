// Rules of the key-by-key windows that need no printer: units, the Bluetooth name, the anti-adhesive
// hint, the list rules of the full named-key window, and its settings files.

#include "param_fixture.h"
#include "paramset/named_key_windows.h"
#include "paramset/numbered_key_windows.h"
#include "paramset/settings_file.h"
#include "platform/text_fill.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Conversions work on text in both directions, and the resolution picks the ratio: the rows fit
// 11.8 dots per millimetre at 300 dpi, 8 at 203 and 23.6 at 600.
TEST(KeyWindowRules, MillimetresAndDotsByResolution) {
    struct Case {
        const char* dpi;
        const char* mm;
        const char* dots;
    };
    // At 300 dpi 104 mm is 1227.2 dots and becomes 1227. An empty resolution gives the same 832 as
    // 203 dpi, negative lengths keep their sign, and an empty length stays empty instead of
    // turning into 0.
    const Case toDots[] = {{"300", "104", "1227"}, {"203", "104", "832"},  {"", "104", "832"},
                           {"600", "10", "236"},   {"300", "-15", "-177"}, {"300", "", ""}};
    for (const auto& c : toDots)
        EXPECT_EQ(MillimetresToDots(c.mm, c.dpi), c.dots) << c.dpi << " " << c.mm;
    // The way back is not a plain cut-off. At 203 dpi, 831 dots are 103.875 mm and give 103, and
    // -23 dots are -2.875 mm and give -2, so the fraction is dropped towards zero. At 300 dpi,
    // 1227 dots are about 103.98 mm and must still give 104, or a width would shrink each time it
    // is converted there and back.
    const Case toMm[] = {{"300", "104", "1227"},
                         {"203", "103", "831"},
                         {"600", "10", "236"},
                         {"203", "-3", "-24"},
                         {"203", "-2", "-23"}};
    for (const auto& c : toMm)
        EXPECT_EQ(DotsToMillimetres(c.dots, c.dpi), c.mm) << c.dpi << " " << c.dots;
}

// The suffix is a dash and four characters. It is removed only when something is left in front of
// it: "AB-1234" becomes "AB", while the five characters of "-1234" would leave an empty name and
// so stay as they are.
TEST(KeyWindowRules, TheBluetoothNameLosesThePrintersSuffix) {
    EXPECT_EQ(ShownBluetoothName("Printer-1A2B"), "Printer");
    EXPECT_EQ(ShownBluetoothName("AB-1234"), "AB");
    EXPECT_EQ(ShownBluetoothName("ABCDE"), "ABCDE");
    EXPECT_EQ(ShownBluetoothName("-1234"), "-1234") << "five characters are too short";
    EXPECT_EQ(ShownBluetoothName(""), "");
}

// Builds named-key windows over the fake SDKs and makes settings files for them. The tests share
// one valid file, change a single entry of it by position and check both the result and the state
// of the window.
class NamedWindow : public ParamFixture {
protected:
    std::unique_ptr<NamedKeyWindow> Lirn(const std::string& model = "Test-1") {
        return std::make_unique<NamedKeyWindow>(NamedWindowKind::Lirn, Env(model));
    }
    /// A full window showing the lists of a ZPL printer (31 densities, the ZPL code pages), as after
    /// reading one.
    std::unique_ptr<NamedKeyWindow> ZplLirn() {
        // A new window starts with the TSPL lists. Choosing ZPL is what swaps them, so the density
        // and code page indexes of FieldFile() fit only after this edit.
        auto w = Lirn();
        EXPECT_EQ(w->Edit("cmbProtocol", "ZPL"), "ZPL");
        return w;
    }
    /// The text of what keeps `text` from loading ("" when it loads).
    std::string LoadProblem(NamedKeyWindow& w, std::string_view text) {
        // An empty optional means the file was loaded; a problem is turned into English text,
        // because `shipped` reads section 1033 by default.
        const auto problem = w.LoadSettings(text);
        return problem ? SettingsFileProblemText(shipped, *problem) : std::string();
    }

    // Writes the entries in the order given, with CRLF line ends and no spaces around the equals
    // sign. The round-trip test compares whole files, so order and line ends must be just what
    // SaveSettings() writes.
    static std::string File(const std::vector<std::pair<std::string, std::string>>& lines) {
        std::string out = "[params]\r\n";
        for (const auto& [key, value] : lines)
            out += key + "=" + value + "\r\n";
        return out;
    }

    static std::vector<std::pair<std::string, std::string>> FieldFile() {
        return {{"gpbReprintWhenError", "1"},
                {"g5", "2"},
                {"gpbPrintType", "0"},
                {"gpbAutoPosition", "1"},
                {"RadioGroup1", "1"},
                {"txtTearOff", "-15"},
                {"cmbPrintMode", "2"},
                {"cmbJudgePaperMode", "1"},
                {"cmbDensity", "25"},
                {"cmbHeatAdj", "12"},
                {"cmbPrintSpeed", "1"},
                {"cmbProtocol", "1"},
                {"txtZPrintWidth", "104"},
                {"txtZPrintHeight", "150"},
                {"txtDRowOffset", "-3"},
                {"txtDColumnOffset", "4"},
                {"cmbCodepage", "13"},
                {"cmbDHCP", "1"},
                {"txtIP1", "192"},
                {"txtIP2", "168"},
                {"txtIP3", "1"},
                {"txtIP4", "20"},
                {"txtSubnet1", "255"},
                {"txtSubnet2", "255"},
                {"txtSubnet3", "255"},
                {"txtSubnet4", "0"},
                {"txtGateway1", "192"},
                {"txtGateway2", "168"},
                {"txtGateway3", "1"},
                {"txtGateway4", "1"},
                {"cmbBaudrate", "4"},
                {"cmbDataBits", "1"},
                {"cmbStopBits", "0"},
                {"cmbParity", "2"},
                {"txtBTName", "Lab-3"},
                {"txtBTPWD", "2468"},
                {"cmbReleasePaper", "30"}};
    }
};

// Loads a full file, looks at a few settings whose stored form differs from the shown one, then
// saves and expects the same bytes back. Both ways of saving, the window's own method and the free
// function, must agree.
TEST_F(NamedWindow, ASettingsFileRoundTripsByteForByte) {
    auto w = ZplLirn();
    const std::string file = File(FieldFile());
    ASSERT_EQ(LoadProblem(*w, file), "");
    EXPECT_EQ(Value(*w, "cmbDensity"), "25") << "an index of the 31 densities the window shows";
    EXPECT_EQ(Value(*w, "cmbCodepage"), "Latin(1252)") << "an index of the ZPL code pages";
    // The four stored parts txtIP1 to txtIP4 are joined into the one address field that the window
    // shows.
    EXPECT_EQ(Value(*w, "txtIP"), "192.168.1.20");
    // The file holds cmbDHCP=1, an index, and the address field is open for typing only with DHCP
    // off. Loading therefore has to run the same rule as an edit by the user.
    EXPECT_TRUE(w->Model().Find("txtIP")->enabled) << "the DHCP rule after loading";
    EXPECT_NE(Value(*w, "txtTip_ReleasePaper").find("30"), std::string::npos) << "the hint follows";
    EXPECT_EQ(w->SaveSettings(true), file);
    EXPECT_EQ(SaveSettingsFile(*w, true), file) << "the window's own format, not ours";

    // A file without a password leaves the password; without --show-secrets none is stored.
    auto withoutPassword = FieldFile();
    // Entry 35 is txtBTPWD. Its key stays in the file with nothing after the equals sign, and
    // loading that must keep the 2468 from the file before it.
    withoutPassword[35].second = "";
    ASSERT_EQ(LoadProblem(*w, File(withoutPassword)), "");
    EXPECT_EQ(Value(*w, "txtBTPWD"), "2468");
    // The window still holds 2468 at this point, so an empty password in the saved text shows that
    // the argument false leaves it out while the key line remains.
    EXPECT_EQ(w->SaveSettings(false), File(withoutPassword));
}

// A file is taken as a whole or not at all. Each bad file must be reported with the line of its
// first problem, and the window must afterwards save exactly what it saved before.
TEST_F(NamedWindow, AFileThatCannotBeLoadedSaysWhereAndLoadsNothing) {
    struct Case {
        const char* what;
        std::string text;
        const char* line;
    };
    auto outOfRange = FieldFile();
    outOfRange[8].second = "40";
    auto badPart = FieldFile();
    badPart[20].second = "300";
    auto badTearOff = FieldFile();
    badTearOff[5].second = "-500";
    auto unknown = FieldFile();
    unknown[3].first = "gpbAutoPositionX";
    std::string malformed = File(FieldFile());
    malformed.insert(malformed.find("cmbDensity"), "garbage\r\n");
    const Case cases[] = {
        {"an index past its list", File(outOfRange), "line 10:"},
        {"an address part past 255", File(badPart), "line 22:"},
        {"a tear-off past its range", File(badTearOff), "line 7:"},
        {"an unknown key", File(unknown), "line 5:"},
        {"a line without =", malformed, "line 10:"},
        {"a value outside [params]", "cmbDensity=3\r\n", "line 1:"},
    };
    for (const auto& c : cases) {
        // A fresh window for each case keeps anything a failed load left behind from hiding in, or
        // spoiling, the next case.
        auto w = ZplLirn();
        // Saving with secrets makes the snapshot cover the password as well.
        const std::string before = w->SaveSettings(true);
        const std::string error = LoadProblem(*w, c.text);
        EXPECT_EQ(error.rfind(c.line, 0), 0u) << c.what << ": " << error;
        EXPECT_EQ(w->SaveSettings(true), before) << c.what << ": nothing loaded";
    }
    // The window read a TSPL printer: its 16 densities hold no 25, and loading does not switch the
    // lists to the file's command set.
    auto tspl = Lirn();
    // The same file loads with the ZPL lists. Here index 25 is checked against the 16 TSPL
    // densities, 0 to 15, although the file itself names another command set three lines further
    // down.
    const std::string before = tspl->SaveSettings(true);
    EXPECT_EQ(LoadProblem(*tspl, File(FieldFile())), "line 10: cmbDensity=25 is no item of its list (0..15)");
    EXPECT_EQ(tspl->SaveSettings(true), before);
    // Case of the keys, comments, blank lines and a byte-order mark are the INI file's own.
    auto w = Lirn();
    // A file may hold only some of the keys. This one has a byte-order mark, a comment, a blank
    // line, a section and key in other case, and spaces around the equals sign, and must still set
    // the density.
    EXPECT_EQ(LoadProblem(*w, "\xEF\xBB\xBF; saved on site\r\n\r\n[Params]\r\ncmbdensity = 3\r\n"), "");
    EXPECT_EQ(Value(*w, "cmbDensity"), "3");
}

// Builds the expected message by hand from the language file and compares it with
// SettingsFileProblemText() in three languages, so the kind of problem, its line and its filled-in
// values are all checked.
TEST_F(NamedWindow, ALoadProblemIsToldInTheUsersLanguage) {
    // The text is the language file's, with the line, key and value put in; nothing of it is English
    // under another language.
    struct Case {
        const char* what;
        std::string text;
        const char* problemKey;
        std::vector<std::string> filled; ///< {0} key, {1} value, {2} detail
    };
    auto outOfRange = FieldFile();
    outOfRange[8].second = "40";
    auto unknown = FieldFile();
    unknown[3].first = "gpbAutoPositionX";
    auto badPart = FieldFile();
    badPart[20].second = "300";
    auto badTearOff = FieldFile();
    badTearOff[5].second = "-500";
    // The detail depends on the kind of problem: the last valid index for a list (30 for 31
    // densities), the allowed range for a number, and nothing for an unknown key or an address
    // part.
    const Case cases[] = {
        {"an index past its list",
         File(outOfRange),
         "_Err_SettingsFile_NotInList",
         {"cmbDensity", "40", "30"}},
        {"an unknown key", File(unknown), "_Err_SettingsFile_UnknownKey", {"gpbAutoPositionX", "", ""}},
        {"an address part past 255",
         File(badPart),
         "_Err_SettingsFile_NotAddressPart",
         {"txtIP3", "300", ""}},
        {"a tear-off past its range",
         File(badTearOff),
         "_Err_SettingsFile_OutOfRange",
         {"txtTearOff", "-500", "-120..120"}},
    };
    for (const char* lcid : {"2052", "1033", "1028"}) {
        const ShippedTexts texts(lcid);
        for (const auto& c : cases) {
            auto w = ZplLirn();
            const auto problem = w->LoadSettings(c.text);
            ASSERT_TRUE(problem.has_value()) << c.what;
            std::string expected = texts.textOf(c.problemKey);
            // A key without a text would make the expected message empty, so the case stops here
            // with the language and key named.
            ASSERT_FALSE(expected.empty()) << lcid << " " << c.problemKey;
            // The position in `filled` is the number of the placeholder, so {0} is the key, {1}
            // the value and {2} the detail.
            for (std::size_t i = 0; i < c.filled.size(); ++i)
                expected = ReplaceAll(expected, "{" + std::to_string(i) + "}", c.filled[i]);
            std::string line = texts.textOf("_Err_SettingsFile_Line");
            // The line number goes in first and the finished message second. In the other order, a
            // {0} inside the message would be replaced by the line number too.
            line = ReplaceAll(ReplaceAll(line, "{0}", std::to_string(problem->line)), "{1}", expected);
            EXPECT_EQ(SettingsFileProblemText(texts, *problem), line) << lcid << " " << c.what;
            // Section 1033 is the English one that `shipped` reads, so there the two texts are
            // equal by design and the comparison is left out.
            if (std::string_view(lcid) != "1033")
                EXPECT_NE(SettingsFileProblemText(texts, *problem),
                          SettingsFileProblemText(shipped, *problem))
                    << lcid << " " << c.what << ": not the English text";
        }
    }
    // Every problem has its text in every language.
    for (int k = 0; k <= static_cast<int>(SettingsFileProblemKind::Fixed); ++k)
        for (const char* lcid : {"2052", "1033", "1028"})
            EXPECT_FALSE(ShippedTexts(lcid)
                             .textOf(SettingsFileProblemKey(static_cast<SettingsFileProblemKind>(k)))
                             .empty())
                << lcid << " kind " << k;
}

// No value means that the name is accepted. A name with a space gets the text of msgASCIIFileName,
// and one of 34 characters with its extension gets a message that mentions 33.
TEST_F(NamedWindow, FileNamesTheDialogRefuses) {
    EXPECT_FALSE(SettingsFileNameProblem(shipped, "/tmp/site-a.ini"));
    EXPECT_EQ(SettingsFileNameProblem(shipped, "/tmp/a b.ini"), shipped.textOf("msgASCIIFileName"));
    const auto tooLong = SettingsFileNameProblem(shipped, "/tmp/" + std::string(30, 'x') + ".ini");
    ASSERT_TRUE(tooLong.has_value());
    EXPECT_NE(tooLong->find("33"), std::string::npos);
}

TEST_F(NamedWindow, TheCommandSetChoosesTheDensityAndCodePageLists) {
    // The list must be set before Lirn() builds the window, because the choices of cmbProtocol are
    // checked right after construction.
    lists["LirnParaSetProList"] = "TSPL,ZPL,DPL";
    auto w = Lirn();
    ASSERT_EQ(w->Model().Find("cmbProtocol")->choices, (std::vector<std::string>{"TSPL", "ZPL", "DPL"}));
    w->Edit("cmbProtocol", "ZPL");
    EXPECT_EQ(w->Model().Find("cmbDensity")->choices.size(), 31u);
    // Changing the command set also moves the selection: 15 with the 31 ZPL densities, then 7 with
    // the 16 of DPL. As 15 would still be a valid index among 16, the 7 shows that the density is
    // set anew and not merely cut to fit.
    EXPECT_EQ(Value(*w, "cmbDensity"), "15");
    EXPECT_EQ(w->Model().Find("cmbCodepage")->choices.size(), 21u);
    w->Edit("cmbProtocol", "DPL");
    EXPECT_EQ(w->Model().Find("cmbDensity")->choices.size(), 16u);
    EXPECT_EQ(Value(*w, "cmbDensity"), "7");
    EXPECT_EQ(w->Model().Find("cmbCodepage")->choices.size(), 29u) << "the third item takes the EPL list";
    // Label paper is detected through the paper.
    w->Edit("cmbJudgePaperMode", shipped.textOf("_PaperType_Label"));
    EXPECT_EQ(Value(*w, "RadioGroup1"), shipped.textOf("FormParaSet_Lirn_RadioGroup1_Item2"));
    w->Edit("cmbJudgePaperMode", shipped.textOf("_PaperType_Receipt"));
    EXPECT_EQ(Value(*w, "RadioGroup1"), shipped.textOf("FormParaSet_Lirn_RadioGroup1_Item1"));
    // The addresses are typed only with DHCP off.
    w->Edit("cmbDHCP", "ON");
    EXPECT_FALSE(w->Model().Find("txtIP")->enabled);
    w->Edit("cmbDHCP", "OFF");
    EXPECT_TRUE(w->Model().Find("txtIP")->enabled);
}

// Compares two models under the same catalogue lists. Lirn-412 is named in both lists and belongs
// to built-in groups that open further settings; Lirn-612 is in neither list and shows the plain
// state.
TEST_F(NamedWindow, ModelRulesOfTheFullWindow) {
    // OnlyChinese takes away the choice of language and code page, while NotHaveBT hides the
    // Bluetooth page and with it the need for a password before Set.
    lists["OnlyChinese"] = "Lirn-412,";
    lists["NotHaveBT"] = ",Lirn-412,";
    auto w = Lirn("Lirn-412");
    EXPECT_FALSE(w->Model().FindGroup("gpbLanguage")->visible);
    EXPECT_FALSE(w->Model().Find("cmbCodepage")->enabled);
    const auto& pages = w->Model().pages;
    EXPECT_FALSE(std::find_if(pages.begin(), pages.end(), [](const SettingsPage& p) {
                     return p.control == "tabsUserParaBt";
                 })->visible);
    EXPECT_FALSE(w->SetRefusal()) << "no Bluetooth: no password needed";
    EXPECT_TRUE(w->HasSettingsFiles()) << "Lirn-412 is in the dots group";
    EXPECT_TRUE(w->Model().Shown(*w->Model().Find("txtZPrintWidth")));
    EXPECT_TRUE(w->Model().Find("cmbReleasePaper")->enabled) << "GroupLirnAntiAdhesive";
    auto plain = Lirn("Lirn-612");
    EXPECT_FALSE(plain->HasSettingsFiles());
    // The length of the list and the right to change it are separate rules: this model has all 256
    // choices, yet the control is disabled and its note says that it is read-only.
    EXPECT_EQ(plain->Model().Find("cmbReleasePaper")->choices.size(), 256u) << "GroupAntiAdhesive255";
    EXPECT_FALSE(plain->Model().Find("cmbReleasePaper")->enabled);
    EXPECT_EQ(plain->Model().Find("cmbReleasePaper")->note,
              shipped.textOf("FormParaSet_Lirn_lblReleasePaperReadOnly"));
}

TEST_F(NamedWindow, TheAntiAdhesiveHintNamesTheMinutes) {
    // Zero has a wording of its own, put together from three texts; another value is told as a
    // number of minutes.
    EXPECT_EQ(AntiAdhesiveHint(shipped, "0"), shipped.textOf("Lang_All_00210024_11") +
                                                  shipped.textOf("Lang_All_00010002_11") +
                                                  shipped.textOf("Lang_All_00210026_11"));
    EXPECT_NE(AntiAdhesiveHint(shipped, "12").find("12 minutes"), std::string::npos);
    // The fixture answers 0 for a permission that is not set, so both numbers have to be put in
    // the map for the feature to count as supported with a limit of 255.
    permissions["0135000001"] = 1;
    permissions["0135000052"] = 1;
    const ParamWindowEnv env = Env();
    EXPECT_TRUE(AntiAdhesiveSupported(env));
    EXPECT_EQ(AntiAdhesiveLimit(env), 255);
}

// A write that breaks off in the middle must end as one failure for the user: one error box, no
// success box and no reset of the printer, even though the remaining keys are still sent. Both
// window kinds go through the same steps.
TEST_F(NamedWindow, AWriteThatFailsPartOfTheWayIsAFailureAndTheSettingsAreNotApplied) {
    for (const NamedWindowKind kind : {NamedWindowKind::Lirn, NamedWindowKind::Kemp}) {
        SCOPED_TRACE(kind == NamedWindowKind::Lirn ? "Lirn" : "Kemp");
        NamedKeyWindow w(kind, Env());
        w.Edit("txtBTPWD", "1234"); // where the window has one, Set needs all four digits
        EnsureTsplObject();
        // The printer takes three frames, then the connection is gone (a printer switched off).
        sdks.tspl.writeResults = {SdkOk, SdkOk, SdkOk, SdkWriteFailed, SdkWriteFailed};
        // The records are emptied just before Write(), so the counts and texts below come from
        // that call alone and not from the setup.
        sdks.tspl.calls.clear();
        sdks.tspl.written.clear();
        prompter.clear();
        EXPECT_EQ(w.Write().status, WriteStatus::Failed);
        const auto errors = prompter.recordsOf(PromptRecord::Kind::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].text, shipped.textOf("_Err_WriteData"));
        EXPECT_TRUE(prompter.recordsOf(PromptRecord::Kind::Information).empty()) << "no success box";
        EXPECT_GT(sdks.tspl.count("WriteData:"), 5) << "the rest of the keys were still tried";
        const std::string written(sdks.tspl.written.begin(), sdks.tspl.written.end());
        // This command must appear among the written bytes even though the write failed, which
        // shows that the settings themselves were sent and only the closing reset was held back.
        EXPECT_NE(written.find("setval \"ppl\""), std::string::npos);
        EXPECT_EQ(written.find("reset_printer"), std::string::npos) << "no reset after a failed Set";
    }
}

// Reads the same six keys twice, first with the port free and then with it held. The difference in
// open and close calls shows who owns the port.
TEST_F(NamedWindow, TheTulkarReadClosesOnlyAPortItOpened) {
    link.SetCurrentPortString("NET,127.0.0.1:9100");
    // The six keys every Tulkar read asks: density, speed, baud rate, buzzer, back-light, print stop.
    const auto answerSixKeys = [this] {
        // The replies are used in the order in which the window asks, so this order must follow
        // its keys. The last one has two bytes, low byte first: {5, 0} is 5, whereas the other
        // order would give 1280.
        for (std::vector<std::uint8_t> reply : {std::vector<std::uint8_t>{4}, {6}, {1}, {2}, {3}, {5, 0}})
            sdks.tspl.reads.push_back(FakeRead{reply});
    };
    // Not held: one open and one close for all the keys, through the object, which stays.
    {
        NumberedKeyWindow tulkar(NumberedWindowKind::Tulkar, Env("Tulkar-T1"));
        answerSixKeys();
        sdks.tspl.calls.clear();
        ASSERT_TRUE(tulkar.Read().ok);
        EXPECT_EQ(Value(tulkar, "cmbDensity"), "4");
        EXPECT_EQ(Value(tulkar, "txtPrintToStop"), "5");
        EXPECT_EQ(sdks.tspl.count("ReadData"), 6);
        EXPECT_EQ(sdks.tspl.count("PortOpen"), 1);
        EXPECT_EQ(sdks.tspl.count("PortClose"), 1);
        EXPECT_EQ(sdks.tspl.count("PrinterDestroy"), 0) << "the SDK object outlives the read";
        // After the read no SDK kind is open on the link, so the port is free again for the next
        // user.
        EXPECT_FALSE(link.OpenSdkKind().has_value());
    }
    // Held by someone else: the read uses the open port and leaves it open.
    ASSERT_TRUE(link.HoldPort());
    NumberedKeyWindow tulkar(NumberedWindowKind::Tulkar, Env("Tulkar-T1"));
    answerSixKeys();
    // Clearing after HoldPort() keeps the holder's own open out of the counts that follow.
    sdks.tspl.calls.clear();
    ASSERT_TRUE(tulkar.Read().ok);
    EXPECT_EQ(sdks.tspl.count("ReadData"), 6);
    EXPECT_EQ(sdks.tspl.count("PortClose"), 0);
    EXPECT_EQ(sdks.tspl.count("PrinterDestroy"), 0);
    EXPECT_TRUE(link.OpenSdkKind().has_value()) << "the holder's port stays open";
    link.UnholdPort();
    // The only close since the records were cleared comes from UnholdPort(), so the port ends with
    // its holder and not with the read.
    EXPECT_EQ(sdks.tspl.count("PortClose"), 1);
}

// Checks the rows of one model twice: first with no list or permission set, then with both, which
// brings in the code page row and the Bluetooth password.
TEST_F(NamedWindow, NumberedWindowsShowTheirRowsByModel) {
    // Pesk-M3: Ethernet tab (listed), fine tune; no Bluetooth tab; the code page row with its permission.
    NumberedKeyWindow pesk(NumberedWindowKind::Pesk, Env("Pesk-M3"));
    const SettingsModel& m = pesk.Model();
    EXPECT_FALSE(m.Shown(*m.Find("txtBTName")));
    EXPECT_TRUE(m.Shown(*m.Find("txtIP")));
    EXPECT_TRUE(m.Shown(*m.Find("cmbFineTune")));
    EXPECT_FALSE(m.Shown(*m.Find("cmbCodepage")));
    EXPECT_FALSE(m.Shown(*m.Find("cmbEthernet"))) << "only with -Factory";
    EXPECT_EQ(m.Find("txtPrintToStop")->note, "(-10~10)mm");
    // A number outside the range is moved to its nearest end and Edit() returns what was kept: -13
    // becomes -10, the lower end given in the note.
    EXPECT_EQ(pesk.Edit("txtPrintToStop", "-13"), "-10");
    EXPECT_FALSE(pesk.SetRefusal());
    permissions["0142020002"] = 1;
    lists["Pesk_WithBT"] = ",Pesk-M3,";
    // A second window is built after the permission and the list are set, so it starts out with
    // the new rows. No password has been typed, and with Bluetooth present Set is now refused.
    NumberedKeyWindow withBt(NumberedWindowKind::Pesk, Env("Pesk-M3"));
    EXPECT_TRUE(withBt.Model().Shown(*withBt.Model().Find("cmbCodepage")));
    EXPECT_EQ(withBt.SetRefusal(), "_Err_BTPWD_Len");
    EXPECT_EQ(withBt.Model().Find("cmbCodepage")->choices.size(), 43u) << "the default table";
}

} // namespace
} // namespace vorn
