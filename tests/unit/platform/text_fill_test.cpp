/*
 * Checks three ways of filling text: by number, by order of %s, and by plain search, where text
 * once put in is not searched again.
 */
#include "platform/text_fill.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(TextFill, NumberedPlaceholders) {
    struct Case {
        const char* text;
        std::initializer_list<std::string_view> values;
        const char* filled;
    };
    const Case cases[] = {
        {"Model {0} on {1}", {"Kemp-310", "NET,127.0.0.1"}, "Model Kemp-310 on NET,127.0.0.1"},
        {"{1} before {0}", {"a", "b"}, "b before a"},
        {"{0} and again {0}", {"x"}, "x and again x"},
        // A filled-in value is never searched again, whatever it holds.
        {"{0}|{1}", {"{1}", "b"}, "{1}|b"},
        {"no placeholder", {"x"}, "no placeholder"},
        {"{0} and {1}", {"only one"}, "only one and {1}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillNumbered(c.text, c.values), c.filled) << c.text;
}

TEST(TextFill, PercentSPlaceholdersInOrder) {
    EXPECT_EQ(FillPercentS("range %s~%s", {"0", "30"}), "range 0~30");
    // Leftover placeholders stay visible in the result, and surplus values are dropped without an
    // error.
    EXPECT_EQ(FillPercentS("%s and %s", {"one"}), "one and %s") << "a placeholder beyond the values stays";
    EXPECT_EQ(FillPercentS("%s", {"a", "b"}), "a") << "a value beyond the placeholders is ignored";
    // The first value is itself "%s"; "x" must go to the second placeholder of the template, not
    // into that value.
    EXPECT_EQ(FillPercentS("%s-%s", {"%s", "x"}), "%s-x");
}

TEST(TextFill, ReplaceAllNeverSearchesWhatItPutIn) {
    // Searching the inserted "XX" again would never come to an end.
    EXPECT_EQ(ReplaceAll("aXbXc", "X", "XX"), "aXXbXXc");
    // An empty search text matches nowhere.
    EXPECT_EQ(ReplaceAll("abc", "", "z"), "abc");
    EXPECT_EQ(ReplaceAll("", "a", "b"), "");
}

} // namespace
} // namespace vorn
