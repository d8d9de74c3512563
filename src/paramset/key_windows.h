#pragma once
// The parameter windows that talk to the printer key by key: the named-key windows (T_frmParaSet_Lirn,
// T_frmParaSet_Kemp: "getval"/"setval") and the numbered-key windows (T_frmParaSet_Pesk,
// T_frmParaSet_Tulkar, T_frmParaSet_Jask: "getkey"/"setkey"). Each parameter is a table row (key,
// value form, control, tab or group, rules); one generic class per transport runs its windows' rows,
// with the reading and writing order of each window.

#include "paramset/param_window.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// The key-by-key window classes, named-key windows first.
std::vector<std::string> KeyWindowClasses();

/// Creates the core of a key-by-key window; null for another class.
std::unique_ptr<ParamWindow> CreateKeyWindow(std::string_view windowClass, ParamWindowEnv env);

// --- shared rules of the key-by-key windows ------------------------------------------------------

/// `BbB`: millimetres to printer dots by the printer's "dpi" reply ("300": x 11.8, "600": x 23.6, both
/// rounded half to even; otherwise x 8). An empty text stays empty; a text that is no number passes.
std::string MillimetresToDots(std::string_view millimetres, std::string_view dpi);
/// `CcC`: printer dots to millimetres ("300": / 11.8, "600": / 23.6 rounded half to even; otherwise
/// / 8 truncated toward zero).
std::string DotsToMillimetres(std::string_view dots, std::string_view dpi);

/// A Bluetooth name as the windows show it: a name of 6 or more characters whose fifth character
/// from the end is "-" loses its last five characters (the printer appends "-" and four hex digits).
std::string ShownBluetoothName(std::string_view reply);

/// The anti-adhesive row: supported when permission "0135000001" is on or the model is in
/// GroupLirnAntiAdhesive; up to 255 minutes for GroupAntiAdhesive255 or permission "0135000052".
bool AntiAdhesiveSupported(const ParamWindowEnv& env);
int AntiAdhesiveLimit(const ParamWindowEnv& env);
/// The hint beside the anti-adhesive list: the row's label, the separator and "off" or the minutes.
std::string AntiAdhesiveHint(const TextSource& texts, std::string_view selectedValue);

/// "{0}" of `text` replaced by `value`.
std::string FillPlaceholder(std::string text, std::string_view value);

} // namespace vorn
