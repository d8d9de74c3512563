#pragma once
// Where the core gets the visible text of a language key ("_Err_OpenPort", "_MSG_Title_Error", ...).
// The application's localization implements it from the language file of the chosen language;
// tests use a map. The core asks for texts only to hand them to a Prompter or return them.

#include <map>
#include <string>
#include <string_view>

namespace vorn {

class TextSource {
public:
    virtual ~TextSource() = default;
    /// Text of `key` in the current language; "" when the key has no text.
    virtual std::string textOf(std::string_view key) const = 0;
};

/// A TextSource over a fixed map (tests, and the CLI before a language file is found).
class MapTextSource : public TextSource {
public:
    MapTextSource() = default;
    explicit MapTextSource(std::map<std::string, std::string, std::less<>> texts)
        : texts_(std::move(texts)) {}
    std::string textOf(std::string_view key) const override {
        auto it = texts_.find(key);
        return it == texts_.end() ? std::string() : it->second;
    }
    void set(std::string key, std::string text) { texts_[std::move(key)] = std::move(text); }

private:
    std::map<std::string, std::string, std::less<>> texts_;
};

} // namespace vorn
