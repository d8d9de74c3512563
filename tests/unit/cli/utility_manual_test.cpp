// The manual page of the window program is kept as Markdown; its switches must be the ones the
// program reads, in both directions, or the page tells users about switches that do nothing.

#include "app/command_line.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace vorn {
namespace {

std::set<std::string> DocumentedSwitches() {
    std::ifstream in(VORN_SOURCE_DIR "/packaging/man/vorn-utility.md");
    std::stringstream text;
    text << in.rdbuf();
    // A row of the switch table: | `-EN` | ... |
    const std::regex row(R"(\|\s*`(-[A-Za-z]+)`\s*\|)");
    std::set<std::string> out;
    const std::string s = text.str();
    for (auto it = std::sregex_iterator(s.begin(), s.end(), row); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1]);
    return out;
}

bool Recognised(const std::string& name) {
    const CommandLine none = ParseCommandLine({"vorn-utility"});
    const CommandLine with = ParseCommandLine({"vorn-utility", name});
    return with.FactoryParameters != none.FactoryParameters || with.LangId != none.LangId ||
           with.AccessDealer != none.AccessDealer || with.AccessTechnical != none.AccessTechnical ||
           with.AccessCustomerService != none.AccessCustomerService ||
           with.AccessProgrammer != none.AccessProgrammer;
}

TEST(UtilityManual, EveryDocumentedSwitchIsReadByTheProgram) {
    const auto documented = DocumentedSwitches();
    ASSERT_FALSE(documented.empty());
    for (const auto& name : documented)
        EXPECT_TRUE(Recognised(name)) << name << " is in the manual but the program ignores it";
    for (const char* name : {"-Factory", "-SwitchDealer", "-SwitchTechnical", "-SwitchCustomerServicePeople",
                             "-SwitchProgrammer"})
        EXPECT_TRUE(documented.contains(name)) << name;
}

TEST(UtilityManual, EveryLanguageSwitchOfTheProgramIsDocumented) {
    // The language switches are "-" and two capitals: try them all.
    const auto documented = DocumentedSwitches();
    int found = 0;
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b) {
            const std::string name{'-', a, b};
            if (LangIdOfSwitch(name, true).empty())
                continue;
            ++found;
            EXPECT_TRUE(documented.contains(name)) << name << " is read by the program but not in the manual";
        }
    EXPECT_GT(found, 0);
}

} // namespace
} // namespace vorn
