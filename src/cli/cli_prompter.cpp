#include "cli/cli_prompter.h"

#include "cli/transfer_progress.h"

#include <array>
#include <charconv>
#include <string_view>

namespace vorn::cli {
namespace {

// Keys of every error text the core shows in an error box, so a shown message can be named in the
// JSON answer. Longer texts are tried first by the matcher, so one text that begins another cannot
// take its place.
constexpr std::array<std::string_view, 17> kShownErrorKeys = {
    "_Err_OpenPort",
    "_Err_CreatePrinter",
    "_Err_WriteData",
    "_Err_ReadData",
    "_Err_CheckSum",
    "_Err_Receive",
    "_Err_ProtocolFunction",
    "_Err_FileNotExist",
    "Lang_All_00210272_11",
    // Storage and font transfers.
    "FormGDL_ErrIO",
    "FormDownloadFont_ErrIO",
    "_E_IC",
    "_E_ITW",
    "_Err_Select_PPL",
    "msgASCIIFileName",
    "_Error_1102",
    "_Err_FileToBig",
};

/// Reads a decimal integer (an optional minus sign and digits) at the start of `text`.
std::optional<int> leadingInteger(std::string_view text, std::size_t& used) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc())
        return std::nullopt;
    used = static_cast<std::size_t>(end - text.data());
    return value;
}

void line(const std::string& text) {
    // Through the progress bar's line: a box shown during a transfer clears the bar first.
    StderrLine().WriteLine(text);
}

} // namespace

void CliPrompter::show(const std::string& text) const {
    if (!quiet_)
        line(text);
}

void CliPrompter::information(const std::string& /*caption*/, const std::string& text) {
    boxes_.push_back({Box::Kind::Information, text});
    show(text);
}

void CliPrompter::error(const std::string& /*caption*/, const std::string& text) {
    boxes_.push_back({Box::Kind::Error, text});
    show(text);
}

void CliPrompter::warning(const std::string& /*caption*/, const std::string& text) {
    boxes_.push_back({Box::Kind::Warning, text});
    show(text);
}

bool CliPrompter::confirm(const std::string& /*caption*/, const std::string& text) {
    boxes_.push_back({answerYes_ ? Box::Kind::Confirmed : Box::Kind::Refused, text});
    show(text + (answerYes_ ? " [OK: --yes]" : " [Cancel: pass --yes to answer OK]"));
    return answerYes_;
}

std::optional<std::string> CliPrompter::askText(const std::string& /*caption*/, const std::string& prompt,
                                                const std::string& /*initial*/) {
    boxes_.push_back({Box::Kind::Refused, prompt});
    show(prompt + " [Cancel: vornctl reads no input]");
    return std::nullopt;
}

std::optional<std::string> CliPrompter::lastOf(Box::Kind kind, std::size_t mark) const {
    for (std::size_t i = boxes_.size(); i > mark; --i)
        if (boxes_[i - 1].kind == kind)
            return boxes_[i - 1].text;
    return std::nullopt;
}

std::optional<std::string> CliPrompter::FirstErrorSince(std::size_t mark) const {
    for (std::size_t i = mark; i < boxes_.size(); ++i)
        if (boxes_[i].kind == Box::Kind::Error)
            return boxes_[i].text;
    return std::nullopt;
}

std::optional<std::string> CliPrompter::LastInformationSince(std::size_t mark) const {
    return lastOf(Box::Kind::Information, mark);
}

std::optional<std::string> CliPrompter::LastRefusalSince(std::size_t mark) const {
    return lastOf(Box::Kind::Refused, mark);
}

Failure FailureFromShownError(const std::string& shown, const TextSource& texts) {
    // A message with a code carries what the code means on its own line: the failure's text is the
    // message, the explanation its hint.
    const std::size_t lineEnd = shown.find('\n');
    const std::string text = shown.substr(0, lineEnd);
    const std::string hint = lineEnd == std::string::npos ? std::string() : shown.substr(lineEnd + 1);
    // An error box whose text we cannot name is still an error; it keeps the error title's key.
    Failure failure{ExitCode::Failed, "_MSG_Title_Error", text, std::nullopt, true, hint};

    std::string_view rest = text;
    std::size_t used = 0;
    std::optional<int> code;
    if (auto leading = leadingInteger(rest, used); leading && used < rest.size() && rest[used] == ':') {
        code = leading;
        rest.remove_prefix(used + 1);
    }

    std::size_t bestLength = 0;
    for (std::string_view key : kShownErrorKeys) {
        const std::string keyText = texts.textOf(key);
        if (keyText.empty() || keyText.size() <= bestLength || !rest.starts_with(keyText))
            continue;
        bestLength = keyText.size();
        failure.key = std::string(key);
    }
    if (bestLength == 0)
        return failure;

    rest.remove_prefix(bestLength);
    if (!code && rest.starts_with(':')) {
        rest.remove_prefix(1);
        code = leadingInteger(rest, used);
    }
    failure.code = code;
    return failure;
}

} // namespace vorn::cli
