#pragma once
// The texts of the shipped label language file in one of its sections, for the tests that check a
// message is exactly what the language file says (and not words written in code).

#include "platform/ini.h"
#include "platform/text_source.h"

#include <string>
#include <string_view>

namespace vorn::test {

class ShippedTexts final : public TextSource {
public:
    explicit ShippedTexts(std::string section) : section_(std::move(section)) {}
    std::string textOf(std::string_view key) const override {
        return ini::readValue(VORN_SOURCE_DIR "/data/files/UtilityForLabelLanguage.ini", section_,
                              std::string(key));
    }

private:
    std::string section_;
};

} // namespace vorn::test
