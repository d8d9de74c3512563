#pragma once
// Message boxes, questions and input boxes of the core go through a Prompter. The GUI shows Qt
// dialogs, the CLI writes to stderr and answers questions from --yes, tests record.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class Prompter {
public:
    virtual ~Prompter() = default;
    /// Information box (caption usually the "_MSG_Title_Message" text).
    virtual void information(const std::string& caption, const std::string& text) = 0;
    /// Error box (caption usually the "_MSG_Title_Error" text, error icon).
    virtual void error(const std::string& caption, const std::string& text) = 0;
    /// Warning box (caption usually the "_MSG_Title_Warn" text).
    virtual void warning(const std::string& caption, const std::string& text) = 0;
    /// OK/Cancel question with Cancel as the default button; true for OK.
    virtual bool confirm(const std::string& caption, const std::string& text) = 0;
    /// Input box; nullopt when the user cancels.
    virtual std::optional<std::string> askText(const std::string& caption, const std::string& prompt,
                                               const std::string& initial) = 0;
};

/// What a RecordingPrompter was asked.
struct PromptRecord {
    enum class Kind { Information, Error, Warning, Confirm, AskText };
    Kind kind;
    std::string caption;
    std::string text;
};

/// A Prompter for tests: records every call and answers from queued replies
/// (confirm: false when nothing is queued; askText: nullopt when nothing is queued).
class RecordingPrompter : public Prompter {
public:
    void information(const std::string& caption, const std::string& text) override;
    void error(const std::string& caption, const std::string& text) override;
    void warning(const std::string& caption, const std::string& text) override;
    bool confirm(const std::string& caption, const std::string& text) override;
    std::optional<std::string> askText(const std::string& caption, const std::string& prompt,
                                       const std::string& initial) override;

    void queueConfirm(bool answer) {
        std::lock_guard lock(mutex_);
        confirms_.push_back(answer);
    }
    void queueText(std::optional<std::string> answer) {
        std::lock_guard lock(mutex_);
        texts_.push_back(std::move(answer));
    }

    /// Every record; read it when no exchange runs (windows ask from their worker threads).
    const std::vector<PromptRecord>& records() const { return records_; }
    /// Records of one kind, in order.
    std::vector<PromptRecord> recordsOf(PromptRecord::Kind kind) const;
    void clear() {
        std::lock_guard lock(mutex_);
        records_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<PromptRecord> records_;
    std::vector<bool> confirms_;
    std::vector<std::optional<std::string>> texts_;
};

} // namespace vorn
