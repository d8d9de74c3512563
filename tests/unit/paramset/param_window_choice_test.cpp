// The choice of the parameter window: the order of the lists, the built-in groups, and the identity
// and version questions, asked only when their step is reached.

#include "catalogue/builtin_groups.h"
#include "paramset/param_window_choice.h"

#include <gtest/gtest.h>
#include <map>

namespace vorn {
namespace {

// Runs ChooseParamWindow() with hooks that read the fixture's fields and record each call. Tests
// set `lists`, `identity` and `older`, call Choose() and then look at which questions were asked
// and in what order. The hooks read the fields at the time of the call, so a test may change them
// between two choices; the records keep growing until a test clears them.
class WindowChoice : public ::testing::Test {
protected:
    ParamWindowChoice Choose(const std::string& model) {
        ParamWindowChoiceHooks hooks;
        hooks.usbIdentity = [this] {
            ++identityAsked;
            return identity;
        };
        // Keeps the threshold that was asked about and notes "version" in `order`, where
        // beforeQuestion notes "box", so that the sequence of the two can be compared.
        hooks.olderThan = [this](std::string_view threshold) {
            asked.emplace_back(threshold);
            order.push_back("version");
            return older;
        };
        hooks.beforeQuestion = [this](const ParamWindowChoice&) { order.push_back("box"); };
        return ChooseParamWindow(
            model,
            [this](std::string_view key) {
                // A list that a test does not set reads as empty, so it cannot match a model.
                const auto it = lists.find(std::string(key));
                return it == lists.end() ? std::string() : it->second;
            },
            hooks);
    }

    std::map<std::string, std::string> lists;
    std::string identity;
    bool older = false;
    int identityAsked = 0;
    std::vector<std::string> asked;
    std::vector<std::string> order;
};

// Gives the model to one list at a time and expects that list's window. Two of the lists, Ossa and
// Mirk, lead to the same one.
TEST_F(WindowChoice, EachListGivesItsWindow) {
    const std::pair<const char*, const char*> rows[] = {
        {"Pavoline_NoNetParameterSetting", "T_frmParaSet_Pavo_Lomax"},
        {"Pesk_ParameterSetting", "T_frmParaSet_Pesk"},
        {"Rono_ParameterSetting", "T_frmParaSet_Rono"},
        {"Hamp_ParameterSetting", "T_frmParaSet_Hamp"},
        {"Ulva_ParameterSetting", "T_frmParaSet_Ulva"},
        {"Dree_ParameterSetting", "T_frmParaSet_Dree"},
        {"Dulo_ParameterSetting", "T_frmParaSet_Dulo"},
        {"Sabe_ParameterSetting", "T_frmParaSet_Sabe"},
        {"Kemp_ParameterSetting", "T_frmParaSet_Kemp"},
        {"Holt_ParameterSetting", "T_frmParaSet_Holt"},
        {"Ossa_ParameterSetting", "T_frmParaSet_Ossa"},
        {"Mirk_ParameterSetting", "T_frmParaSet_Ossa"},
        {"Ossan_ParameterSetting", "T_frmParaSet_Ossan"},
        {"Sorn_ParameterSetting", "T_frmParaSet_Sorn"},
        {"Lirn_ParameterSetting", "T_frmParaSet_Lirn"},
        {"Quil_ParameterSetting", "T_frmParaSet_Quil"},
    };
    for (const auto& [key, window] : rows) {
        // The assignment replaces the whole map, so no list of an earlier row remains. The model
        // stands between two others, with commas on both sides.
        lists = {{key, ",A,M-1,Z,"}};
        EXPECT_EQ(Choose("M-1").windowClass, window) << key;
    }
    // None of these sixteen lists may lead to a version question, which would have to go to the
    // printer.
    EXPECT_TRUE(asked.empty());
}

// A model named in two lists gets the window of the step that comes first. The map sorts Dree
// before Quil, yet Quil wins at step 2, so the order is that of the choice and not of the keys.
TEST_F(WindowChoice, TheFirstListInTheOrderWins) {
    lists = {{"Dree_ParameterSetting", ",M-1,"}, {"Quil_ParameterSetting", ",M-1,"}};
    const auto c = Choose("M-1");
    EXPECT_EQ(c.windowClass, "T_frmParaSet_Quil");
    EXPECT_EQ(c.step, 2);
    lists = {{"Lirn_ParameterSetting", ",M-1,"}, {"Holt_ParameterSetting", ",M-1,"}};
    EXPECT_EQ(Choose("M-1").windowClass, "T_frmParaSet_Holt");
}

// A model is found only with a comma on each side. In "M-1,B,M-2" that holds for B alone; the two
// at the ends fall through to step 20, which gives the Ossa window.
TEST_F(WindowChoice, ListsWithoutOuterCommasMissTheirEndsAndNoListGivesOssa) {
    lists = {{"Rono_ParameterSetting", "M-1,B,M-2"}};
    EXPECT_EQ(Choose("M-1").windowClass, "T_frmParaSet_Ossa");
    EXPECT_EQ(Choose("M-2").step, 20);
    EXPECT_EQ(Choose("B").windowClass, "T_frmParaSet_Rono");
    lists.clear();
    const auto none = Choose("Anything");
    EXPECT_EQ(none.windowClass, "T_frmParaSet_Ossa");
    EXPECT_EQ(none.matchedList, "Other Prt...(...)");
}

TEST_F(WindowChoice, QuilPrintersOfTheUpdateIdentityGetThePeskWindow) {
    lists = {{"Quil_ParameterSetting", ",Q,"}};
    identity = "VID_2F1A&PID_1001";
    EXPECT_EQ(Choose("Q").windowClass, "T_frmParaSet_Quil");
    // Any ending after the prefix will do, so "003" is only there to make a complete identity.
    identity = std::string(UpdateUsbPrefix) + "003";
    const auto c = Choose("Q");
    EXPECT_EQ(c.windowClass, "T_frmParaSet_Pesk");
    EXPECT_EQ(c.step, 3);
    // One question for each of the two choices so far; the counter is never reset in this test, so
    // it must still be 2 after the Rono choice.
    EXPECT_EQ(identityAsked, 2);
    lists = {{"Rono_ParameterSetting", ",Q,"}};
    Choose("Q");
    EXPECT_EQ(identityAsked, 2) << "only the Quil step asks the identity";
}

// An older printer gets the plain window and a newer one the window with the longer name. The
// version is asked once for each choice, with the threshold of the matching step.
TEST_F(WindowChoice, VersionStepsAskTheirThresholdAfterTheBox) {
    const std::tuple<const char*, const char*, const char*, const char*> rows[] = {
        {"Tulk_ParameterSetting", "1.0.0", "T_frmParaSet_Tulk", "T_frmParaSet_Tulk_Seagull"},
        {"Pavoline_ParameterSetting", "1.03.0", "T_frmParaSet_Pavo", "T_frmParaSet_Pavo_Seagull"},
        {"Nerb_ParameterSetting", "1.0.0", "T_frmParaSet_Nerb", "T_frmParaSet_Nerb_Seagull"},
    };
    for (const auto& [key, threshold, plain, newer] : rows) {
        lists = {{key, ",V,"}};
        asked.clear();
        order.clear();
        older = true;
        EXPECT_EQ(Choose("V").windowClass, plain);
        older = false;
        const auto c = Choose("V");
        EXPECT_EQ(c.windowClass, newer);
        EXPECT_EQ(c.versionThreshold, threshold);
        // Both choices of a row are recorded before this check, which is why the threshold appears
        // twice and the box and version pair is repeated.
        EXPECT_EQ(asked, (std::vector<std::string>{threshold, threshold}));
        EXPECT_EQ(order, (std::vector<std::string>{"box", "version", "box", "version"}));
    }
}

TEST_F(WindowChoice, BuiltinGroupsAndJoinedLists) {
    lists = {{"Ossa_ParameterSetting", ",O,"}, {"Mirk_ParameterSetting", ",K,"}};
    const auto ossa = Choose("K");
    EXPECT_EQ(ossa.step, 13);
    // The Ossa and Mirk lists are joined with "   ," between them, so ",O," and ",K," become this
    // text. Each keeps its own commas, and K is still found.
    EXPECT_EQ(ossa.matchedList, ",O,   ,,K,");
    const std::string tulkar = "Tulkar-T1";
    // Confirms first that the model is in the built-in group. If the group changes, the test stops
    // here instead of reporting a wrong window.
    ASSERT_TRUE(InBuiltinGroup(tulkar, BuiltinGroupId::GroupParaSetTulkar));
    const auto t = Choose(tulkar);
    EXPECT_EQ(t.windowClass, "T_frmParaSet_Tulkar");
    EXPECT_EQ(t.step, 17);
    EXPECT_EQ(t.matchedList, BuiltinGroup(BuiltinGroupId::GroupParaSetTulkar));
    const std::string duloExtra = "Dulo-330X";
    ASSERT_TRUE(InBuiltinGroup(duloExtra, BuiltinGroupId::GroupParaSetDuloExtra));
    const auto d = Choose(duloExtra);
    EXPECT_EQ(d.windowClass, "T_frmParaSet_Dulo");
    EXPECT_EQ(d.step, 8);
    EXPECT_EQ(d.matchedList, "") << "no developer box for the extra Dulo group";
}

} // namespace
} // namespace vorn
