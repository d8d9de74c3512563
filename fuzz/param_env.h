#pragma once
// A parameter window of any class over the fuzzer's printer, with catalogue lists and permissions that
// switch every optional part on, so the most code reads what arrives.

#include "fake_printer.h"
#include "paramset/param_window.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn::fuzz {

inline const std::vector<std::string>& WindowClasses() {
    static const std::vector<std::string> classes = ParamWindowClasses();
    return classes;
}

inline std::unique_ptr<ParamWindow> MakeWindow(FakePrinter& p, std::uint8_t choice) {
    ParamWindowEnv env(p.ctx);
    env.listedModel = env.currentModel = env.baseModel = "Test-1";
    // Every list names the model when the choice's top bit is set: optional rows and commands appear.
    const bool all = (choice & 0x80) != 0;
    env.lists = [all](std::string_view) { return all ? std::string(",Test-1,") : std::string(); };
    env.permission = [all](std::string_view) { return all ? 1 : 0; };
    env.commandSets = {{"0", "TSPL"}, {"1", "ZPL"}};
    const auto& classes = WindowClasses();
    return CreateParamWindow(classes[(choice & 0x7F) % classes.size()], env);
}

} // namespace vorn::fuzz
