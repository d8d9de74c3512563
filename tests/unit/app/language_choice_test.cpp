/*
 * Tests the two steps of choosing a language: folding a system id onto one that has texts, and
 * settling a wanted id against a comma-separated list. Ids without a folding rule, such as 0, pass
 * through unchanged.
 */
#include "app/language_choice.h"

#include <gtest/gtest.h>

namespace vorn {

TEST(MapSystemLangId, FoldsVariantsOntoTheLanguagesWithTexts) {
    const std::pair<int, int> cases[] =
        {
            {1034, 1034}, {2058, 1034}, {3082, 1034}, {20490, 1034}, {11274, 1034},
            {2070, 1046}, {3076, 1028}, {5124, 1028}, {1028, 1028},  {2052, 2052},
            {1033, 1033}, {1042, 1042}, {4100, 4100}, // Chinese (Singapore) is not folded
            {1046, 1046}, {0, 0},
        };
    for (auto [system, expected] : cases)
        EXPECT_EQ(MapSystemLangId(system), expected) << system;
}

TEST(SettleLangId, KeepsListedIdsAndFallsBackToTheDefault) {
    struct Case {
        const char* wanted;
        const char* list;
        const char* expected;
    } cases[] = {
        {"1034", "2052,1033,1034", "1034"},
        {"1049", "2052,1033,1028", "2052"},
        {"1033", "2052, 1033 ,1028", "1033"},
        {"", "2052,1033,1028", "2052"}, // no language at all must not stay empty
        {"7", "2052,1037", "2052"},     // part of another id is not listed
        {"103", "2052,1033", "2052"},
        {"2052", "", "2052"},
        {"1033", "", "2052"},
    };
    // Entries are compared whole, with the blanks around them ignored. The default is returned
    // even when the list is empty, so it need not be listed itself.
    for (const auto& c : cases)
        EXPECT_EQ(SettleLangId(c.wanted, c.list, "2052"), c.expected) << c.wanted << " in " << c.list;
}

} // namespace vorn
