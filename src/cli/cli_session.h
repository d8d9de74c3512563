#pragma once
// One run of vornctl: the program's start-up without a window (the same steps the main window runs
// when it is created and first shown), and the printer the command works with, made current exactly
// as a click in the main window's list makes it.

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "cli/arguments.h"
#include "cli/cli_prompter.h"
#include "cli/cli_result.h"
#include "device/system_sdk.h"
#include "printers/printer_list.h"
#include "protocol/context.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn::cli {

class CliSession {
public:
    /// Runs the start-up: application state, window creation and first show, the language of --lang
    /// (else the one the program settles on, the saved tool language included), the catalogue copies
    /// of the main window build. Questions are answered from --yes only after the start-up.
    CliSession(const GlobalOptions& options, CliPrompter& prompter);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    AppState& App() { return *app_; }
    /// The options of this run (a run on another printer of the list starts from them).
    const GlobalOptions& Options() const { return options_; }
    const TextSource& Texts() const { return app_->Texts(); }
    CliPrompter& Prompter() { return prompter_; }
    SystemSdks& Sdks() { return sdks_; }
    PrinterSelection& Selection() { return *selection_; }
    ProtocolContext Context() { return MakeProtocolContext(*app_); }

    /// The printer list file this run reads (beside the catalogue, or the user's copy when the files
    /// folder cannot be written).
    std::string PrinterListPath() const;
    /// The entries of the printer list, read only: a missing list gives none and is not created. A
    /// list that exists but cannot be read gives none and sets `failure` (when given).
    std::vector<PrinterEntry> LoadPrinters(std::optional<Failure>* failure = nullptr);

    /// Makes the printer of --port/--model or of list entry --printer current (ApplySelection). A
    /// usage failure for an entry number past the list, --port without --model, or an unknown model.
    std::optional<Failure> SelectPrinter();

    /// The printer the command worked with, once SelectPrinter chose one: its list entry number
    /// (nullopt for --port), model and port string.
    struct ChosenPrinter {
        std::optional<std::uint32_t> entry;
        std::string model;
        std::string port;
    };
    const std::optional<ChosenPrinter>& Chosen() const { return chosen_; }

    /// A --lang the language file does not offer: the start-up settled on another language, which
    /// the run must not use silently.
    std::optional<Failure> StartupFailure() const { return startupFailure_; }

private:
    std::optional<Failure> chooseEntry(PrinterEntry& entry);

    GlobalOptions options_;
    CliPrompter& prompter_;
    SystemSdks sdks_;
    std::unique_ptr<AppState> app_;
    std::unique_ptr<PrinterSelection> selection_;
    std::optional<ChosenPrinter> chosen_;
    std::optional<Failure> startupFailure_;
};

} // namespace vorn::cli
