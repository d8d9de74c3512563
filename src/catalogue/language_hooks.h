#pragma once
// The localization's part of ReadIni. ReadIni calls these only for the two language files
// ("UtilityForLabelLanguage.ini", "UtilityForMobileLanguage.ini"); the application implements them
// with the edition's prefixed wording, the language library and the "_FontCharset" default. The
// default below changes nothing, which is the program without library and without edition wording.

#include <string>

namespace vorn {

class LanguageHooks {
public:
    virtual ~LanguageHooks() = default;

    /// The key to read instead of `key` (the edition's prefixed key when the section holds it);
    /// `filePath` is the full path of the language file, for the hook's own existence test.
    virtual std::string LanguageKey(const std::string& /*filePath*/, const std::string& /*section*/,
                                    const std::string& key) const {
        return key;
    }

    /// The value after the file was read: library texts, the "_FontCharset" default, the extra
    /// language of the "List" value. `value` is what the file gave ("" when missing).
    virtual std::string LanguageValue(const std::string& /*fileName*/, const std::string& /*section*/,
                                      const std::string& /*key*/, std::string value) const {
        return value;
    }
};

} // namespace vorn
