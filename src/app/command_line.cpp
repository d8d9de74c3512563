/*
 * Turns the argument list into a CommandLine in three passes: the factory switch, the language
 * switch, then the access switches. The language is looked up twice in one fixed table, with and
 * without Korean, so "-KR" in argument 1 gives LangId "1042" but an empty HolderLangId.
 */
#include "app/command_line.h"

#include <array>
#include <utility>

namespace vorn {

namespace {
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kLanguageSwitches{{
    {"-CN", "2052"},
    {"-EN", "1033"},
    {"-TW", "1028"},
    {"-JP", "1041"},
    {"-RU", "1049"},
    {"-PT", "1046"},
    {"-ES", "1034"},
    {"-KR", "1042"},
}};
} // namespace

std::string LangIdOfSwitch(std::string_view arg, bool withKorean) {
    if (!withKorean && arg == "-KR")
        return {};
    for (const auto& [name, lcid] : kLanguageSwitches)
        if (arg == name)
            return std::string(lcid);
    return {};
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    // The size check keeps a list of fewer than three entries from being read past its end. A
    // "-Factory" at index 3 has no effect.
    for (std::size_t i = 1; i <= 2 && i < args.size(); ++i)
        if (args[i] == "-Factory")
            c.FactoryParameters = -1;
    if (args.size() > 1) {
        c.LangId = LangIdOfSwitch(args[1], true);
        c.HolderLangId = LangIdOfSwitch(args[1], false);
    }
    for (const auto& a : args) {
        if (a == "-SwitchDealer")
            c.AccessDealer = true;
        else if (a == "-SwitchTechnical")
            c.AccessTechnical = true;
        else if (a == "-SwitchCustomerServicePeople")
            c.AccessCustomerService = true;
        else if (a == "-SwitchProgrammer")
            c.AccessProgrammer = true;
    }
    return c;
}

} // namespace vorn
