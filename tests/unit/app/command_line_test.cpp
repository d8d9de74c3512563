/*
 * Runs ParseCommandLine over a table of argument lists and compares every field of the result with
 * the row. The rows pin down where a switch counts: a language switch only as argument 1,
 * "-Factory" as argument 1 or 2, the access switches at any position. They also fix that a switch
 * must match as a whole and in its exact case. Each row becomes a test of its own, named after the
 * row.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {
// `name` becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. An empty language id means that no switch chose one.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    int factoryParameters;
    const char* langId;
    const char* holderLangId;
    bool dealer, technical, customerService, programmer;
};

class CommandLineTable : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, ReadsSwitchesAtTheirPositions) {
    const auto& c = GetParam();
    const CommandLine got = ParseCommandLine(c.args);
    EXPECT_EQ(got.FactoryParameters, c.factoryParameters);
    EXPECT_EQ(got.LangId, c.langId);
    EXPECT_EQ(got.HolderLangId, c.holderLangId);
    EXPECT_EQ(got.AccessDealer, c.dealer);
    EXPECT_EQ(got.AccessTechnical, c.technical);
    EXPECT_EQ(got.AccessCustomerService, c.customerService);
    EXPECT_EQ(got.AccessProgrammer, c.programmer);
}

// The lists include argument 0, the program name. "-Factory" gives -1 at position 1 or 2, and 0 at
// position 3, where it is ignored.
const CommandLineCase kCases[] = {
    {"NoArguments", {"vorn-utility"}, 0, "", "", false, false, false, false},
    {"EmptyArgumentList", {}, 0, "", "", false, false, false, false},
    // The language switch is read from argument 1 only.
    {"FactoryThenEnglish", {"vorn-utility", "-Factory", "-EN"}, -1, "", "", false, false, false, false},
    {"EnglishThenFactory",
     {"vorn-utility", "-EN", "-Factory"},
     -1,
     "1033",
     "1033",
     false,
     false,
     false,
     false},
    {"FactoryAsArgumentThreeIsIgnored",
     {"vorn-utility", "-EN", "-TW", "-Factory"},
     0,
     "1033",
     "1033",
     false,
     false,
     false,
     false},
    {"Chinese", {"p", "-CN"}, 0, "2052", "2052", false, false, false, false},
    {"Traditional", {"p", "-TW"}, 0, "1028", "1028", false, false, false, false},
    {"Japanese", {"p", "-JP"}, 0, "1041", "1041", false, false, false, false},
    {"Russian", {"p", "-RU"}, 0, "1049", "1049", false, false, false, false},
    {"Portuguese", {"p", "-PT"}, 0, "1046", "1046", false, false, false, false},
    {"Spanish", {"p", "-ES"}, 0, "1034", "1034", false, false, false, false},
    // The message box texts do not know "-KR": they keep the system language.
    {"KoreanOnlyForWindows", {"p", "-KR"}, 0, "1042", "", false, false, false, false},
    {"CaseSensitive", {"p", "-en", "-factory"}, 0, "", "", false, false, false, false},
    {"WholeArgumentOnly", {"p", "-ENG", "-Factory2"}, 0, "", "", false, false, false, false},
    {"AccessAnywhere",
     {"p", "x", "y", "-SwitchTechnical", "-SwitchCustomerServicePeople"},
     0,
     "",
     "",
     false,
     true,
     true,
     false},
    {"AccessInArgumentZero", {"-SwitchDealer", "-SwitchProgrammer"}, 0, "", "", true, false, false, true},
    {"AccessCaseSensitive", {"p", "-switchprogrammer"}, 0, "", "", false, false, false, false},
};

// Without this function the tests would be numbered, and a failure would not tell which row it
// came from.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTable, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace

} // namespace vorn
