#pragma once
// The message boxes of the core on a terminal: every box is one line on stderr (stdout carries the
// result), questions are answered OK only when the user passed --yes and are refused otherwise, input
// boxes are always cancelled. The error boxes are kept, so the command can report the first one as
// its failure with the very text the window would have shown.

#include "cli/cli_result.h"
#include "platform/prompter.h"
#include "platform/text_source.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vorn::cli {

class CliPrompter final : public Prompter {
public:
    /// Questions are refused until AnswerYes(true): the start-up questions of a developer machine
    /// must never switch modes on behalf of a script that only meant to confirm an action.
    void AnswerYes(bool yes) { answerYes_ = yes; }
    /// Keeps the boxes without writing them (a run on one printer among many reports them itself).
    void SetQuiet(bool quiet) { quiet_ = quiet; }

    void information(const std::string& caption, const std::string& text) override;
    void error(const std::string& caption, const std::string& text) override;
    void warning(const std::string& caption, const std::string& text) override;
    bool confirm(const std::string& caption, const std::string& text) override;
    std::optional<std::string> askText(const std::string& caption, const std::string& prompt,
                                       const std::string& initial) override;

    /// Position in the record of boxes; the Since* queries look at what came after it.
    std::size_t Mark() const { return boxes_.size(); }
    /// Text of the first error box after `mark`.
    std::optional<std::string> FirstErrorSince(std::size_t mark) const;
    /// Text of the last information box after `mark`.
    std::optional<std::string> LastInformationSince(std::size_t mark) const;
    /// Text of the last question after `mark` that was refused.
    std::optional<std::string> LastRefusalSince(std::size_t mark) const;

private:
    struct Box {
        enum class Kind { Information, Error, Warning, Refused, Confirmed } kind;
        std::string text;
    };
    std::optional<std::string> lastOf(Box::Kind kind, std::size_t mark) const;
    void show(const std::string& text) const;

    bool answerYes_ = false;
    bool quiet_ = false;
    std::vector<Box> boxes_;
};

/// The error keys whose texts the core's error boxes begin with, for naming a shown message.
/// A box is matched as "[<code>:]<key text>[:<code>]..." (the block exchanges put the code first).
Failure FailureFromShownError(const std::string& text, const TextSource& texts);

} // namespace vorn::cli
