/*
 * Computes what the main window shows and where, without touching a control. CollectButtonInputs
 * gathers the model names, lists and switches of the selection, and ApplyButtonVisibility turns
 * them into an ordered list of button names. The length of that list sets the number of rows, from
 * which SetBtnPosi and LayoutWindow derive cells and heights with the same row pitch. The tool
 * language functions share one line format, "LCID=name", built by ToolLanguages and taken apart by
 * SplitLine.
 */
#include "app/main_layout.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "catalogue/builtin_groups.h"
#include "catalogue/editions.h"
#include "catalogue/model_group.h"
#include "device/printer_link.h"
#include "platform/text_source.h"

#include <algorithm>

namespace vorn {
namespace {

// The order matters twice: it is the placing order, and each index pairs with the same index of
// the `shown` array in ApplyButtonVisibility. "Button2" at index 7, for example, is decided by
// `isbtnDLF`. A button added or moved here must be added or moved there too.
constexpr std::array<std::string_view, 16> FunctionButtons = {"btnPrinterInformation",
                                                              "btnPrintText",
                                                              "btnPrintConfigInfo",
                                                              "btnStartLearn",
                                                              "btnFrontLearn",
                                                              "btnParameterSetting",
                                                              "btnFactorySetting",
                                                              "Button2",
                                                              "btnModelTest",
                                                              "Button3",
                                                              "Button1",
                                                              "btnCommandTest",
                                                              "Button4",
                                                              "btnScanTest",
                                                              "btnAdvancedSettings",
                                                              "btnRfidSet"};

struct CaptionKeyRow {
    std::string_view button;
    std::string_view key;
};
constexpr std::array<CaptionKeyRow, 4> CaptionKeys = {{{"Button1", "FormMain_Label_btnDLF"},
                                                       {"Button2", "FormMain_Label_btnDLFile"},
                                                       {"Button3", "FormMain_Label_btnDLUF"},
                                                       {"Button4", "FormMain_Label_btnPrinterStatus"}}};

struct ToolLanguageRow {
    std::string_view lcid;
    std::string_view key;
};
// An offered language without a row here is left out of the tool language list.
constexpr std::array<ToolLanguageRow, 6> ToolLanguageKeys = {{{"2052", "Lang_All_00210181_12"},
                                                              {"1033", "Lang_All_00210181_11"},
                                                              {"1042", "Lang_All_00210181_19"},
                                                              {"7", "Lang_All_00210329_11"},
                                                              {"1040", "Lang_All_00210330_11"},
                                                              {"1036", "Lang_All_00210181_15"}}};

// A feature object's override: 1 shows, 2 hides, anything else leaves the list test in charge.
bool Overridden(int override, bool listTest) {
    if (override == 1)
        return true;
    if (override == 2)
        return false;
    return listTest;
}

// Vertical pitch of one row of function buttons.
int RowPitch(int buttonHeight) {
    // Cell positions and page height both depend on this pitch; a different value in one of them
    // would let buttons run past the page or leave a gap.
    return buttonHeight + 19;
}

// Splits at the first '=', so "1033=A=B" gives "1033" and "A=B", and an empty line gives two empty
// parts. Both parts are views into `line`, which must outlive them.
std::pair<std::string_view, std::string_view> SplitLine(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return {line, {}};
    return {line.substr(0, eq), line.substr(eq + 1)};
}

} // namespace

ButtonVisibilityInputs CollectButtonInputs(const AppState& app, const PrinterSelection& selection) {
    ButtonVisibilityInputs in;
    in.currentModel = app.CurrentModel;
    in.listedModel = app.ListedModel;
    in.baseModel = app.BaseModel;
    in.nIsbtnPrinterInformation = selection.List("NIsbtnPrinterInformation");
    in.nIsbtnStartLearn = selection.List("NIsbtnStartLearn");
    in.isbtnFrontLearn = selection.List("IsbtnFrontLearn");
    in.isbtnDLF = selection.List("IsbtnDLF");
    in.isbtnModel = selection.List("IsbtnModel");
    in.x1 = selection.List("x1");
    in.isbtnDLFont = selection.List("IsbtnDLFont");
    in.ftnAdvancedSettings0 = selection.List("FTN_AdvancedSettings_0");
    in.ftnRfidSet0 = selection.List("FTN_RfidSet_0");
    in.isbtnCommandTest = selection.List("IsbtnCommandTest");
    in.isbtnPrinterStatus = selection.List("IsbtnPrinterStatus");
    in.haveScanTest = selection.List("HaveScanTest");
    // Without a feature object both overrides stay 0, which leaves the list tests in charge.
    if (app.CurrentFeatureObject) {
        in.consoleOverride = app.CurrentFeatureObject->ConsoleOverride;
        in.frontLearnOverride = app.CurrentFeatureObject->FrontLearnOverride;
    }
    in.debugMode = app.DebugMode;
    in.dfuBinVisible = selection.FeatureSwitchOn("FTNNo_DfuBin_Visible");
    in.portString = selection.App().Link().CurrentPortString();
    return in;
}

std::array<std::string_view, 16> FunctionButtonNames() {
    return FunctionButtons;
}

std::optional<std::string_view> ButtonCaptionKey(std::string_view buttonName) {
    for (const auto& row : CaptionKeys)
        if (row.button == buttonName)
            return row.key;
    return std::nullopt;
}

ButtonVisibility ApplyButtonVisibility(const ButtonVisibilityInputs& in) {
    const std::string& cur = in.currentModel;
    const std::string& listed = in.listedModel;
    const std::string& base = in.baseModel;

    // The built-in group of models without a console wins over everything: for a listed model in
    // it, even an override of 1 leaves the button hidden. Otherwise the override decides, and
    // failing that the current model's list or the base model's group.
    bool console = false;
    if (!InBuiltinGroup(listed, BuiltinGroupId::GroupNoConsole))
        console = Overridden(in.consoleOverride, InGroup(cur, in.isbtnCommandTest) ||
                                                     InBuiltinGroup(base, BuiltinGroupId::GroupConsoleExtra));

    // The entries test different names on purpose of their lists: current, listed or base model.
    // Lists whose names start with `nIs` name the models that lose the button, hence the negation;
    // the others name the models that get it. Entries that are plain `true` do not depend on the
    // model.
    const std::array<bool, 16> shown = {
        !InGroup(cur, in.nIsbtnPrinterInformation),
        !InBuiltinGroup(base, BuiltinGroupId::GroupPrintTextHidden) &&
            !InBuiltinGroup(listed, BuiltinGroupId::GroupPrintTextHidden),
        true,
        !InGroup(cur, in.nIsbtnStartLearn),
        Overridden(in.frontLearnOverride,
                   InGroup(cur, in.isbtnFrontLearn) || InGroup(listed, in.isbtnFrontLearn)),
        true,
        true,
        InGroup(cur, in.isbtnDLF),
        InGroup(cur, in.isbtnModel),
        InGroup(cur, in.x1),
        InGroup(cur, in.isbtnDLFont),
        console,
        InGroup(cur, in.isbtnPrinterStatus),
        InGroup(cur, in.haveScanTest),
        InGroup(cur, in.ftnAdvancedSettings0) || in.debugMode,
        InGroup(cur, in.ftnRfidSet0),
    };

    ButtonVisibility out;
    // Hidden buttons are skipped without leaving a place, so a name's index in `out.shown` can
    // serve as its cell number.
    for (std::size_t i = 0; i < FunctionButtons.size(); ++i)
        if (shown[i])
            out.shown.emplace_back(FunctionButtons[i]);
    out.sbtnSysPara = !InBuiltinGroup(cur, BuiltinGroupId::GroupNoSystemOptions);
    // Firmware update over a serial line is not offered. A serial port string here is a "COMn" name
    // or a device path with a rate, so both forms are tested.
    out.btnDFU = in.portString.find("COM") == std::string::npos && !IsSerialPortString(in.portString);
    out.btnDFU2 = in.dfuBinVisible;
    out.btnMore = in.debugMode;
    out.testMenu = in.debugMode;
    return out;
}

// With width 200 and height 41 the pitch is 60: cell 3 is in row 1 of the right column, at top 60
// + 25 = 85 and left 66 + 200 = 266. Cell 2 has the same top and left 33.
ButtonCell SetBtnPosi(int n, int buttonWidth, int buttonHeight) {
    ButtonCell cell;
    cell.top = (n / 2) * RowPitch(buttonHeight) + 25;
    cell.left = n % 2 == 0 ? 33 : 33 * 2 + buttonWidth;
    return cell;
}

int ButtonRows(int buttonCount) {
    return buttonCount / 2 + buttonCount % 2;
}

// Each top builds on the one above, so the order of these steps matters. Five buttons of height 41
// make 3 rows and a page of 3 x 60 + 30 = 210; the last row starts at 145 and ends at 186, inside
// the page. The window height leaves 40 below a button of `quitHeight` placed at `dfuTop`: rows
// take 180, and 180 + 80 is 40 more than 210 + 10.
WindowLayout LayoutWindow(const LayoutInputs& in) {
    const int rows = ButtonRows(in.buttonCount);
    WindowLayout out;
    out.scrollboxLeft = in.listLeft;
    out.scrollboxTop = in.listTop + in.listHeight + 6;
    out.pageTop = out.scrollboxTop + in.scrollboxHeight + 6;
    out.pageHeight = rows * RowPitch(in.buttonHeight) + 30;
    out.dfuTop = out.pageTop + out.pageHeight + 10;
    out.dfu2Left = in.dfuLeft + in.dfuWidth + 8;
    out.windowHeight = out.pageTop + rows * RowPitch(in.buttonHeight) + in.quitHeight + 80;
    if (!in.debugMode)
        out.clientWidth = in.pageLeft * 2 + in.pageWidth;
    return out;
}

std::array<int, 4> ColumnWidths(bool developerState) {
    return {developerState ? 300 : 120, 40, 140, 140};
}

ListSelection SelectRow(int selectedRow, int lastSelectedIndex, bool loading, int rowCount) {
    ListSelection out;
    out.lastSelectedIndex = lastSelectedIndex;
    // An empty list has to leave before the clamp below, whose upper bound would be -1, under its
    // lower bound of 0; std::clamp is undefined for that.
    if (rowCount <= 0) {
        out.row = -1;
        out.apply = false;
        return out;
    }
    // A row past the end is treated like no selection. With 3 rows and a remembered index of 5,
    // row 2 is selected, while the remembered index stays 5.
    if (selectedRow < 0 || selectedRow >= rowCount) {
        out.row = std::clamp(lastSelectedIndex, 0, rowCount - 1);
        out.apply = false;
        return out;
    }
    out.row = selectedRow;
    // Loading keeps the remembered index but still leaves `apply` true, so the selected row takes
    // effect.
    if (!loading)
        out.lastSelectedIndex = selectedRow;
    return out;
}

bool DeleteEnabled(int rowCount) {
    return rowCount > 1;
}

std::array<bool, static_cast<std::size_t>(SystemOptionRow::Count)>
SystemOptionRowsVisible(bool rowsMarker, const TOemClass& edition) {
    // The enum values index this array and Count gives its size, so Count must stay last. A row
    // that is not set below stays hidden.
    std::array<bool, static_cast<std::size_t>(SystemOptionRow::Count)> rows{};
    auto set = [&rows](SystemOptionRow row, bool visible) { rows[static_cast<std::size_t>(row)] = visible; };
    set(SystemOptionRow::PrtBasName, rowsMarker);
    set(SystemOptionRow::ToolLang, edition.ToolLanguageRow == 1);
    set(SystemOptionRow::LangId, edition.LanguageIdRow == 1);
    set(SystemOptionRow::VpidMg, rowsMarker);
    set(SystemOptionRow::Map, rowsMarker);
    set(SystemOptionRow::ProtocolType, rowsMarker);
    set(SystemOptionRow::SetOrOther, true);
    return rows;
}

std::string_view ToolLanguageKey(std::string_view lcid) {
    for (const auto& row : ToolLanguageKeys)
        if (row.lcid == lcid)
            return row.key;
    return {};
}

std::vector<std::string> ToolLanguages(const TOemClass& edition, const TextSource& texts) {
    // The empty first line stands for no language and puts the first offered one at index 1.
    std::vector<std::string> lines{""};
    for (const auto& lcid : edition.OfferedLanguageIds()) {
        const std::string_view key = ToolLanguageKey(lcid);
        // Skipping a language shifts those after it, so an index in `lines` cannot be used on
        // OfferedLanguageIds.
        if (key.empty())
            continue;
        lines.push_back(lcid + "=" + texts.textOf(key));
    }
    return lines;
}

// Yields one name per line, so an index among the names is also valid in `lines`. A language whose
// text is missing gives an empty name.
std::vector<std::string> ToolLanguageNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    names.reserve(lines.size());
    for (const auto& line : lines)
        names.emplace_back(SplitLine(line).second);
    return names;
}

std::string LcidOfToolLanguage(const std::vector<std::string>& lines, std::string_view displayName) {
    // Answered before the loop so that a line with no text, such as "1033=", cannot match an empty
    // name. If two languages share a display name, the first line wins.
    if (displayName.empty())
        return {};
    for (const auto& line : lines) {
        const auto [lcid, name] = SplitLine(line);
        if (name == displayName)
            return std::string(lcid);
    }
    return {};
}

int IndexOfToolLanguage(const std::vector<std::string>& lines, std::string_view lcid) {
    // The id is compared as text and in full, so "7" does not match "1037". The empty first line
    // splits into an empty id, which is how an empty `lcid` finds index 0.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (SplitLine(lines[i]).first == lcid)
            return static_cast<int>(i);
    return -1;
}

} // namespace vorn
