/*
 * Builds a tool's message from its language key and shows it later; the text is fixed when built,
 * the box title looked up when shown.
 */
#include "tools/tool_message.h"

namespace vorn {

ToolMessage MessageOf(const TextSource& texts, std::string_view key, bool error) {
    return {std::string(key), texts.textOf(key), error};
}

void ShowToolMessage(Prompter& prompter, const TextSource& texts, const ToolMessage& message) {
    if (message.error)
        prompter.error(texts.textOf("_MSG_Title_Error"), message.text);
    else
        prompter.information(texts.textOf("_MSG_Title_Message"), message.text);
}

} // namespace vorn
