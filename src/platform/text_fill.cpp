/*
 * Fills values into message templates: by substring, by numbered braces or by successive "%s"
 * marks. Inserted text is not scanned again, so a value that looks like a placeholder comes out
 * unchanged.
 */
#include "platform/text_fill.h"

namespace vorn {

// An empty search text would match everywhere and never finish, so it returns the text as is.
// Searching resumes behind the replacement, which lets "a" become "aa" without looping.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    if (from.empty())
        return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string FillNumbered(std::string_view text, std::initializer_list<std::string_view> values) {
    // One pass over the text, so that a value holding "{1}" (a file name, a typed text) stays as it is.
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('{', pos);
        if (open == std::string_view::npos)
            break;
        std::size_t end = open + 1;
        std::size_t index = 0;
        // Reads at most three digits, so index stays within 999 and "{1234}" is kept as literal
        // text.
        while (end < text.size() && end - open <= 3 && text[end] >= '0' && text[end] <= '9')
            index = index * 10 + static_cast<std::size_t>(text[end++] - '0');
        const bool numbered = end > open + 1 && end < text.size() && text[end] == '}';
        out.append(text.substr(pos, open - pos));
        if (numbered && index < values.size()) {
            out.append(values.begin()[index]);
            pos = end + 1;
        } else {
            // Only the brace is copied and scanning goes on right after it: with one value "x",
            // "{0}-{7}" becomes "x-{7}".
            out.push_back('{');
            pos = open + 1;
        }
    }
    out.append(text.substr(std::min(pos, text.size())));
    return out;
}

std::string FillPercentS(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string out;
    auto value = values.begin();
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t found = text.find("%s", pos);
        // When the values run out, the rest is copied with its marks: "%s of %s" with only "2"
        // gives "2 of %s". Surplus values are ignored.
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

} // namespace vorn
