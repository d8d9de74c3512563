// The parameter button up to its window, over the scripted SDK with the shipped catalogue: the
// window of each route, the firmware version asked only where it decides, the language held for the
// window, and the developer boxes.

#include "tools/param_window_route.h"
#include "unit/app/selection_fixture.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

class ParamRoute : public ::testing::Test {
protected:
    // Selects the model, then routes it. What the selection sent and showed is cleared in between,
    // so the tests see just the bytes and boxes of the routing. EXPECT is used because gtest's
    // ASSERT macros cannot stand in a function that returns a value.
    ParamWindowRoute Route(const std::string& model, std::vector<std::uint8_t> version = {}) {
        EXPECT_EQ(fake.shipped.select(model), SdkOk);
        fake.sdk.calls.clear();
        fake.sdk.written.clear();
        fake.sdk.reads.clear();
        // Without version bytes no reply is queued, which stands for a printer that does not tell
        // its version.
        if (!version.empty())
            fake.sdk.reads.push_back(FakeRead{std::move(version), SdkOk});
        fake.shipped.prompter.clear();
        return RouteParameterWindow(*fake.shipped.selection);
    }

    std::string Written() const { return {fake.sdk.written.begin(), fake.sdk.written.end()}; }

    test::FakeShippedApp fake;
};

TEST_F(ParamRoute, ShippedModelsGetTheirWindows) {
    // The window class cannot be built from the model name: Dulo-330X shares the window of
    // Dulo-330, and Mirk-80 gets the Ossa one.
    const std::pair<const char*, const char*> routes[] = {
        {"Dulo-330", "T_frmParaSet_Dulo"},
        {"Dulo-330X", "T_frmParaSet_Dulo"},
        {"Holt-520", "T_frmParaSet_Holt"},
        {"Quil-80", "T_frmParaSet_Quil"},
        {"Lirn-412", "T_frmParaSet_Lirn"},
        {"Kemp-310", "T_frmParaSet_Kemp"},
        {"Pesk-M4BT", "T_frmParaSet_Pesk"},
        {"Tulkar-T1", "T_frmParaSet_Tulkar"},
        {"Pavoline-420L", "T_frmParaSet_Pavo_Lomax"},
        {"Mirk-80", "T_frmParaSet_Ossa"},
    };
    for (const auto& [model, window] : routes) {
        const ParamWindowRoute route = Route(model);
        EXPECT_EQ(route.outcome, ActionOutcome::Done) << model;
        EXPECT_EQ(route.choice.windowClass, window) << model;
        EXPECT_EQ(Written().find("ZZZGETVERSION"), std::string::npos) << model << ": no version asked";
    }
}

TEST_F(ParamRoute, TheVersionDecidesForTheThreeFamiliesAndTheLanguageStays) {
    // The same model gets two windows: version bytes 0, 9, 0 give the plain one and 1, 0, 0 the
    // Seagull one. With no answer, as for Nerb-300 below, the Seagull window is taken too.
    ParamWindowRoute route = Route("Tulk-200", {0, 9, 0});
    EXPECT_EQ(route.choice.windowClass, "T_frmParaSet_Tulk");
    EXPECT_NE(Written().find("ZZZGETVERSION\r\n"), std::string::npos);
    route = Route("Tulk-200", {1, 0, 0});
    EXPECT_EQ(route.choice.windowClass, "T_frmParaSet_Tulk_Seagull");
    route = Route("Nerb-300");
    EXPECT_EQ(route.choice.windowClass, "T_frmParaSet_Nerb_Seagull") << "a printer that tells no version";
    route = Route("Pavoline-420", {1, 2, 9});
    EXPECT_EQ(route.choice.windowClass, "T_frmParaSet_Pavo");
    route = Route("Ossa-58");
    EXPECT_EQ(route.protocol, ProtocolEsc);
    // Routing leaves the link on the language it settled on instead of restoring the former one,
    // so the window can talk to the printer straight away.
    EXPECT_EQ(fake.shipped.app->Link().CurrentProtocol(), ProtocolEsc) << "the language stays for the window";
}

TEST_F(ParamRoute, AQuilPrinterOfTheUpdateIdentityGetsThePeskWindow) {
    // Set before Route, which does not reset it. The USB identity overrules the model name here:
    // Quil-80 otherwise gets T_frmParaSet_Quil.
    fake.sdk.vidPid = std::string(UpdateUsbPrefix) + "003";
    const ParamWindowRoute route = Route("Quil-80");
    EXPECT_EQ(route.choice.windowClass, "T_frmParaSet_Pesk");
    EXPECT_EQ(route.choice.step, 3);
}

TEST_F(ParamRoute, APortThatDoesNotOpenStopsTheButton) {
    EXPECT_EQ(fake.shipped.select("Holt-520"), SdkOk);
    // The refusal is scripted after the selection and before the routing. The Route helper does
    // both in one call and leaves no place for it, so this test goes without it.
    fake.sdk.openResults = {SdkRefused};
    fake.shipped.prompter.clear();
    const ParamWindowRoute route = RouteParameterWindow(*fake.shipped.selection);
    EXPECT_EQ(route.outcome, ActionOutcome::OpenFailed);
    ASSERT_EQ(fake.shipped.prompter.recordsOf(PromptRecord::Kind::Error).size(), 1u);
}

TEST_F(ParamRoute, DeveloperBoxesNameThePrinterTheMatchAndTheStep) {
    fake.shipped.app->DebugMode = true;
    fake.shipped.prompter.queueText(std::string("7"));
    const ParamWindowRoute route = Route("Tulk-200", {0, 9, 0});
    EXPECT_EQ(route.choice.windowClass, "T_frmParaSet_Tulk");
    const auto& records = fake.shipped.prompter.records();
    std::vector<std::string> texts;
    for (const auto& r : records)
        texts.push_back(r.text);
    // Index of the first box whose text starts with the given words, or -1 if there is none; the
    // result is an int so that it can hold -1.
    const auto at = [&](std::string_view start) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (texts[i].rfind(start, 0) == 0)
                return static_cast<int>(i);
        return -1;
    };
    const std::string matched = fake.shipped.text("Lang_Pos_00010030_11");
    // The catalogue text is cut at its first placeholder, because the recorded box has values
    // filled in from there on. Reading it from the catalogue keeps the test independent of its
    // wording.
    const std::string matchedStart = matched.substr(0, matched.find("{0}"));
    EXPECT_GE(at("Test - PrtDefName:Tulk-200,PrtBasName:"), 0);
    // ASSERT, not EXPECT: a -1 cast to size_t on the next line would index far outside texts.
    ASSERT_GE(at(matchedStart), 0);
    EXPECT_NE(texts[static_cast<std::size_t>(at(matchedStart))].find(",Tulk-200,"), std::string::npos);
    // The question for a type is the last box, after those that report the printer and the match.
    ASSERT_EQ(records.back().kind, PromptRecord::Kind::AskText);
    EXPECT_EQ(records.back().caption, "SetParaSetType:");
}

} // namespace
} // namespace vorn
