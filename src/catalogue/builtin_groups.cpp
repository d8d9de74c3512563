/*
 * Answers lookups in the compiled-in product tables: group membership, key extensions and SDK
 * names. The searches are linear, compare exactly and stop at the first match.
 */
#include "catalogue/builtin_groups.h"

#include "catalogue/model_group.h"

namespace vorn {

bool InBuiltinGroup(std::string_view name, BuiltinGroupId id) {
    return InGroup(name, BuiltinGroup(id));
}

std::string_view BuiltinExtension(std::string_view fileName, std::string_view key) {
    for (const BuiltinExtensionRow& row : BuiltinExtensions()) {
        if (row.key == key && row.fileName == fileName) {
            return row.group;
        }
    }
    return {};
}

// A hit returns its own copy of the name, and nullopt lets the caller go on to another map.
std::optional<std::string> LookupMap(std::span<const MapEntry> map, std::string_view model) {
    for (const MapEntry& entry : map) {
        if (entry.model == model) {
            return std::string(entry.sdkModel);
        }
    }
    return std::nullopt;
}

} // namespace vorn
