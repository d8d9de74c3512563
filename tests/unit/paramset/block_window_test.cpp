// The block windows without a printer: what a block shows, what an edit stores where, which bytes
// Set leaves alone, and the per-model rules of the window rows.

#include "param_fixture.h"
#include "paramset/settings_file.h"
#include "protocol/secret_keys.h"

#include <gtest/gtest.h>
#include <set>

namespace vorn {
namespace {

// Shared steps for tests that fill a window from a block, edit controls by name and compare the
// block that Set would send.
class BlockWindow : public ParamFixture {
protected:
    /// The bytes Set would send after `edits`, starting from `block`.
    ParamBlock AfterEdits(BlockParamWindow& w, const ParamBlock& block,
                          const std::vector<std::pair<std::string, std::string>>& edits) {
        // Fill comes first and discards earlier edits, so one window can serve several calls in a
        // test without carrying a change over.
        w.Fill(block);
        for (const auto& [control, text] : edits)
            w.Edit(control, text);
        return w.BlockToWrite();
    }

    /// Offsets where two blocks differ.
    static std::vector<int> Changed(const ParamBlock& a, const ParamBlock& b) {
        // Only offsets 0 to 253 are compared. The last two bytes hold the block's sum, which
        // follows the data, so tests check it separately with CheckParamBlock.
        std::vector<int> out;
        for (int i = 0; i < 254; ++i)
            if (a[static_cast<std::size_t>(i)] != b[static_cast<std::size_t>(i)])
                out.push_back(i);
        return out;
    }
};

TEST_F(BlockWindow, EverySettingHasALabelAndEveryListItsItems) {
    lists["QuilWithBT"] = ",Test-1,";
    for (const auto& def : BlockWindowDefs()) {
        auto w = Block(def.windowClass);
        for (const auto& s : w->Model().settings) {
            EXPECT_FALSE(s.label.empty()) << def.windowClass << " " << s.control;
            EXPECT_FALSE(s.name.empty());
            // The items of cmbProtocol come from commandSets, which this test does not set, so
            // that list is exempt.
            if (s.kind == SettingKind::List && s.control != "cmbProtocol") {
                EXPECT_FALSE(s.choices.empty()) << def.windowClass << " " << s.control;
            }
            // A setting refers to its group by name, and the name must resolve within the same
            // model. An empty name means the setting belongs to no group.
            if (!s.group.empty()) {
                EXPECT_NE(w->Model().FindGroup(s.group), nullptr) << def.windowClass << " " << s.group;
            }
        }
        for (const auto& g : w->Model().groups)
            EXPECT_FALSE(g.caption.empty()) << def.windowClass << " " << g.control;
    }
}

// The value is 16 bits in two's complement, low byte first. For -10 that is 65526, or 255 * 256 +
// 246, hence the bytes 246 and 255. Sabe keeps it at offset 90, Rono at 130.
TEST_F(BlockWindow, HeatAdjustmentIsSignedLittleEndian) {
    auto sabe = Block("T_frmParaSet_Sabe");
    const ParamBlock read = MakeBlock({});
    ParamBlock sent = AfterEdits(*sabe, read, {{"cmbHeatAdj", "10"}});
    EXPECT_EQ(sent[90], 10);
    EXPECT_EQ(sent[91], 0);
    sent = AfterEdits(*sabe, read, {{"cmbHeatAdj", "-10"}});
    EXPECT_EQ(sent[90], 246);
    EXPECT_EQ(sent[91], 255);

    auto rono = Block("T_frmParaSet_Rono");
    sent = AfterEdits(*rono, read, {{"cmbHeatAdj", "-5"}});
    EXPECT_EQ(sent[130], 251);
    EXPECT_EQ(sent[131], 255);
    // The way back: 255 * 256 + 251 is 65531, and less 65536 that is -5.
    rono->Fill(MakeBlock({{130, {251, 255}}}));
    EXPECT_EQ(Value(*rono, "cmbHeatAdj"), "-5");
    rono->Fill(MakeBlock({{130, {5, 0}}}));
    EXPECT_EQ(Value(*rono, "cmbHeatAdj"), "5");
}

// A length of 200 mm is 1600 dots, 0x0640, stored as 0x40, 0x06. Likewise 30 mm gives 240, and 100
// mm gives 800, which is 3 * 256 + 32.
TEST_F(BlockWindow, LengthsAreDotsAtEightPerMillimetre) {
    auto ulva = Block("T_frmParaSet_Ulva");
    const ParamBlock read = MakeBlock({{70, {0x40, 0x06}}});
    // The comma operator fills the window before its value is read. The extra parentheses keep the
    // macro from taking the comma as an argument separator.
    EXPECT_EQ((ulva->Fill(read), Value(*ulva, "txtMaxLabel")), "200");
    ParamBlock sent = AfterEdits(*ulva, read, {{"txtMaxLabel", "30"}});
    EXPECT_EQ(sent[70], 240);
    EXPECT_EQ(sent[71], 0);
    sent = AfterEdits(*ulva, read, {{"txtMaxBlackMark", "100"}});
    EXPECT_EQ(sent[68], 32);
    EXPECT_EQ(sent[69], 3);
    // 243 / 8 is 30.375, and the window shows whole millimetres.
    ulva->Fill(MakeBlock({{134, {243, 0}}}));
    EXPECT_EQ(Value(*ulva, "txtMinLabel"), "30") << "243 dots show truncated";
}

TEST_F(BlockWindow, PavoPaperWritesTwoBytesAndReadsOnlyTheDetectionByte) {
    auto pavo = Block("T_frmParaSet_Pavo");
    const ParamBlock read = MakeBlock({{58, {1}}, {59, {1}}});
    pavo->Fill(read);
    EXPECT_EQ(Value(*pavo, "cmbPaperType"), shipped.textOf("_PaperType_Label"));
    // Choosing receipt paper writes the list's own byte 59 as well as byte 58, although only byte
    // 59 decides what the window shows.
    const ParamBlock sent = AfterEdits(*pavo, read, {{"cmbPaperType", shipped.textOf("_PaperType_Receipt")}});
    EXPECT_EQ(sent[59], 2);
    EXPECT_EQ(sent[58], 0);
    pavo->Fill(MakeBlock({{58, {1}}, {59, {0}}}));
    EXPECT_EQ(Value(*pavo, "cmbPaperType"), "") << "byte 59 = 0 leaves the list without a choice";
    const ParamBlock untouched = MakeBlock({{58, {1}}, {59, {0}}});
    // The window still holds the fill above, which has the same bytes. An empty choice must not
    // count as an edit, so both bytes go back as read.
    EXPECT_EQ(pavo->BlockToWrite(), untouched);
}

TEST_F(BlockWindow, OssaGapVoltageAndPaperBytes) {
    auto ossa = Block("T_frmParaSet_Ossa");
    const ParamBlock read = MakeBlock({});
    // The voltage is stored low byte first: 1.0 becomes 0x04D9, or 1241. The bytes 0x6D, 0x02
    // below make 621, about half of that, and show as half a volt.
    ParamBlock sent = AfterEdits(*ossa, read, {{"txtVoltage", "1.0"}});
    EXPECT_EQ(sent[62], 0xD9);
    EXPECT_EQ(sent[63], 0x04);
    ossa->Fill(sent);
    EXPECT_EQ(Value(*ossa, "txtVoltage"), "1.0");
    ossa->Fill(MakeBlock({{62, {0x6D, 0x02}}}));
    EXPECT_EQ(Value(*ossa, "txtVoltage"), ".5") << "the #.0 form shows no leading zero";
    EXPECT_EQ(ossa->Edit("txtVoltage", "4"), "3.3") << "above the range shows the maximum";

    // Byte 59 is the list position, byte 58 the paper mode of the position.
    const std::pair<const char*, std::pair<int, int>> papers[] = {{"_PaperType_Auto", {0, 0}},
                                                                  {"_PaperType_Label", {1, 1}},
                                                                  {"_PaperType_Receipt", {2, 0}},
                                                                  {"_PaperType_BlackMark", {3, 2}}};
    for (const auto& [key, bytes] : papers) {
        // Starts byte 59 at the position after the wanted one, wrapping from 3 to 0, and byte 58
        // at 9, which no row expects. Both results must therefore come from the edit and not from
        // the block as read.
        const auto other = static_cast<std::uint8_t>((bytes.first + 1) % 4);
        sent =
            AfterEdits(*ossa, MakeBlock({{58, {9}}, {59, {other}}}), {{"cmbPaperType", shipped.textOf(key)}});
        EXPECT_EQ(sent[59], bytes.first) << key;
        EXPECT_EQ(sent[58], bytes.second) << key;
    }
}

TEST_F(BlockWindow, NerbDensityItemOneIsStoredAsZero) {
    auto nerb = Block("T_frmParaSet_Nerb");
    // Byte 34 starts at 3, so the 0 checked below can only have been written by choosing item "1".
    const ParamBlock sent = AfterEdits(*nerb, MakeBlock({{34, {3}}}), {{"cmbDensity", "1"}});
    EXPECT_EQ(sent[34], 0);
}

// Edit returns the text the field is left with: characters it does not take are dropped, then the
// number is brought into range, so "1x2" gives 12 and "95" gives 89. EditRefusal judges the same
// input without correcting it and holds a value when the text is not acceptable.
TEST_F(BlockWindow, NumericFieldsFilterKeysAndCorrectOnLeaving) {
    auto tulk = Block("T_frmParaSet_Tulk");
    tulk->Fill(MakeBlock({}));
    EXPECT_EQ(tulk->Edit("txtPrintToStop", "95"), "89");
    EXPECT_EQ(tulk->Edit("txtPrintToStop", "ab"), "0") << "letters do nothing; the empty field shows 0";
    EXPECT_EQ(tulk->Edit("txtPrintToStop", ""), "0");
    EXPECT_EQ(tulk->Edit("txtReleasePaper", "256"), "255");
    EXPECT_EQ(tulk->Edit("txtReleasePaper", "1x2"), "12");
    EXPECT_TRUE(tulk->EditRefusal("txtPrintToStop", "95").has_value())
        << "vornctl refuses what the window corrects";
    EXPECT_TRUE(tulk->EditRefusal("txtPrintToStop", "-1").has_value());
    EXPECT_FALSE(tulk->EditRefusal("txtPrintToStop", "89").has_value());
    EXPECT_TRUE(tulk->EditRefusal("cmbDensity", "9").has_value()) << "not an item of 1..5";
    EXPECT_TRUE(tulk->EditRefusal("nothing", "1").has_value());
}

TEST_F(BlockWindow, AnUnchangedBlockIsSentAsRead) {
    // Values a window cannot show exactly (a length between millimetres, a list byte past its list,
    // bytes after a name) go back as read when the user leaves them alone.
    lists["QuilWithBT"] = ",Test-1,";
    for (const auto& def : BlockWindowDefs()) {
        ParamBlock read{};
        read[0] = kParamBlockMarker;
        // Since 37 is odd, these bytes are all different modulo 256: offset 1 holds 48, and offset
        // 7 holds 270 - 256 = 14. Every window thus meets values its lists and fields were not
        // made for.
        for (std::size_t i = 1; i < 254; ++i)
            read[i] = static_cast<std::uint8_t>(i * 37 + 11);
        // The sum covers the bytes above, so it is stored last. The comparison below includes it,
        // and a wrong sum in the block read would make even an untouched window differ.
        StoreParamBlockSum(read);
        auto w = Block(def.windowClass);
        w->Fill(read);
        EXPECT_EQ(w->BlockToWrite(), read) << def.windowClass;
    }
}

TEST_F(BlockWindow, AnEditChangesOnlyItsOwnBytesAndTheSum) {
    auto holt = Block("T_frmParaSet_Holt");
    ParamBlock read = MakeBlock({{34, {4}}, {200, {77}}});
    const ParamBlock sent = AfterEdits(*holt, read, {{"cmbDensity", "9"}});
    EXPECT_EQ(Changed(read, sent), std::vector<int>{34});
    // Changed skips the sum bytes, so this is what shows that the sum was brought up to date with
    // the new density.
    EXPECT_EQ(CheckParamBlock(sent), ParamBlockCheck::Ok);
}

TEST_F(BlockWindow, ANameThatRunsIntoThePasswordIsStoredBeforeIt) {
    lists["Sabe_ParameterSetting_WithBT"] = ",Test-1,";
    auto sabe = Block("T_frmParaSet_Sabe");
    // The name starts at offset 10 and its field reaches past the password at 20 to 23, as far as
    // byte 24 at least. Storing the name pads its whole field with zeros, so the password has to
    // be stored after it; the other order would wipe out "1234".
    ParamBlock read = MakeBlock({{10, {'S', 'h', 'o', 'p'}}, {20, {'1', '2', '3', '4'}}, {24, {9, 9}}});
    sabe->Fill(read);
    EXPECT_EQ(Value(*sabe, "txtBTName"), "Shop");
    EXPECT_EQ(Value(*sabe, "txtBTPWD"), "1234");
    // Eight characters fill offsets 10 to 17. The rest of the field is padding, which is why the 9
    // at offset 24 must turn into 0.
    const ParamBlock sent = AfterEdits(*sabe, read, {{"txtBTName", "Counter9"}});
    EXPECT_EQ(std::string(sent.begin() + 10, sent.begin() + 18), "Counter9");
    EXPECT_EQ(std::string(sent.begin() + 20, sent.begin() + 24), "1234") << "the password stays";
    EXPECT_EQ(sent[24], 0) << "the name's field is zero-padded to its width";
}

// Traces, the simulator's log and `params read` mask the secret places of the block without knowing
// the window: every byte of a password field must be one of them, and every one must belong to a field.
TEST(BlockWindowSecrets, ThePasswordFieldsOfTheWindowsAreExactlyTheMaskedBytes) {
    // Windows may keep a password at the same offsets, and the set holds each offset once however
    // many windows use it.
    std::set<std::size_t> fieldBytes;
    for (const auto& def : BlockWindowDefs())
        for (const auto& field : def.fields)
            if (field.kind == SettingKind::Password)
                for (int at : BlockFieldBytes(field))
                    fieldBytes.insert(static_cast<std::size_t>(at));
    std::set<std::size_t> masked;
    for (std::size_t at = 0; at < kParamBlockSize; ++at)
        if (IsParamBlockSecretByte(at))
            masked.insert(at);
    // Equality checks both directions: an unmasked password byte fails, and so does a masked byte
    // that belongs to no password field.
    EXPECT_EQ(fieldBytes, masked);
    // The written-out offsets, three runs of four bytes, also catch a change made to the fields
    // and the mask alike, which the comparison above would let pass.
    EXPECT_EQ(fieldBytes, (std::set<std::size_t>{20, 21, 22, 23, 25, 26, 27, 28, 231, 232, 233, 234}));
}

TEST_F(BlockWindow, BluetoothPasswordRuleAppliesOnlyWhileTheFieldsAreEnabled) {
    auto dree = Block("T_frmParaSet_Dree");
    dree->Fill(MakeBlock({}));
    // The password is not four characters long here, so the missing refusal below comes from the
    // disabled field and not from a valid password.
    EXPECT_FALSE(Value(*dree, "txtBTPWD").size() == 4);
    EXPECT_FALSE(dree->SetRefusal()) << "a model without Bluetooth is set with an empty password";
    EXPECT_TRUE(dree->EditRefusal("txtBTPWD", "1234").has_value()) << "disabled for this model";

    lists["QuilWithBT"] = ",Test-1,";
    // A new window is made after the list changes, and this one has the Bluetooth fields enabled.
    // The same empty password is now refused.
    dree = Block("T_frmParaSet_Dree");
    dree->Fill(MakeBlock({}));
    EXPECT_EQ(dree->SetRefusal(), "_Err_BTPWD_Len");
    // Dropping the letter leaves three digits, so the length rule still refuses Set until a fourth
    // digit is there.
    EXPECT_EQ(dree->Edit("txtBTPWD", "12a3"), "123") << "the password takes digits only";
    EXPECT_EQ(dree->SetRefusal(), "_Err_BTPWD_Len");
    dree->Edit("txtBTPWD", "1234");
    EXPECT_FALSE(dree->SetRefusal());
    EXPECT_TRUE(dree->EditRefusal("txtBTName", "has space").has_value());
}

TEST_F(BlockWindow, RowsFollowTheModelLists) {
    // Dulo: Bluetooth only for QuilWithBT (the model with a comma on both sides: a list that gives
    // the model only a trailing comma does not hold it); the command set only with its permission.
    commandSets = {{"0", "TSPL"}, {"1", "ZPL"}};
    lists["QuilWithBT"] = "Test-1,";
    EXPECT_FALSE(Block("T_frmParaSet_Dulo")->Model().FindGroup("gpbBluetooth")->visible);
    auto dulo = Block("T_frmParaSet_Dulo");
    dulo->Fill(MakeBlock({{61, {1}}}));
    EXPECT_FALSE(dulo->Model().FindGroup("gpbBluetooth")->visible);
    const Setting* protocol = dulo->Model().Find("cmbProtocol");
    EXPECT_FALSE(protocol->enabled);
    EXPECT_EQ(protocol->value, "") << "left without a choice";
    EXPECT_EQ(protocol->note, shipped.textOf("Lang_Pos_00010003_11"));
    // With no choice shown, byte 61 has to go back as read; otherwise pressing Set without the
    // permission would switch the printer's command set.
    EXPECT_EQ(dulo->BlockToWrite()[61], 1);

    lists["QuilWithBT"] = ",Test-1,";
    // The list entry brings back the Bluetooth group and the permission enables the command set.
    // Both are in place before the window is made again.
    permissions["0142030002"] = 1;
    dulo = Block("T_frmParaSet_Dulo");
    dulo->Fill(MakeBlock({{61, {1}}}));
    EXPECT_TRUE(dulo->Model().FindGroup("gpbBluetooth")->visible);
    // Byte 61 holds 1, the key of "ZPL" in commandSets. Choosing "TSPL" afterwards stores its key,
    // 0.
    EXPECT_EQ(Value(*dulo, "cmbProtocol"), "ZPL");
    EXPECT_EQ(dulo->Model().Find("cmbProtocol")->note, shipped.textOf("Lang_Pos_00010004_11"));
    dulo->Edit("cmbProtocol", "TSPL");
    EXPECT_EQ(dulo->BlockToWrite()[61], 0);

    // Hamp: language group hidden for OnlyChinese (base model and a comma), disabled for its group.
    lists["OnlyChinese"] = "Test-1,";
    auto hamp = Block("T_frmParaSet_Hamp");
    EXPECT_FALSE(hamp->Model().FindGroup("gpbLanguage")->visible);
    // This model is not in the OnlyChinese list set above, so the disabled code page comes from
    // the window's own model group.
    auto hamp220 = Block("T_frmParaSet_Hamp", "Hamp-220");
    EXPECT_FALSE(hamp220->Model().Find("cmbCodepage")->enabled);

    // Tulk: the code page is disabled, not hidden, for OnlyChinese.
    auto tulk = Block("T_frmParaSet_Tulk");
    // Shown and enabled are separate states: the row stays visible to the user but takes no edit.
    EXPECT_TRUE(tulk->Model().Shown(*tulk->Model().Find("cmbCodepage")));
    EXPECT_FALSE(tulk->Model().Find("cmbCodepage")->enabled);
}

TEST_F(BlockWindow, QuilReprintRowsFollowThePaperTypeAndTheModelGroups) {
    auto quil = Block("T_frmParaSet_Quil");
    quil->Fill(MakeBlock({{60, {0}}}));
    EXPECT_FALSE(quil->Model().Find("rdgReprintWhenError")->enabled) << "continuous paper";
    // The edit alone must update the dependent rows, as the window is not filled again before they
    // are checked.
    quil->Edit("cmbDetectMode", shipped.textOf("FormParaSet_Quil_cmbDetectMode_Item2"));
    EXPECT_TRUE(quil->Model().Find("rdgReprintWhenError")->enabled);
    EXPECT_TRUE(quil->Model().Find("rdgReprintNotice")->enabled);

    lists["ReprintDisenable"] = ",Test-1,";
    quil = Block("T_frmParaSet_Quil");
    // Byte 60 is not 0 this time, so continuous paper is not what disables the row; the model list
    // overrides the paper type.
    quil->Fill(MakeBlock({{60, {1}}}));
    EXPECT_FALSE(quil->Model().Find("rdgReprintWhenError")->enabled) << "never for ReprintDisenable";

    // Quil-80 is in the reduced and the no-reprint groups; Quil-58BT in the Bluetooth group.
    auto reduced = Block("T_frmParaSet_Quil", "Quil-80");
    reduced->Fill(MakeBlock({{76, {1}}, {80, {1}}}));
    const SettingsModel& m = reduced->Model();
    EXPECT_FALSE(m.Shown(*m.Find("rdgReprintWhenError")));
    EXPECT_FALSE(m.Shown(*m.Find("txtVertical")));
    EXPECT_FALSE(m.Shown(*m.Find("cmbCodepage")));
    EXPECT_FALSE(m.Shown(*m.Find("txtBTName")));
    EXPECT_TRUE(m.Shown(*m.Find("cmbDensity")));
    EXPECT_TRUE(m.Shown(*m.Find("txtPrintToStop"))) << "the reduced models keep the print-stop position";
    // Being shown is not enough: the row must also take an edit and store it, here as 12 in byte
    // 8.
    EXPECT_EQ(reduced->Edit("txtPrintToStop", "12"), "12");
    EXPECT_EQ(reduced->BlockToWrite()[8], 12);
    auto bt = Block("T_frmParaSet_Quil", "Quil-58BT");
    EXPECT_TRUE(bt->Model().Shown(*bt->Model().Find("txtBTName")));
}

TEST_F(BlockWindow, AddressFieldsFollowTheAddressMode) {
    auto ossan = Block("T_frmParaSet_Ossan");
    ossan->Fill(MakeBlock({{84, {1}}, {88, {10, 0, 0, 5}}}));
    EXPECT_EQ(Value(*ossan, "txtIP"), "10.0.0.5");
    EXPECT_FALSE(ossan->Model().Find("txtIP")->enabled) << "automatic address";
    // Switching to the fixed address enables the address row at once, which the edit of txtIP
    // below relies on.
    ossan->Edit("cmbDHCP", shipped.textOf("FormParaSet_Ossan_cmbDHCP_Item1"));
    EXPECT_TRUE(ossan->Model().Find("txtIP")->enabled);
    // An octet above 255 is brought down to 255 and the others stay, so a mistyped address still
    // fits its four bytes.
    EXPECT_EQ(ossan->Edit("txtIP", "192.168.300.7"), "192.168.255.7");
    const ParamBlock sent = ossan->BlockToWrite();
    EXPECT_EQ(sent[84], 0);
    // The octets are stored in reading order, one byte each, from offset 88.
    EXPECT_EQ((std::vector<int>{sent[88], sent[89], sent[90], sent[91]}),
              (std::vector<int>{192, 168, 255, 7}));

    auto nerb = Block("T_frmParaSet_Nerb");
    // The same byte value that means an automatic address in Ossan shows as "OFF" here. Whether
    // the address rows are enabled must follow the mode shown, not the raw byte.
    nerb->Fill(MakeBlock({{84, {1}}}));
    EXPECT_EQ(Value(*nerb, "cmbDHCP"), "OFF");
    EXPECT_TRUE(nerb->Model().Find("txtGateway")->enabled) << "DHCP off: the addresses are typed";
}

TEST_F(BlockWindow, ListBytesPastTheListShowTheFirstItem) {
    auto sorn = Block("T_frmParaSet_Sorn");
    // None of these values has an item: the positions and the speed lie past their lists, and the
    // heat adjustment 3 is not among its choices. Each row falls back to its first item.
    sorn->Fill(MakeBlock({{34, {40}}, {56, {20}}, {132, {30}}, {130, {3, 0}}}));
    EXPECT_EQ(Value(*sorn, "cmbDensity"), "0");
    EXPECT_EQ(Value(*sorn, "cmbInternationalCharacter"), "U.S.A.");
    EXPECT_EQ(Value(*sorn, "cmbSpeed"), "2");
    EXPECT_EQ(Value(*sorn, "cmbHeatAdj"), "-50");
    // Speed is stored as its own number, so 3 shows "3". The character set is stored as a list
    // position: 11 is "Spain II", and "Korea" goes back as 13.
    sorn->Fill(MakeBlock({{56, {11}}, {132, {3}}}));
    EXPECT_EQ(Value(*sorn, "cmbInternationalCharacter"), "Spain II");
    EXPECT_EQ(Value(*sorn, "cmbSpeed"), "3");
    sorn->Edit("cmbInternationalCharacter", "Korea");
    EXPECT_EQ(sorn->BlockToWrite()[56], 13);
}

TEST_F(BlockWindow, ChoosingTheItemShownForABytePastItsListStoresThatItem) {
    // The list shows its first item for a byte it cannot show; the user who picks that very item
    // means it, so Set stores it. Left alone, the byte goes back as read.
    struct Case {
        const char* window;
        const char* control;
        std::map<int, std::vector<std::uint8_t>> read;
        std::string shown; ///< what the window shows for the byte (empty: a language text below)
        std::string shownKey;
        int offset;
        std::vector<std::uint8_t> stored;
    };
    // The stored bytes are those of the first item, not always 0: speed "2" is stored as 2, and
    // -50 as 65486, which is 255 * 256 + 206, low byte first.
    const Case cases[] = {
        {"T_frmParaSet_Dulo", "cmbSpeed", {{132, {4}}}, "2", "", 132, {2}}, // speeds "2","3"
        {"T_frmParaSet_Holt", "cmbDensity", {{34, {40}}}, "0", "", 34, {0}},
        {"T_frmParaSet_Hamp", "cmbCodepage", {{55, {99}}}, "Default", "", 55, {0}},
        {"T_frmParaSet_Hamp", "cmbCodepage", {{55, {67}}}, "Default", "", 55, {0}}, // "CP790"
        {"T_frmParaSet_Rono", "cmbHeatAdj", {{130, {3, 0}}}, "-50", "", 130, {206, 255}},
        {"T_frmParaSet_Sorn", "cmbInternationalCharacter", {{56, {20}}}, "U.S.A.", "", 56, {0}},
        {"T_frmParaSet_Holt", "rdgReprintWhenError", {{100, {7}}}, "", "_Disable", 100, {0}},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.window) + " " + c.control;
        // A row gives either the text itself or a language key. Looking the key up keeps the
        // expectation in step with the shipped texts.
        const std::string shown = c.shownKey.empty() ? c.shown : shipped.textOf(c.shownKey);
        auto w = Block(c.window);
        const ParamBlock read = MakeBlock(c.read);
        w->Fill(read);
        ASSERT_EQ(Value(*w, c.control), shown) << what;
        EXPECT_EQ(w->BlockToWrite(), read) << what << ": untouched, the byte stays";

        // The text chosen equals the text already shown. A window that compared only texts would
        // see no change and send the old byte, so the choice itself has to count as an edit.
        const ParamBlock sent = AfterEdits(*w, read, {{c.control, shown}});
        std::vector<int> offsets;
        for (std::size_t i = 0; i < c.stored.size(); ++i) {
            EXPECT_EQ(sent[static_cast<std::size_t>(c.offset) + i], c.stored[i]) << what << " byte " << i;
            // A stored byte that equals the one read is no difference, so only those that really
            // change are expected from Changed.
            if (read[static_cast<std::size_t>(c.offset) + i] != c.stored[i])
                offsets.push_back(c.offset + static_cast<int>(i));
        }
        EXPECT_EQ(Changed(read, sent), offsets) << what << ": nothing else changes";
        EXPECT_EQ(CheckParamBlock(sent), ParamBlockCheck::Ok) << what;

        // A settings file holds what the window showed; loading it chooses nothing.
        w->Fill(read);
        const std::string file = SaveSettingsFile(*w, true);
        ASSERT_FALSE(LoadSettingsFile(*w, file).has_value()) << what;
        EXPECT_EQ(w->BlockToWrite(), read) << what << ": a loaded file keeps the byte";
    }
}

TEST_F(BlockWindow, ASuccessfulReadFillsAndSetWritesOverTheLink) {
    auto rono = Block("T_frmParaSet_Rono");
    const ParamBlock printer = MakeBlock({{34, {6}}, {132, {3}}});
    // The fake printer answers the next read with the whole block and a success code.
    sdks.tspl.reads = {FakeRead{std::vector<std::uint8_t>(printer.begin(), printer.end()), SdkOk}};
    const ReadResult read = rono->Read();
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(Value(*rono, "cmbDensity"), "6");
    rono->Edit("cmbDensity", "7");
    // Whatever Read sent is dropped here, so the size and offsets below count only what Write
    // sends.
    sdks.tspl.written.clear();
    const WriteResult written = rono->Write();
    EXPECT_EQ(written.status, WriteStatus::Written);
    EXPECT_TRUE(written.close);
    // Six bytes go out ahead of the 256-byte block, so block offset 34 is found at position 40 of
    // the stream.
    ASSERT_EQ(sdks.tspl.written.size(), 6u + 256u);
    EXPECT_EQ(sdks.tspl.written[6 + 34], 7);
    const auto infos = prompter.recordsOf(PromptRecord::Kind::Information);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].text, shipped.textOf("_ParaSet_OK"));
}

TEST_F(BlockWindow, AFailedReadClosesOrDisablesSet) {
    auto rono = Block("T_frmParaSet_Rono");
    ParamBlock bad = MakeBlock({});
    // A first byte of 0 is not the marker. The sum is stored again afterwards, so that the marker
    // is the only thing wrong with the block.
    bad[0] = 0x00;
    StoreParamBlockSum(bad);
    sdks.tspl.reads = {FakeRead{std::vector<std::uint8_t>(bad.begin(), bad.end()), SdkOk}};
    ReadResult read = rono->Read();
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.after, AfterRead::Close);
    ASSERT_EQ(prompter.recordsOf(PromptRecord::Kind::Error).size(), 1u);
    EXPECT_EQ(prompter.recordsOf(PromptRecord::Kind::Error)[0].text, shipped.textOf("_Err_ReadData"));

    auto quil = Block("T_frmParaSet_Quil");
    ParamBlock wrongSum = MakeBlock({});
    // One flipped bit in the stored sum leaves the marker and data as they were, so only the sum
    // check can fail.
    wrongSum[254] ^= 1;
    sdks.tspl.reads = {FakeRead{std::vector<std::uint8_t>(wrongSum.begin(), wrongSum.end()), SdkOk}};
    read = quil->Read();
    // Here Set is disabled instead of the window being closed, and the window itself reports that
    // state through SetEnabled.
    EXPECT_EQ(read.after, AfterRead::DisableSet);
    EXPECT_FALSE(quil->SetEnabled());
    // The prompter still holds Rono's error from above, so the newest record is the one to
    // compare.
    EXPECT_EQ(prompter.recordsOf(PromptRecord::Kind::Error).back().text, shipped.textOf("_Err_CheckSum"));
}

TEST_F(BlockWindow, SabeAndDreeResetThePrinterAfterAWrite) {
    auto sabe = Block("T_frmParaSet_Sabe");
    const ParamBlock printer = MakeBlock({});
    sdks.tspl.reads = {FakeRead{std::vector<std::uint8_t>(printer.begin(), printer.end()), SdkOk}};
    // Write sends the block the window holds, so a successful read has to come first.
    ASSERT_TRUE(sabe->Read().ok);
    sdks.tspl.written.clear();
    EXPECT_EQ(sabe->Write().status, WriteStatus::Written);
    const std::string frame = "\x1b\x1c& V1 do \"reset_printer\"\r\n";
    const std::string written(sdks.tspl.written.begin(), sdks.tspl.written.end());
    EXPECT_TRUE(written.ends_with(frame)) << "the reset follows the block";
    // Position 262 lies directly behind the six leading bytes and the 256-byte block. A reset sent
    // any earlier would be found sooner.
    EXPECT_EQ(written.find(frame), 6u + 256u);
}

} // namespace
} // namespace vorn
