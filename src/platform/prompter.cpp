/*
 * Keeps a record of each prompt and answers questions from the queued replies, oldest first. One
 * mutex guards the records and both queues, so prompts may come from several threads while a test
 * queues answers.
 */
#include "platform/prompter.h"

namespace vorn {

void RecordingPrompter::information(const std::string& caption, const std::string& text) {
    std::lock_guard lock(mutex_);
    records_.push_back({PromptRecord::Kind::Information, caption, text});
}

void RecordingPrompter::error(const std::string& caption, const std::string& text) {
    std::lock_guard lock(mutex_);
    records_.push_back({PromptRecord::Kind::Error, caption, text});
}

void RecordingPrompter::warning(const std::string& caption, const std::string& text) {
    std::lock_guard lock(mutex_);
    records_.push_back({PromptRecord::Kind::Warning, caption, text});
}

// The question is recorded even when no reply is queued. With true and false queued, three calls
// answer true, false and then false again.
bool RecordingPrompter::confirm(const std::string& caption, const std::string& text) {
    std::lock_guard lock(mutex_);
    records_.push_back({PromptRecord::Kind::Confirm, caption, text});
    if (confirms_.empty())
        return false;
    bool answer = confirms_.front();
    confirms_.erase(confirms_.begin());
    return answer;
}

// The initial text is neither recorded nor used as an answer. A queued nullopt plays a cancel and
// is consumed like any other reply.
std::optional<std::string> RecordingPrompter::askText(const std::string& caption, const std::string& prompt,
                                                      const std::string&) {
    std::lock_guard lock(mutex_);
    records_.push_back({PromptRecord::Kind::AskText, caption, prompt});
    if (texts_.empty())
        return std::nullopt;
    auto answer = texts_.front();
    texts_.erase(texts_.begin());
    return answer;
}

// Returns copies, so the result stays valid when later prompts grow the records.
std::vector<PromptRecord> RecordingPrompter::recordsOf(PromptRecord::Kind kind) const {
    std::lock_guard lock(mutex_);
    std::vector<PromptRecord> out;
    for (const auto& r : records_)
        if (r.kind == kind)
            out.push_back(r);
    return out;
}

} // namespace vorn
