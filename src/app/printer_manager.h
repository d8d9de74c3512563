#pragma once
// The logic of the add/modify printer dialog (`T_frmPrinterManage_Label`) and of the main window's
// list editing and connection test: port strings from the port controls, the preselection of an
// entry's port when it is modified, forming and storing the line, and the two connection tests.
// No window here; messages go to the Prompter with texts from the language file.

#include "printers/printer_list.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class PrinterLink;
class Prompter;
class TDevNewPrt;
class TextSource;
class TASetFtnA;
class TObj_Ult_PrtVerOfToolMg;

/// The address a new network printer starts with.
inline constexpr std::string_view DefaultNetAddress = "192.168.0.33";
/// The port kinds of the port kind box, in order.
inline constexpr std::array<std::string_view, 4> PortKinds = {"USB", "COM", "LPT", "NET"};
/// The baud rates offered, in order; a new serial printer gets the last.
inline constexpr std::array<std::string_view, 6> BaudRates = {"4800",  "9600",  "19200",
                                                              "38400", "57600", "115200"};
/// The port string the connection test uses for a port kind outside the four.
inline constexpr std::string_view InvalidPortString = "Invalid";
/// The message shown for a port kind outside the four.
inline constexpr std::string_view InvalidPortKindMessage = "(ERRNO:20201225_130501)";
/// The tool variant stored when the chosen display has no key.
inline constexpr std::string_view DefaultToolVariant = "0";

/// What the port panels hold.
struct PortControls {
    std::string kind;         ///< the port kind box: "USB", "COM", "LPT", "NET"
    std::string serialPort;   ///< selected serial port name ("/dev/ttyUSB0", "COM3:")
    std::string baudRate;     ///< selected baud rate text
    std::string parallelPort; ///< selected parallel port name
    std::string address;      ///< the address field as typed
};

/// `BuildPortString`: COM: the serial name with every ":" removed + ",BAUDRATE_" + rate; LPT: the
/// parallel name with every ":" removed; USB: "USB"; NET: "NET," + the address as typed. nullopt for
/// any other kind.
std::optional<std::string> BuildPortString(const PortControls& controls);

/// The controls of a port kind chosen anew: COM: the first serial port and 115200; LPT: the first
/// parallel port; NET: the default address; USB: nothing to fill.
PortControls PortKindDefaults(std::string_view kind, const std::vector<std::string>& serialPorts,
                              const std::vector<std::string>& parallelPorts);

/// Index of `model` in `models` (exact text); 0 when absent.
int ModelIndex(const std::vector<std::string>& models, std::string_view model);

/// Index of `kind` in PortKinds, compared without case; 0 when absent.
int PortKindIndex(std::string_view kind);

/// What the dialog preselects when it modifies `entry`.
struct PortPreselection {
    int kindIndex = 0;      ///< in PortKinds
    int serialIndex = -1;   ///< in `serialPorts`; -1 none
    int baudIndex = -1;     ///< in BaudRates; -1 none
    int parallelIndex = -1; ///< in `parallelPorts`; -1 none
    std::string address;    ///< NET: the text after "NET,"
    /// The port boxes' items: the machine's ports, and the entry's own port at the end when the
    /// machine does not offer it now (an adapter unplugged), so OK with nothing changed keeps it.
    std::vector<std::string> serialPorts;
    std::vector<std::string> parallelPorts;
};

/// Modify-mode preselection. COM: the port string split at ","; the serial port whose name, ":"
/// removed, equals the first piece (without case); the baud rate after the first "_" of the second
/// piece. LPT: the parallel port whose name, ":" removed, equals the stored name (without case).
/// NET: the address after "NET,". A stored port the lists lack is added to them and selected.
PortPreselection PreselectPort(const PrinterEntry& entry, const std::vector<std::string>& serialPorts,
                               const std::vector<std::string>& parallelPorts);

/// The model box's items when an entry is modified: the catalogue's models, and the entry's own model
/// at the end when the catalogue does not offer it now, so OK with nothing changed keeps it.
std::vector<std::string> ModelChoices(std::vector<std::string> models, const std::string& stored);

/// One entry of the tool-variant box.
struct ToolVariantChoice {
    std::string key;         ///< "0", "1", "2", "99"
    std::string display;     ///< what the box shows
    std::string description; ///< what the memo shows
};

/// The tool variants `model` offers (a temporary feature object of the registry), first entry key
/// "0" with an empty display.
std::vector<ToolVariantChoice> ToolVariantChoices(const TASetFtnA& registry, const std::string& model,
                                                  const TextSource& texts, bool rowsMarker);

/// Index of the choice with `key`; 0 when absent.
int ToolVariantIndex(const std::vector<ToolVariantChoice>& choices, std::string_view key);

/// The message when no tool variant is selected: "Lang_All_00010014_11" with "{0}" replaced by the
/// text of "Lang_All_00210372_11".
std::string MissingVariantMessage(const TextSource& texts);

/// The message of a printer list that exists but cannot be read ("FormMain_Label_MSGListUnreadable"
/// with the file's path).
std::string PrinterListUnreadableMessage(const TextSource& texts, const std::string& path);
/// The message of a printer list that could not be saved ("FormMain_Label_MSGListNotSaved").
std::string PrinterListNotSavedMessage(const TextSource& texts, const std::string& path);

/// Dialog modes.
enum class ManagerMode { Add, Modify };

/// What OK reports.
struct ManagerOkResult {
    bool saved = false;  ///< ListChanged: the file was written; the dialog closes
    std::string message; ///< why not (shown already through the prompter), "" when saved
};

/// OK of the dialog. `variantKey` nullopt means no variant is selected (the missing-variant message,
/// dialog stays open); an empty key stores "0". The line is model|kind|port string|notes|variant,
/// appended (Add) or replacing the entry at `entryIndex` (Modify). Refuses a port kind outside the
/// four, an invalid entry (a "|" or a line break in a field, notes over 64 characters) and a failed
/// write, each with an information message; the file is then unchanged.
ManagerOkResult PrinterManagerOk(PrinterListFile& file, ManagerMode mode, int entryIndex,
                                 const std::string& model, const PortControls& controls,
                                 const std::string& notes, const std::optional<std::string>& variantKey,
                                 Prompter& prompter, const TextSource& texts);

/// What a connection test found.
struct ConnectionTestResult {
    bool ok = false;
    int code = 0;           ///< creation or open result; 0 on success
    std::string portString; ///< the port string tested ("Invalid" for an unknown kind)
    bool answered = false;  ///< the port opened and the printer answered the language query
};

/// One bounded question on the open port: the language query (1B 1B 08), which printers of these
/// command languages answer with a byte. True when anything came back.
bool PrinterAnswers(PrinterLink& link);

/// The dialog's connection test: creates the TSPL printer object for "Brisk", opens the port string
/// through it, closes it with the tested port string in every case. Shows "_ConnectOK" (message
/// title), "_Err_CreatePrinter:<code>" or "_Err_OpenPort:<code>" (error title), or for an unknown
/// kind "(ERRNO:20201225_130501)". On an open port it asks the language query (PrinterAnswers) and
/// says on a second line of "_ConnectOK" whether the printer answered.
/// The test replaces the link's TSPL object; when `factory` is given, its connection object gets the
/// new handle, so it never keeps the handle of the object the test destroyed.
ConnectionTestResult DialogConnectionTest(PrinterLink& link, const PortControls& controls, Prompter& prompter,
                                          const TextSource& texts, TDevNewPrt* factory = nullptr);

/// The main window's connection test of CurrentPortString through the current SDK object. Any
/// non-zero open result is a failure here (5 too); the port is closed in every case. Messages as
/// above.
ConnectionTestResult MainConnectionTest(PrinterLink& link, Prompter& prompter, const TextSource& texts);

/// The line that names the printer under a question that changes it or its entry: the text of
/// "FormMain_QuestionPrinter" with {0} the model and {1} the port string.
std::string QuestionPrinterLine(const TextSource& texts, std::string_view model, std::string_view port);

/// The main window's delete: asks "FormMain_Label_MSGDeletePrinter" with the entry's QuestionPrinterLine
/// (warning title, OK/Cancel), then removes row `index` and saves. The row to select afterwards, or nullopt
/// when cancelled, when only one row is left, or when the file could not be written (an error message then).
std::optional<int> DeletePrinter(PrinterListFile& file, int index, Prompter& prompter,
                                 const TextSource& texts);

} // namespace vorn
