/*
 * Turns what the core, the prompter and the printer link report into Failure values, and runs the
 * first steps of commands that need a printer. RunCommand notes the prompter's position, hands it
 * to the command as `mark`, and afterwards lets the first error box shown since then replace the
 * command's own failure, usage failures excepted. The helpers that take `mark` search from the
 * same position, so a message from before the command is not mistaken for its result.
 */
#include "cli/command_support.h"

#include "cli/command_registry.h"
#include "device/printer_link.h"
#include "device/sdk.h"
#include "platform/paths.h"

#include <cstdio>

namespace vorn::cli {

// The code ends up in two places: a text "Write failed" with code 5 becomes "Write failed:5", and
// the number is also kept as a member, so a script need not parse the message. Its explanation
// goes into `hint`.
Failure CodeFailure(const TextSource& texts, std::string_view key, int code) {
    Failure failure{ExitCode::Failed, std::string(key), texts.textOf(key) + ":" + std::to_string(code), code,
                    false};
    failure.hint = ResultCodeHint(texts, code);
    return failure;
}

Failure NamedFailure(std::string key, std::string text, bool shown) {
    return Failure{ExitCode::Failed, std::move(key), std::move(text), std::nullopt, shown};
}

Failure TextFailure(const TextSource& texts, std::string_view key) {
    return Failure{ExitCode::Failed, std::string(key), texts.textOf(key), std::nullopt, false};
}

// Without a shown text the failure comes back unchanged and is still to be printed; with one,
// `shown` keeps EmitResult from writing the same message to stderr twice.
Failure WithShownText(Failure failure, const std::optional<std::string>& shown) {
    if (shown) {
        failure.text = *shown;
        failure.shown = true;
    }
    return failure;
}

Failure RefusedFailure(CliSession& session, std::size_t mark) {
    // The question itself is already on stderr with what to do; the result says only why it ended.
    Failure failure{ExitCode::Failed, "_Cancel", "refused: pass --yes", std::nullopt, false};
    failure.shown = session.Prompter().LastRefusalSince(mark).has_value();
    return failure;
}

Failure MissingFile(const TextSource& texts, const std::string& path) {
    Failure failure = TextFailure(texts, "_Err_FileNotExist");
    // TextFailure gives exit 1. Exit 2 promises that nothing was sent, so this must be returned
    // before the first write to a printer.
    failure.exit = ExitCode::Usage;
    failure.text += " " + path;
    return failure;
}

Failure MissingReply(CliSession& session) {
    const int code = session.App().Link().LastResult();
    // SdkOk and -1 give no code to show, so the read error goes out as plain text. Any other code
    // is shown, and only SdkWriteFailed turns the message into a write error.
    if (code == SdkOk || code == -1)
        return TextFailure(session.Texts(), "_Err_ReadData");
    return CodeFailure(session.Texts(), code == SdkWriteFailed ? "_Err_WriteData" : "_Err_ReadData", code);
}

Failure WriteFailed(CliSession& session) {
    return CodeFailure(session.Texts(), "_Err_WriteData", session.App().Link().LastResult());
}

Failure CheckFailure(CliSession& session, std::size_t mark) {
    return WithShownText(TextFailure(session.Texts(), "Lang_All_00210272_11"),
                         session.Prompter().LastInformationSince(mark));
}

std::optional<Failure> OutcomeFailure(CliSession& session, std::size_t mark,
                                      const SimpleActionResult& result) {
    const TextSource& texts = session.Texts();
    switch (result.outcome) {
    case ActionOutcome::Done:
        return std::nullopt;
    case ActionOutcome::CheckFailed:
        return CheckFailure(session, mark);
    case ActionOutcome::OpenFailed:
        return CodeFailure(texts, "_Err_OpenPort", result.lastResult);
    case ActionOutcome::Cancelled:
        // The question was answered Cancel; its text says what did not happen.
        return RefusedFailure(session, mark);
    case ActionOutcome::SendFailed:
        return CodeFailure(texts, "_Err_WriteData", result.lastResult);
    case ActionOutcome::QueryFailed:
        // The failed question was shown; RunCommand names the failure by that message.
        return CodeFailure(texts, "_Err_ReadData", result.lastResult);
    }
    return std::nullopt;
}

std::optional<Failure> PrepareConsole(CliSession& session, std::size_t mark) {
    if (auto failure = session.SelectPrinter())
        return failure;
    if (!session.Selection().CheckBeforeTool())
        return CheckFailure(session, mark);
    return std::nullopt;
}

std::optional<Failure> PrepareTool(CliSession& session, std::size_t mark, SimpleActionResult& prepared) {
    if (auto failure = session.SelectPrinter())
        return failure;
    // `prepared` is filled before its outcome is judged, so its protocol is meant for use only
    // when nullopt comes back. If SelectPrinter fails, it is left untouched.
    prepared = PrepareToolWindow(session.Selection());
    return OutcomeFailure(session, mark, prepared);
}

std::optional<std::uint32_t> OptionalNumber(const std::string& text, std::uint32_t fallback,
                                            std::uint32_t max) {
    if (text.empty())
        return fallback;
    return ParseNumber(text, max);
}

Failure BadNumber(std::string_view what, const std::string& text, std::uint32_t max) {
    return UsageFailure(std::string(what) + " \"" + text + "\" is not a number from 0 to " +
                        std::to_string(max) + " (decimal or 0x-hexadecimal)");
}

CommandResult Ok(CliSession& session, std::string_view key) {
    CommandResult result;
    result.json["ok"] = true;
    result.lines.push_back(session.Texts().textOf(key));
    return result;
}

CommandResult RunCommand(CliSession& session, const CommandSpec& command) {
    const std::size_t mark = session.Prompter().Mark();
    CommandResult result = command.run(session, mark);
    // The first error box is the cause (a port that did not open, an object that was not created);
    // what the command concluded afterwards follows from it.
    if (auto shown = session.Prompter().FirstErrorSince(mark)) {
        // A usage failure keeps its exit 2 even when a box was shown. A command that returned no
        // failure gets one here, while its JSON members and lines stay.
        if (!result.failure || result.failure->exit != ExitCode::Usage) {
            Failure fromShown = FailureFromShownError(*shown, session.Texts());
            // A window shows some failures without their code; the command knew it, and keeps it.
            if (!fromShown.code && result.failure && result.failure->code &&
                result.failure->key == fromShown.key) {
                // Equal keys tie the code to the error in the box: after an open-port box, the
                // code of a later write failure is not borrowed.
                fromShown.code = result.failure->code;
                fromShown.hint = result.failure->hint;
            }
            result.failure = fromShown;
        }
    }
    // Every result that concerns a printer names it, so a script running over many printers can
    // tell its answers apart.
    if (const auto& chosen = session.Chosen(); chosen && result.json.is_object())
        result.json["printer"] = {
            {"entry", chosen->entry ? nlohmann::json(*chosen->entry) : nlohmann::json(nullptr)},
            {"model", chosen->model},
            {"port", chosen->port}};
    return result;
}

std::optional<Failure> ReadValueFile(const std::string& file, std::string& value) {
    std::string bytes;
    if (file == "-") {
        char buf[4096];
        std::size_t n = 0;
        // The limit is tested after each chunk, so endless input stops at most one buffer past it:
        // 65536 bytes are accepted, 65537 are refused.
        while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) {
            bytes.append(buf, n);
            if (bytes.size() > kMaxValueFileBytes)
                return UsageFailure("--value-file -: more than " + std::to_string(kMaxValueFileBytes) +
                                    " bytes");
        }
    } else {
        auto read = paths::readFile(file, kMaxValueFileBytes);
        if (read.status == paths::ReadStatus::TooLarge)
            return UsageFailure("--value-file " + file + ": more than " + std::to_string(kMaxValueFileBytes) +
                                " bytes");
        if (read.status != paths::ReadStatus::Ok)
            return UsageFailure("--value-file " + file + ": cannot be read");
        bytes = std::move(read.bytes);
    }
    // One line end at most is removed, newline before carriage return: "abc\r\n" becomes "abc",
    // while "abc\n\n" keeps one newline.
    if (!bytes.empty() && bytes.back() == '\n')
        bytes.pop_back();
    if (!bytes.empty() && bytes.back() == '\r')
        bytes.pop_back();
    value = std::move(bytes);
    return std::nullopt;
}

} // namespace vorn::cli
