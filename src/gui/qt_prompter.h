#pragma once
// The Prompter of the GUI: Qt message boxes and input dialogs, shown on the GUI thread whichever
// thread asks (printer exchanges run on worker threads). Captions and texts come from the caller; the OK and
// Cancel buttons take the language's "_OK" and "_Cancel" texts when a text source is given and has them.

#include "platform/prompter.h"

class QWidget;

namespace vorn {

class TextSource;

class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr, const TextSource* texts = nullptr)
        : parent_(parent), texts_(texts) {}

    void information(const std::string& caption, const std::string& text) override;
    void error(const std::string& caption, const std::string& text) override;
    void warning(const std::string& caption, const std::string& text) override;
    /// OK/Cancel question, question icon, Cancel as the default button, on top of other windows.
    bool confirm(const std::string& caption, const std::string& text) override;
    std::optional<std::string> askText(const std::string& caption, const std::string& prompt,
                                       const std::string& initial) override;

    void SetParent(QWidget* parent) { parent_ = parent; }

private:
    /// Shows the box on the GUI thread, whichever thread asks.
    int show(int icon, const std::string& caption, const std::string& text, bool question);
    int showHere(int icon, const std::string& caption, const std::string& text, bool question);
    std::optional<std::string> askTextHere(const std::string& caption, const std::string& prompt,
                                           const std::string& initial);

    QWidget* parent_;
    const TextSource* texts_;
};

} // namespace vorn
