#pragma once
// The program's command line. Arguments are compared case-sensitively and whole; anything else is
// ignored. Positions count as usual: argument 0 is the program itself.
//   "-Factory"            argument 1 or 2           factory parameters on (FactoryParameters = -1)
//   "-CN" "-EN" "-TW" "-JP" "-RU" "-PT" "-ES" "-KR"  argument 1 only   interface language
//   "-SwitchDealer" "-SwitchTechnical" "-SwitchCustomerServicePeople" "-SwitchProgrammer"
//                         any argument, argument 0 included               access rights

#include <string>
#include <string_view>
#include <vector>

namespace vorn {

struct CommandLine {
    int FactoryParameters = 0; ///< -1 with "-Factory"
    /// LCID of the language switch in argument 1 ("" without one); the windows' language.
    std::string LangId;
    /// The same without "-KR", which the message box texts do not know: they keep the system language.
    std::string HolderLangId;
    bool AccessDealer = false;
    bool AccessTechnical = false;
    bool AccessCustomerService = false;
    bool AccessProgrammer = false;
};

/// Reads the switches from `args` (args[0] is the program).
CommandLine ParseCommandLine(const std::vector<std::string>& args);

/// LCID text of a language switch ("-CN" -> "2052"), "" for anything else.
/// `withKorean` false leaves "-KR" unknown.
std::string LangIdOfSwitch(std::string_view arg, bool withKorean);

} // namespace vorn
