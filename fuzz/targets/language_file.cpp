// Language files: a file beside the program read through the catalogue's reader and the localization
// (language settling, shared and common texts, the font of a language).
#include "app/localization.h"
#include "catalogue/catalogue.h"
#include "fuzz_input.h"
#include "platform/ini.h"

#include <cstdlib>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorn;
    fuzz::FuzzInput in(data, size);
    const std::string lcid = in.TextUntil('\n');
    static const std::string dir = [] {
        const std::string d = fuzz::ScratchDir() + "files/";
        std::filesystem::create_directories(d);
        return d;
    }();
    fuzz::WriteScratchFile(dir + "UtilityForLabelLanguage.ini", in.Rest());
    ini::clearCache();
    Localization localization;
    TCatalogue catalogue(dir, nullptr, &localization);
    localization.AttachCatalogue(&catalogue);
    localization.SetCurrentLangId(lcid);
    localization.SettleLanguage(1033);
    localization.LoadSharedTexts();
    localization.LoadCommonTexts();
    (void)localization.Font();
    (void)localization.TextOf("_MSG_Title_Error");
    (void)ParseLanguageNumber(localization.TextOf("_FontSize"));
    return 0;
}
