#pragma once
// Filling the placeholders of the language files' texts: the newer texts number theirs ("{0}",
// "{1}"), the older ones use C's "%s" in order. One place for the rule that a filled-in value is
// never searched again, whatever it holds.

#include <initializer_list>
#include <string>
#include <string_view>

namespace vorn {

/// `text` with every `from` replaced by `to`; `to` itself is never searched again. An empty `from`
/// leaves the text as it is.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

/// `text` with "{0}", "{1}", ... replaced by `values` at those positions.
std::string FillNumbered(std::string_view text, std::initializer_list<std::string_view> values);

/// `text` with its "%s" placeholders replaced by `values` in order; placeholders beyond the values
/// stay as they are, values beyond the placeholders are ignored.
std::string FillPercentS(std::string_view text, std::initializer_list<std::string_view> values);

} // namespace vorn
