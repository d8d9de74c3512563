#pragma once
// The view arithmetic and visibility decisions of the main window as pure functions: which function
// buttons a model gets and in which order, the cell of each button, the window's geometry, the rows
// of the system options page, the tool language list and the list's column widths. The window only
// applies what these return; tests call them directly.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn {

class AppState;
class PrinterSelection;
class TextSource;
class TOemClass;

// --- function buttons --------------------------------------------------------------------------------

/// Everything the button decisions read, gathered once per selection.
struct ButtonVisibilityInputs {
    std::string currentModel, listedModel, baseModel;
    // Lists copied when the window was built.
    std::string nIsbtnPrinterInformation, nIsbtnStartLearn, isbtnFrontLearn, isbtnDLF, isbtnModel, x1,
        isbtnDLFont, ftnAdvancedSettings0, ftnRfidSet0;
    // Lists read at the moment of the test.
    std::string isbtnCommandTest, isbtnPrinterStatus, haveScanTest;
    /// The feature object's overrides: 0 none, 1 show, 2 hide.
    int consoleOverride = 0;
    int frontLearnOverride = 0;
    bool debugMode = false;
    /// "FTNNo_DfuBin_Visible" for the current model.
    bool dfuBinVisible = false;
    /// CurrentPortString.
    std::string portString;
};

/// The inputs of the current selection: models and copied lists from the application state and the
/// selection, read-now lists from the catalogue (reads catalogue files, never a printer).
ButtonVisibilityInputs CollectButtonInputs(const AppState& app, const PrinterSelection& selection);

/// What `ApplyButtonVisibility` decides.
struct ButtonVisibility {
    /// Names of the function buttons to show, in placing order ("btnPrinterInformation",
    /// "btnPrintText", ..., "btnRfidSet"); every other function button is hidden.
    std::vector<std::string> shown;
    bool sbtnSysPara = true; ///< the system options page button
    bool btnDFU = true;      ///< hidden for a port string that holds "COM"
    bool btnDFU2 = false;    ///< "FTNNo_DfuBin_Visible"
    bool btnMore = false;    ///< DebugMode
    bool testMenu = false;   ///< the "Test" item of PMenuMore, DebugMode
};

/// The sixteen function buttons in placing order, by control name.
std::array<std::string_view, 16> FunctionButtonNames();

/// The language key of the caption of the four buttons whose names say nothing ("Button1" ->
/// "FormMain_Label_btnDLF", "Button2" -> "FormMain_Label_btnDLFile", "Button3" ->
/// "FormMain_Label_btnDLUF", "Button4" -> "FormMain_Label_btnPrinterStatus"); nullopt for others.
std::optional<std::string_view> ButtonCaptionKey(std::string_view buttonName);

/// The button table of the function page.
ButtonVisibility ApplyButtonVisibility(const ButtonVisibilityInputs& in);

// --- geometry ----------------------------------------------------------------------------------------

struct ButtonCell {
    int left = 0;
    int top = 0;
};

/// `SetBtnPosi` for cell `n` (from 0): two columns, row by row; top = (n div 2) x (height + 19) + 25,
/// left = 33 (even n) or 66 + width (odd n).
ButtonCell SetBtnPosi(int n, int buttonWidth, int buttonHeight);

/// Rows of placed buttons: n div 2, plus 1 when n is odd.
int ButtonRows(int buttonCount);

/// What `LayoutWindow` reads: the sizes of the window's controls now.
struct LayoutInputs {
    int buttonCount = 0;  ///< placed function buttons
    int buttonHeight = 0; ///< height of Button4
    int listLeft = 0, listTop = 0, listHeight = 0;
    int scrollboxHeight = 0;
    int pageLeft = 0;  ///< gpbFunction left
    int pageWidth = 0; ///< gpbFunction width
    int dfuLeft = 0, dfuWidth = 0;
    int quitHeight = 0;
    bool debugMode = false;
};

/// Where `LayoutWindow` puts things.
struct WindowLayout {
    int scrollboxLeft = 0, scrollboxTop = 0;
    /// gpbFunction and sboxSysPara share this rectangle (left and width unchanged).
    int pageTop = 0, pageHeight = 0;
    /// btnDFU, btnQuit and btnMore share this top.
    int dfuTop = 0;
    int dfu2Left = 0;
    int windowHeight = 0;
    /// Client width (page left x 2 + page width), or nullopt in DebugMode (left as designed).
    std::optional<int> clientWidth;
};

/// `LayoutWindow` formulas: page height = rows x (h + 19) + 30, window height = page top +
/// rows x (h + 19) + quit height + 80, btnDFU2 8 to the right of btnDFU.
WindowLayout LayoutWindow(const LayoutInputs& in);

/// Widths of the first four list columns: 120 (300 in developer state), 40, 140, 140.
std::array<int, 4> ColumnWidths(bool developerState);

// --- list selection ----------------------------------------------------------------------------------

/// What a click, a key-up or a (re)load does to the list's selection.
struct ListSelection {
    int row = 0;               ///< the row to select
    int lastSelectedIndex = 0; ///< the new LastSelectedIndex
    bool apply = true;         ///< run ApplySelection for `row` (false: only select it again)
};

/// `selectedRow` is -1 when nothing is selected (a click on an empty area): the remembered row is
/// selected again and nothing else happens. While `loading`, LastSelectedIndex is kept. A remembered
/// row past the end gives the last row; `rowCount` 0 gives row -1 and no apply.
ListSelection SelectRow(int selectedRow, int lastSelectedIndex, bool loading, int rowCount);

/// `btnDeletePrinter` is enabled only with more than one row.
bool DeleteEnabled(int rowCount);

// --- system options page -----------------------------------------------------------------------------

/// The system options rows in their order.
enum class SystemOptionRow { PrtBasName, ToolLang, LangId, VpidMg, Map, ProtocolType, SetOrOther, Count };

/// Visibility of each row (indexed by SystemOptionRow): developer rows with the rows marker, the
/// language rows by the edition, the Set/Read panel always.
std::array<bool, static_cast<std::size_t>(SystemOptionRow::Count)>
SystemOptionRowsVisible(bool rowsMarker, const TOemClass& edition);

// --- tool language -----------------------------------------------------------------------------------

/// `ToolLanguages`: an empty first line, then "LCID=display name" for each language the edition
/// offers, in the order 2052, 1033, 1042, 7, 1040, 1036.
std::vector<std::string> ToolLanguages(const TOemClass& edition, const TextSource& texts);

/// The language key of the display name of an LCID ("Lang_All_00210181_12" for "2052"); "" else.
std::string_view ToolLanguageKey(std::string_view lcid);

/// The display names of `lines`, in order (what `cmbToolLang` lists; the empty line gives "").
std::vector<std::string> ToolLanguageNames(const std::vector<std::string>& lines);

/// The LCID of a displayed name; "" when no line has it (and for the empty name).
std::string LcidOfToolLanguage(const std::vector<std::string>& lines, std::string_view displayName);

/// The index in `lines` of `lcid`; -1 when absent (an empty LCID selects the empty first line, 0).
int IndexOfToolLanguage(const std::vector<std::string>& lines, std::string_view lcid);

} // namespace vorn
