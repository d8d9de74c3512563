/*
 * Tests, splits and joins comma-framed model lists, without any shared state. Splitting what
 * JoinModelList wrote gives the names back, provided none is empty or contains a comma.
 */
#include "catalogue/model_group.h"

namespace vorn {

bool InGroup(std::string_view name, std::string_view list) {
    // Search for ",name," without building the needle: a match is a comma, the name, a comma.
    if (list.size() < name.size() + 2) {
        return false;
    }
    // Starting at 1 guarantees that list[pos - 1] exists. A partial hit only moves the search on:
    // for Ossa-58 in ",XOssa-58,Ossa-58," position 2 fails on the X and position 10 matches.
    for (std::size_t pos = list.find(name, 1); pos != std::string_view::npos;
         pos = list.find(name, pos + 1)) {
        const std::size_t end = pos + name.size();
        if (list[pos - 1] == ',' && end < list.size() && list[end] == ',') {
            return true;
        }
    }
    return false;
}

bool InGroupTrailing(std::string_view name, std::string_view list) {
    for (std::size_t pos = list.find(name); pos != std::string_view::npos; pos = list.find(name, pos + 1)) {
        const std::size_t end = pos + name.size();
        if (end < list.size() && list[end] == ',') {
            return true;
        }
    }
    return false;
}

std::vector<std::string> SplitModelList(std::string_view list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) {
            comma = list.size();
        }
        if (comma > start) {
            names.emplace_back(list.substr(start, comma - start));
        }
        // Also ends the loop: once no comma is left, start becomes list.size() + 1.
        start = comma + 1;
    }
    return names;
}

std::string JoinModelList(const std::vector<std::string>& names) {
    if (names.empty()) {
        return {};
    }
    std::string list = ",";
    for (const std::string& name : names) {
        list += name;
        list += ',';
    }
    return list;
}

} // namespace vorn
