#include "catalogue/model_group.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

struct MembershipCase {
    const char* name;
    const char* list;
    bool inGroup;
    bool trailing;
};

TEST(ModelGroup, MembershipTable) {
    const MembershipCase cases[] = {
        {"A", ",A,B,", true, true},
        {"AB", ",A,B,", false, false},
        {"B", ",A,B,", true, true},
        // Without the outer commas the first and last names never match the full test.
        {"A", "A,B", false, true},
        {"B", "A,B", false, false},
        {"Lirn-412 Pro", ",Lirn-412,Lirn-412 Pro,", true, true},
        {"Lirn-412", ",Lirn-412 Pro,", false, false},
        {"lirn-412", ",Lirn-412,", false, false},
        {"A", "", false, false},
        // The trailing-comma test also matches a longer name that ends the same way.
        {"Ossa-58", ",XOssa-58,", false, true},
        {"A", ",A", false, false},
    };
    for (const MembershipCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + c.list);
        EXPECT_EQ(InGroup(c.name, c.list), c.inGroup);
        EXPECT_EQ(InGroupTrailing(c.name, c.list), c.trailing);
    }
}

TEST(ModelGroup, SplitAndJoinKeepNamesWhole) {
    EXPECT_EQ(SplitModelList(",A, B ,,C-2,"), (std::vector<std::string>{"A", " B ", "C-2"}));
    EXPECT_EQ(SplitModelList("A,B"), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(SplitModelList("").empty());
    EXPECT_EQ(JoinModelList({"A", "Model B"}), ",A,Model B,");
    EXPECT_EQ(JoinModelList({}), "");
}

} // namespace
} // namespace vorn
