/*
 * Settles the message box texts, writes the start lines of a log, shows messages and keeps the
 * saved tool language. TGlobalVar holds references to its TConstLangV and Prompter, so both must
 * outlive it. TVornVar needs PrepareSettingsFile first: while SettingsFile is empty, reading gives
 * an empty language and saving returns false.
 */
#include "app/holders.h"

#include "app/language_choice.h"
#include "catalogue/catalogue.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/prompter.h"

namespace vorn {

TConstLangV::TConstLangV(const Settings& settings)
    : programFolder_(settings.exeDir), filesDir_(settings.filesDir),
      languageFile_(settings.toolType == "Label" ? LabelLanguageFile : MobileLanguageFile) {
    // A language from the command line wins. "-KR" leaves this value empty, so the mapped system
    // language is used instead.
    std::string wanted = settings.holderLangId;
    if (wanted.empty())
        wanted = std::to_string(MapSystemLangId(settings.systemLangId));
    langId_ =
        SettleLangId(wanted, read("LanguageCollect", "List"), read("LanguageCollect", "DefaultLanguageID"));
    reloadTexts();
}

// Takes the LCID as it is, without the check against "List" that the constructor makes.
void TConstLangV::TakeLanguage(std::string lcid) {
    langId_ = std::move(lcid);
    reloadTexts();
}

std::string TConstLangV::read(const std::string& section, const std::string& key) const {
    return ini::readValue(filesDir_ + languageFile_, section, key);
}

void TConstLangV::reloadTexts() {
    msgTitle_ = read(langId_, "_MSG_Title_Message");
    okText_ = read(langId_, "_OK");
    cancelText_ = read(langId_, "_Cancel");
}

TGlobalVar::TGlobalVar(const DeveloperMarkers& markers, const WallClock& clock, const TConstLangV& texts,
                       Prompter& prompter)
    : log_(LogBaseFolder(markers.DeveloperMarkerFolder, "Mobile"), markers.DeveloperMachine(), clock),
      texts_(texts), prompter_(prompter) {
    log_.WriteLog("");
    log_.WriteLog("运行时间:" + FormatRunTime(clock.now()));
}

void TGlobalVar::ShowFormMsgBox(const std::string& text) const {
    if (handler_)
        handler_(text);
    else
        prompter_.information(texts_.MsgTitle(), text);
}

bool TVornVar::PrepareSettingsFile(const std::string& defaultFolder) {
    std::string folder = Edition.EditionDataFolder.empty() ? defaultFolder : Edition.EditionDataFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // The user's own settings: nobody else needs to read them.
    paths::makeDirs(folder, 0700);
    SettingsFile = folder + SettingsFileName;
    bool ok = true;
    // Writes the empty value only when the key is absent, so a language saved in an earlier run is
    // kept.
    if (!ini::hasKey(SettingsFile, SettingsSection, SettingsKey))
        ok = ini::writeValue(SettingsFile, SettingsSection, SettingsKey, "");
    ReadSavedToolLang();
    return ok;
}

const std::string& TVornVar::ReadSavedToolLang() {
    SavedToolLang =
        SettingsFile.empty() ? std::string() : ini::readValue(SettingsFile, SettingsSection, SettingsKey);
    // This refers to the member itself, so a later read or save changes what the caller sees
    // through it.
    return SavedToolLang;
}

bool TVornVar::SaveToolLang(const std::string& lcid) {
    // Set before the write, so the choice holds in memory even if the write fails, until
    // ReadSavedToolLang is called again.
    SavedToolLang = lcid;
    return !SettingsFile.empty() && ini::writeValue(SettingsFile, SettingsSection, SettingsKey, lcid);
}

} // namespace vorn
