/*
 * Checks how the row manager stacks rows and passes visibility and tops on to their controls. Each
 * test adds rows, sets height, visibility and controls through the returned reference, then calls
 * LayOut with a starting top and compares the result with what a recording fake control received.
 * A visible row takes its height plus a gap of six, so the rows must be filled in before LayOut
 * runs.
 */
#include "paramset/row_layout.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

struct FakeControl : RowControl {
    bool visible = true;
    int top = -1;
    int moves = 0;
    void setVisible(bool v) override { visible = v; }
    void setTop(int y) override {
        top = y;
        ++moves;
    }
};

TEST(RowLayout, StacksVisibleRowsWithSixPixelGap) {
    std::string report;
    // Each call overwrites report, so the last call has to carry the lines of both visible rows.
    TObj_Ult_PrtParaManage manager([&](std::string_view r) { report = r; });
    FakeControl a1, a2, b, c;
    struct RowSpec {
        int height;
        bool visible;
        std::vector<FakeControl*> controls;
    } specs[] = {{21, true, {&a1, &a2}}, {21, false, {&b}}, {41, true, {&c}}};
    for (auto& s : specs) {
        auto& row = manager.AddRow();
        row.Height = s.height;
        row.Visible = s.visible;
        row.Title = "h" + std::to_string(s.height);
        for (auto* ctl : s.controls)
            row.AddControl(ctl);
    }

    // The first row ends at 8 + 21 + 6 = 35, the hidden row adds nothing, and the third gives 35 +
    // 41 + 6 = 82.
    EXPECT_EQ(manager.LayOut(8), 82);
    EXPECT_EQ(manager.Count(), 2);
    EXPECT_TRUE(a1.visible);
    EXPECT_EQ(a1.top, 8);
    EXPECT_EQ(a2.top, 8);
    EXPECT_FALSE(b.visible);
    EXPECT_EQ(b.moves, 0) << "a hidden row takes no space and is not moved";
    EXPECT_TRUE(c.visible);
    EXPECT_EQ(c.top, 35);
    EXPECT_EQ(report, "\r\nh21,Top:8,TheHeight:21,SpaceOfHeight:6,sum:27"
                      "\r\nh41,Top:35,TheHeight:41,SpaceOfHeight:6,sum:47");
}

TEST(RowLayout, NoVisibleRowKeepsTopAndHidesEverything) {
    TObj_Ult_PrtParaManage manager;
    FakeControl a;
    auto& row = manager.AddRow();
    row.AddControl(&a);
    row.Height = 30;
    row.Visible = false;
    EXPECT_EQ(manager.LayOut(17), 17);
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_FALSE(a.visible);
}

TEST(RowLayout, ControlInTwoRowsEndsWhereTheLaterVisibleRowPutsIt) {
    TObj_Ult_PrtParaManage manager;
    FakeControl shared;
    for (int h : {10, 20}) {
        auto& row = manager.AddRow();
        row.Height = h;
        row.AddControl(&shared);
    }
    // The second row starts at 0 + 10 + 6 = 16, which replaces the shared control's first top of
    // 0; 16 + 20 + 6 gives 42.
    EXPECT_EQ(manager.LayOut(0), 42);
    EXPECT_EQ(shared.top, 16);
    EXPECT_TRUE(shared.visible);
}

TEST(RowLayout, ClearRowsEmptiesTheManagerAndRelayoutIsStable) {
    TObj_Ult_PrtParaManage manager;
    FakeControl a;
    manager.AddRow().AddControl(&a);
    manager.Row(0).Height = 5;
    EXPECT_EQ(manager.LayOut(3), 14);
    // A second pass starts from 3 again, so no offset carries over from the first.
    EXPECT_EQ(manager.LayOut(3), 14);
    manager.ClearRows();
    EXPECT_EQ(manager.RowCount(), 0u);
    EXPECT_EQ(manager.LayOut(3), 3);
}

} // namespace
} // namespace vorn
