#pragma once
// What a vornctl command ends with, and the one table of exit codes. Scripts depend on the codes:
// 0 the command did what was asked, 1 the port or the printer failed (or a question was refused),
// 2 the command line itself was wrong and nothing was sent to a printer.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vorn::cli {

enum class ExitCode : int {
    Ok = 0,
    Failed = 1,
    Usage = 2,
};

/// Why a command failed: the language key of the message, the message as the program shows it and
/// the result code where there is one.
struct Failure {
    ExitCode exit = ExitCode::Failed;
    /// A language key ("_Err_OpenPort"); "usage" for a bad command line.
    std::string key;
    std::string text;
    std::optional<int> code;
    /// What the code means, in the user's language ("" when there is nothing to add).
    std::string hint;
    /// The message already went to stderr through the prompter (the core reported it itself).
    bool shown = false;
};

/// A failure of the command line: exit 2, key "usage".
Failure UsageFailure(std::string text);

/// The outcome of one command: the members of the JSON object, the readable lines for stdout, and
/// the failure when there is one. A failure may come with partial results (the information rows).
struct CommandResult {
    nlohmann::json json = nlohmann::json::object();
    std::vector<std::string> lines;
    std::optional<Failure> failure;

    static CommandResult Failed(Failure failure) {
        CommandResult result;
        result.failure = std::move(failure);
        return result;
    }
};

/// {"key":...,"text":...,"code":N,"hint":...}, "code" and "hint" only where there is one.
nlohmann::json FailureJson(const Failure& failure);

/// Writes the result: with `json` one object on stdout (the failure as its "error" member), else the
/// lines on stdout; a failure's text goes to stderr in both cases unless the prompter showed it
/// already. Returns the process exit code.
int EmitResult(const CommandResult& result, bool json);

} // namespace vorn::cli
