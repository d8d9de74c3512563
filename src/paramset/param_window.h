#pragma once
// The core of a parameter window: it reads the printer's parameters into a settings model, takes the
// user's edits under the window's input rules, and writes the parameters back on Set. One generic
// implementation per transport (block, numbered keys, named keys) runs every window of that transport
// from its table; the Qt window and vornctl `settings` both drive this interface, so they cannot
// disagree.
//
// Read and Write are printer exchanges (blocking, bounded): the window runs them on its worker; Edit
// and the refusals are pure. Messages (errors, the success box) go through the context's Prompter, as
// the window shows them.

#include "paramset/settings_model.h"
#include "paramset/value_tables.h"
#include "protocol/context.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn {

class PrinterSelection;

/// What a parameter window needs of the application: the link (through the protocol context), the
/// models of the current printer, the catalogue lists, the permissions and modes, and the command
/// language in force while the window is open.
struct ParamWindowEnv {
    explicit ParamWindowEnv(ProtocolContext context) : ctx(context) {}

    ProtocolContext ctx;
    std::string listedModel;
    std::string currentModel;
    std::string baseModel;
    /// A "ParameterSet" list of the catalogue (the copy taken at start-up, or read now).
    CatalogueListReader lists;
    /// A permission value of the commands library as fetched at the selection ("0142030002").
    std::function<int(std::string_view number)> permission;
    bool debugMode = false;
    /// 0 in factory mode, else 1: the access byte of the "factory access" keys.
    int factoryMode = 1;
    /// Set by the "-Factory" switch.
    int factoryParameters = 0;
    /// CurrentProtocol as chosen with the window; every exchange of the window runs with it.
    int protocol = 1;
    /// Asks the printer's command language again on an open port (the window that re-asks it when
    /// shown); nullopt when the question failed (its message has been shown).
    std::function<std::optional<int>()> askProtocol;
    /// The command-set choices of the selection (code, text), for the window that offers them.
    std::vector<std::pair<std::string, std::string>> commandSets;
    /// One entry of the diagnostic log (may be empty).
    std::function<void(std::string_view)> log;
};

/// The environment of the current printer of `selection` (its link, lists and switches).
ParamWindowEnv MakeParamWindowEnv(PrinterSelection& selection);

/// What the window does after its read.
enum class AfterRead {
    Edit,       ///< the controls are filled; editing goes on
    Close,      ///< the read failed (message shown): the window closes by itself after 100 ms
    DisableSet, ///< the read failed (message shown): the window stays open with Set disabled
    StayOpen,   ///< the read failed (message shown): the window stays open, Set enabled
};

struct ReadResult {
    ReadResult() = default;
    ReadResult(bool succeeded, AfterRead next, std::string statusText = {})
        : ok(succeeded), after(next), status(std::move(statusText)) {}

    bool ok = false;
    AfterRead after = AfterRead::Close;
    /// Text for the window's status line after the read ("" for none); it goes after 5 seconds.
    std::string status;
};

enum class WriteStatus {
    Written, ///< everything was sent (the success box, if the window has one, was shown)
    Failed,  ///< the port or a write failed (message shown)
    Refused, ///< nothing was sent: a value is refused (message shown); the window stays open
};

struct WriteResult {
    WriteStatus status = WriteStatus::Failed;
    /// The window closes now (after a write or a failed write; not after a refusal).
    bool close = false;
};

/// Progress text while a window reads (the status-bar text of the full named-key window).
using ProgressSink = std::function<void(const std::string& text)>;

class ParamWindow {
public:
    virtual ~ParamWindow() = default;
    ParamWindow(const ParamWindow&) = delete;
    ParamWindow& operator=(const ParamWindow&) = delete;

    const SettingsModel& Model() const { return model_; }
    const std::string& WindowClass() const { return model_.window; }
    /// The caption's language key ("_ParaSet").
    virtual std::string CaptionKey() const { return "_ParaSet"; }
    /// False while Set must stay disabled (after a read that disables it).
    bool SetEnabled() const { return setEnabled_; }

    /// Reads the printer's parameters and fills the model (the read of FormShow). Failures are shown
    /// through the prompter; the result says what the window does next.
    virtual ReadResult Read(const ProgressSink& progress = {}) = 0;

    /// The user's change of `control` to `text` (an item chosen, a field left, a box checked): the
    /// window's corrections apply (CheckValue) and the controls that depend on it follow. Returns the
    /// text the control shows afterwards; a control that is unknown, hidden or disabled, or an item
    /// that is not in its list, leaves the value as it was.
    std::string Edit(std::string_view control, std::string_view text);

    /// Why `text` may not be set into `control` the way vornctl sets values (strictly: what the
    /// window would refuse or correct), or nullopt. Names a hidden or disabled control as such.
    std::optional<std::string> EditRefusal(std::string_view control, std::string_view text) const;

    /// The language key of the message that stops Set before anything is sent ("_Err_BTPWD_Len"),
    /// or nullopt.
    virtual std::optional<std::string> SetRefusal() const { return std::nullopt; }

    /// Set: writes the shown values to the printer, with the window's messages.
    virtual WriteResult Write() = 0;

    /// True when the window has Load and Save buttons for its settings files.
    virtual bool HasSettingsFiles() const { return false; }

protected:
    explicit ParamWindow(ParamWindowEnv env) : env_(std::move(env)) {}
    /// Called after a setting changed through Edit; re-applies the rules that depend on it.
    virtual void Changed(const Setting& setting) { (void)setting; }

    const TextSource& Texts() const { return env_.ctx.texts; }
    std::string TextOf(std::string_view key) const { return env_.ctx.texts.textOf(key); }
    void ShowError(std::string_view key) const;
    void ShowErrorText(const std::string& text) const;
    void ShowInformation(std::string_view key) const;

    ParamWindowEnv env_;
    SettingsModel model_;
    bool setEnabled_ = true;
};

/// The window classes this program has, in the order of the transports' tables.
std::vector<std::string> ParamWindowClasses();

/// Creates the core of window `windowClass`; null for a class this program does not have.
std::unique_ptr<ParamWindow> CreateParamWindow(std::string_view windowClass, ParamWindowEnv env);

} // namespace vorn
