#include "cli/cli_result.h"

#include <iostream>

namespace vorn::cli {

Failure UsageFailure(std::string text) {
    return Failure{ExitCode::Usage, "usage", std::move(text), std::nullopt, {}, false};
}

nlohmann::json FailureJson(const Failure& failure) {
    nlohmann::json error = {{"key", failure.key}, {"text", failure.text}};
    if (failure.code)
        error["code"] = *failure.code;
    if (!failure.hint.empty())
        error["hint"] = failure.hint;
    return error;
}

int EmitResult(const CommandResult& result, bool json) {
    // The message goes to stderr in both forms, so a script that captures only stdout still leaves
    // the reason in its log.
    if (result.failure && !result.failure->shown) {
        std::cerr << result.failure->text << '\n';
        if (!result.failure->hint.empty())
            std::cerr << result.failure->hint << '\n';
    }
    if (json) {
        nlohmann::json out = result.json;
        if (result.failure)
            out["error"] = FailureJson(*result.failure);
        // Printer replies are kept byte for byte as text; a byte sequence that is not UTF-8 must not
        // cost the whole answer, so it is replaced rather than thrown on.
        std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else {
        for (const auto& line : result.lines)
            std::cout << line << '\n';
    }
    std::cout.flush();
    return static_cast<int>(result.failure ? result.failure->exit : ExitCode::Ok);
}

} // namespace vorn::cli
