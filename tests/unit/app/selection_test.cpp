// Selecting a printer over the shipped catalogue: name resolution (variants, USB rules, kept names),
// what the selection sets, the tool pre-check and the command-language question.

#include "app/printer_selection.h"
#include "catalogue/model_group.h"
#include "platform/codepage.h"
#include "unit/app/selection_fixture.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::FakeShippedApp;

TEST(PrinterSelection, ResolvesEffectiveNames) {
    struct Case {
        const char* model;
        const char* variant;
        std::vector<std::string> devices;
        const char* effective;
    };
    const Case cases[] = {
        {"Ossa-58", "", {}, "Ossa-58"},
        // Fixed USB rules: the second USB generation is another effective model.
        {"Ulva-460", "", {"USB\\VID_2F1A&PID_9461\\1"}, "Ulva-460N"},
        {"Ulva-460", "", {"USB\\VID_2F1A&PID_4601\\1"}, "Ulva-460"},
        {"Ulva-460", "", {}, "Ulva-460"},
        // Feature rule A of the model's class.
        {"Gant-108", "", {"USB\\VID_2F1A&PID_1081\\1"}, "Gant-108 V1"},
        // A stored variant wins before any USB rule.
        {"Gant-108", "2", {"USB\\VID_2F1A&PID_1081\\1"}, "Gant-108 V2"},
        // The kept model stays under its listed name whatever its variant says.
        {"Cyro-300", "1", {}, "Cyro-300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + "/" + c.variant);
        FakeShippedApp f;
        f.usb.identifiers = c.devices;
        auto names =
            f.shipped.selection->ResolveModelName(PrinterEntry{c.model, "USB", "USB", "", c.variant});
        EXPECT_EQ(names.listed, c.model);
        EXPECT_EQ(names.effective, c.effective);
    }
}

TEST(PrinterSelection, ApplySetsTheCurrentPrinter) {
    FakeShippedApp f;
    AppState& app = *f.shipped.app;
    EXPECT_EQ(f.shipped.select("Kemp-310", "NET", "NET,10.0.0.5"), 0);
    EXPECT_EQ(app.ListedModel, "Kemp-310");
    EXPECT_EQ(app.CurrentModel, "Kemp-310");
    EXPECT_EQ(app.BaseModel, "Kemp-310");
    EXPECT_EQ(app.Link().CurrentPortString(), "NET,10.0.0.5");
    const TDevNewPrt& factory = app.VornVar()->ConnectionFactory;
    EXPECT_EQ(factory.PortType, PortNet);
    EXPECT_EQ(factory.PortTypeName, "NET");
    EXPECT_EQ(factory.FactoryPortString, "NET,10.0.0.5");
    ASSERT_TRUE(factory.Printer);
    EXPECT_EQ(factory.Printer->ModelName, "Kemp-310");
    EXPECT_EQ(factory.Printer->MappedModelName, app.CurrentMapModel);
    EXPECT_NE(factory.Printer->Handle, nullptr);
    EXPECT_EQ(f.sdk.calls.back().rfind("PrinterCreator:Brisk", 0), 0u);
    EXPECT_TRUE(f.shipped.prompter.records().empty());
}

TEST(PrinterSelection, CreationFailureIsShownWithItsCode) {
    FakeShippedApp f;
    f.sdk.createResults = {SdkNotFound};
    EXPECT_EQ(f.shipped.select("Kemp-310"), SdkNotFound);
    auto errors = f.shipped.prompter.recordsOf(PromptRecord::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].caption, f.shipped.text("_MSG_Title_Error"));
    EXPECT_EQ(errors[0].text,
              f.shipped.text("_Err_CreatePrinter") + ":-11\n" + f.shipped.text("_ErrCodeHint_m11"));
    // The connection object exists even so, without a handle.
    ASSERT_TRUE(f.shipped.app->VornVar()->ConnectionFactory.Printer);
    EXPECT_EQ(f.shipped.app->VornVar()->ConnectionFactory.Printer->Handle, nullptr);
}

TEST(PrinterSelection, CheckBeforeToolNeedsTheRightUsbPrinter) {
    FakeShippedApp f;
    f.shipped.select("Pesk-M3");
    EXPECT_FALSE(f.shipped.selection->CheckBeforeTool());
    auto infos = f.shipped.prompter.recordsOf(PromptRecord::Kind::Information);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].text, f.shipped.text("Lang_All_00210272_11"));
    EXPECT_FALSE(infos[0].text.empty());

    f.usb.identifiers = {"USB\\VID_2F1A&PID_3001\\7"};
    f.shipped.prompter.clear();
    EXPECT_TRUE(f.shipped.selection->CheckBeforeTool());
    EXPECT_TRUE(f.shipped.prompter.records().empty());

    // A model without the switch starts without looking at USB at all.
    f.usb.identifiers.clear();
    f.shipped.select("Kemp-310");
    EXPECT_TRUE(f.shipped.selection->CheckBeforeTool());
}

TEST(PrinterSelection, ProtocolQuestionTexts) {
    FakeShippedApp f;
    f.shipped.select("Ossa-58");
    auto r = f.shipped.selection->QueryProtocol(ProtocolQueryStage::SystemOptions);
    EXPECT_EQ(r.protocol, 0);
    EXPECT_EQ(r.firstText, "TSPL,ProtocolType(03_01)");
    EXPECT_EQ(r.finalText, "ESC,ProtocolType(03_02)");
    EXPECT_EQ(f.shipped.app->Link().CurrentProtocol(), 0);

    // A model that runs two languages is asked: 1B 1B 08, one byte back.
    f.shipped.select("Wixo-600");
    f.sdk.written.clear();
    f.sdk.queueRead(std::string(1, '\x03'));
    r = f.shipped.selection->QueryProtocol(ProtocolQueryStage::ToolButton);
    EXPECT_EQ(r.protocol, 3);
    EXPECT_EQ(r.firstText, "TSPL,ProtocolType(02_01)");
    EXPECT_EQ(r.finalText, "CPCL,ProtocolType(02_02)");
    EXPECT_EQ(f.sdk.written, (std::vector<std::uint8_t>{0x1B, 0x1B, 0x08}));
    EXPECT_EQ(InitialProtocolText(), "TSPL,InitProtocolType");
}

TEST(PrinterSelection, ProtocolContextTakesTheSystemCodePageNotTheInterfaceLanguage) {
    FakeShippedApp f;
    AppState& app = *f.shipped.app;
    const int system = codepage::ansiCodePageOfLcid(app.SystemLangId());
    for (const char* lcid : {"2052", "1033", "1028", ""}) {
        SCOPED_TRACE(lcid);
        app.Texts().SetCurrentLangId(lcid);
        EXPECT_EQ(MakeProtocolContext(app).codePage, system);
    }
}

TEST(PrinterSelection, CopiedListsKeepTheirStartValueReadNowListsFollowTheFile) {
    FakeShippedApp f;
    PrinterSelection& selection = *f.shipped.selection;
    const std::string windowListBefore = selection.List("IsbtnModel");
    const std::string file = f.shipped.filesDir() + "PrinterTypeList_Label.ini";
    ASSERT_TRUE(ini::writeValue(file, "ParameterSet", "IsbtnModel", ",Edited-1,"));
    ASSERT_TRUE(ini::writeValue(file, "ParameterSet", "HaveScanTest", ",Edited-1,"));
    ASSERT_TRUE(ini::writeValue(file, "ParameterSet", "FTN_DfuBin_Visible", ",Edited-1,"));

    EXPECT_EQ(selection.List("IsbtnModel"), windowListBefore);
    EXPECT_TRUE(InGroup("Edited-1", selection.List("HaveScanTest")));
    // The lists of the general switches were copied too: the list and the switch agree.
    EXPECT_FALSE(InGroup("Edited-1", selection.List("FTN_DfuBin_Visible")));
    f.shipped.select("Edited-1");
    EXPECT_FALSE(selection.FeatureSwitchOn("FTNNo_DfuBin_Visible"));
}

} // namespace
} // namespace vorn
