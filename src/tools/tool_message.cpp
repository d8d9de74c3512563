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

std::string FillPercentS(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string out;
    auto value = values.begin();
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t found = text.find("%s", pos);
        if (found == std::string_view::npos || value == values.end()) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, found - pos));
        out.append(*value++);
        pos = found + 2;
    }
    return out;
}

std::string FillNumbered(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string out(text);
    std::size_t index = 0;
    for (std::string_view value : values) {
        const std::string mark = "{" + std::to_string(index++) + "}";
        for (std::size_t pos = out.find(mark); pos != std::string::npos;
             pos = out.find(mark, pos + value.size()))
            out.replace(pos, mark.size(), value);
    }
    return out;
}

} // namespace vorn
