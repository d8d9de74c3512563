#pragma once
// Model lists: model names separated by commas and written with a leading and a trailing comma
// (",Ossa-58,Lirn 412 Pro,"). Nearly every per-model decision of the program is a membership test on
// such a list; the lists are catalogue data.

#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// True when "," + name + "," occurs in `list` (case-sensitive, exact). A list written without its
/// outer commas never matches its first and last names; an empty list matches nothing.
bool InGroup(std::string_view name, std::string_view list);

/// The trailing-comma-only test that a few callers use: true when name + "," occurs in `list`.
/// Note it also matches names that end with `name` ("Ossa-58" in ",XOssa-58,").
bool InGroupTrailing(std::string_view name, std::string_view list);

/// The non-empty names of a list, in order (",A,,B," gives A, B). Names are not trimmed.
std::vector<std::string> SplitModelList(std::string_view list);

/// The list text of `names`: a leading comma, each name followed by a comma; "" for no names.
std::string JoinModelList(const std::vector<std::string>& names);

} // namespace vorn
