/*
 * Maps the window class names of the key-by-key windows to the two generic window classes, the
 * kind telling the class which window to be. The list and the factory name the same five classes,
 * so a new window has to be added to both.
 */
#include "paramset/key_windows.h"

#include "paramset/named_key_windows.h"
#include "paramset/numbered_key_windows.h"

namespace vorn {

std::vector<std::string> KeyWindowClasses() {
    return {"T_frmParaSet_Lirn", "T_frmParaSet_Kemp", "T_frmParaSet_Pesk", "T_frmParaSet_Tulkar",
            "T_frmParaSet_Jask"};
}

// Names are matched exactly, case included; `env` is moved into the one window created.
std::unique_ptr<ParamWindow> CreateKeyWindow(std::string_view windowClass, ParamWindowEnv env) {
    if (windowClass == "T_frmParaSet_Lirn")
        return std::make_unique<NamedKeyWindow>(NamedWindowKind::Lirn, std::move(env));
    if (windowClass == "T_frmParaSet_Kemp")
        return std::make_unique<NamedKeyWindow>(NamedWindowKind::Kemp, std::move(env));
    if (windowClass == "T_frmParaSet_Pesk")
        return std::make_unique<NumberedKeyWindow>(NumberedWindowKind::Pesk, std::move(env));
    if (windowClass == "T_frmParaSet_Tulkar")
        return std::make_unique<NumberedKeyWindow>(NumberedWindowKind::Tulkar, std::move(env));
    if (windowClass == "T_frmParaSet_Jask")
        return std::make_unique<NumberedKeyWindow>(NumberedWindowKind::Jask, std::move(env));
    return nullptr;
}

} // namespace vorn
