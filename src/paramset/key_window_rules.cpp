// Rules the key-by-key windows share: unit conversion, the Bluetooth name as shown, the
// anti-adhesive row.

#include "catalogue/builtin_groups.h"
#include "paramset/key_windows.h"
#include "paramset/settings_model.h"
#include "platform/text_fill.h"

#include <cmath>

namespace vorn {

// `value` is the whole argument list here, so it can stand only for the first numbered
// placeholder.
std::string FillPlaceholder(std::string text, std::string_view value) {
    return FillNumbered(text, {value});
}

// "25" becomes "295" for "300", "590" for "600" and "200" for any other reply, an empty one
// included.
std::string MillimetresToDots(std::string_view millimetres, std::string_view dpi) {
    if (millimetres.empty())
        return {};
    const auto mm = ParseWhole(millimetres);
    if (!mm)
        return std::string(millimetres);
    // Rounding half to even, as the printers' tools always converted.
    if (dpi == "300")
        return std::to_string(static_cast<long>(std::nearbyint(static_cast<double>(*mm) * 11.8)));
    if (dpi == "600")
        return std::to_string(static_cast<long>(std::nearbyint(static_cast<double>(*mm) * 23.6)));
    return std::to_string(*mm * 8);
}

// Not an exact inverse of MillimetresToDots: at 8 dots per millimetre 103 dots show as 12, and 12
// goes back as 96.
std::string DotsToMillimetres(std::string_view dots, std::string_view dpi) {
    if (dots.empty())
        return {};
    const auto value = ParseWhole(dots);
    if (!value)
        return std::string(dots);
    if (dpi == "300")
        return std::to_string(static_cast<long>(std::nearbyint(static_cast<double>(*value) / 11.8)));
    if (dpi == "600")
        return std::to_string(static_cast<long>(std::nearbyint(static_cast<double>(*value) / 23.6)));
    return std::to_string(*value / 8);
}

// "ABCDEF-1A2B" is shown as "ABCDEF". The four characters after the "-" are not checked to be hex
// digits. A bare "-1A2B" has five characters and stays whole, so cutting never leaves an empty
// name.
std::string ShownBluetoothName(std::string_view reply) {
    if (reply.size() >= 6 && reply[reply.size() - 5] == '-')
        return std::string(reply.substr(0, reply.size() - 5));
    return std::string(reply);
}

// `permission` may be unset; it is tested before the call, and then the model group alone decides.
bool AntiAdhesiveSupported(const ParamWindowEnv& env) {
    return (env.permission && env.permission("0135000001") == 1) ||
           InBuiltinGroup(env.currentModel, BuiltinGroupId::GroupLirnAntiAdhesive);
}

int AntiAdhesiveLimit(const ParamWindowEnv& env) {
    return AntiAdhesiveMaximum(InBuiltinGroup(env.currentModel, BuiltinGroupId::GroupAntiAdhesive255),
                               env.permission && env.permission("0135000052") == 1);
}

// An empty value counts as "0" and gives the "off" text; "30" is filled into the minutes text
// instead.
std::string AntiAdhesiveHint(const TextSource& texts, std::string_view selectedValue) {
    const std::string state = selectedValue == "0" || selectedValue.empty()
                                  ? texts.textOf("Lang_All_00210026_11")
                                  : FillPlaceholder(texts.textOf("Lang_All_00210027_11"), selectedValue);
    return texts.textOf("Lang_All_00210024_11") + texts.textOf("Lang_All_00010002_11") + state;
}

} // namespace vorn
