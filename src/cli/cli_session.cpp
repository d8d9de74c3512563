#include "cli/cli_session.h"

#include "app/main_layout.h"
#include "app/printer_manager.h"
#include "device/port_string.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "platform/paths.h"

#include <algorithm>

namespace vorn::cli {
namespace {
constexpr const char* kPrinterListFile = "PrinterList.txt";
} // namespace

CliSession::CliSession(const GlobalOptions& options, CliPrompter& prompter)
    : options_(options), prompter_(prompter) {
    const std::string exeDir = paths::ExeDir();
    // Only the program name: the window program's switches ("-CN", "-Factory", access rights) are
    // not part of this command line, so nothing typed here can turn on a mode.
    AppEnvironment env{{"vornctl"},          paths::ProgramDataDir(),
                       options.filesDir,     DeveloperMarkers::ForUser(exeDir),
                       paths::userDataDir(), locale::systemDefaultLcid(),
                       sdks_.set(),          prompter_,
                       systemClock(),        systemWallClock()};
    app_ = std::make_unique<AppState>(env);
    app_->MainWindowCreated();
    if (!options.lang.empty())
        app_->Texts().SetCurrentLangId(options.lang);
    app_->MainWindowFirstShow();
    // The start-up replaces a language the file does not list by its default; asked for by name,
    // that would print texts in a language nobody chose.
    if (!options.lang.empty() && app_->Texts().CurrentLangId() != options.lang)
        startupFailure_ = UsageFailure("--lang " + options.lang + " is not a language of " +
                                       app_->Texts().LanguageFile() + " (for example 2052, 1033, 1028)");

    // The main window applies the tool language the user saved, when the edition offers it; an
    // explicit --lang is the user's choice for this run and wins.
    if (options.lang.empty() && app_->VornVar() != nullptr) {
        const std::string& saved = app_->VornVar()->SavedToolLang;
        if (!saved.empty() &&
            IndexOfToolLanguage(ToolLanguages(app_->VornVar()->Edition, app_->Texts()), saved) > 0)
            app_->ApplyToolLanguage(saved);
    }

    selection_ = std::make_unique<PrinterSelection>(*app_, sdks_.usbDevices);
    selection_->CopyCatalogueLists();
    prompter_.AnswerYes(options.yes);
}

CliSession::~CliSession() {
    selection_.reset();
    app_.reset();
}

std::string CliSession::PrinterListPath() const {
    return paths::writableFileLocation(app_->FilesDir(), kPrinterListFile);
}

std::vector<PrinterEntry> CliSession::LoadPrinters(std::optional<Failure>* failure) {
    // A command only reads the list: a missing list stays missing (the window creates it when it
    // starts), and one that cannot be read is reported.
    PrinterListFile list(PrinterListPath());
    const ListRead read = list.Read();
    if (read.status == ListReadStatus::Unreadable && failure != nullptr)
        *failure = Failure{ExitCode::Failed, "FormMain_Label_MSGListUnreadable",
                           PrinterListUnreadableMessage(Texts(), PrinterListPath()), std::nullopt, false};
    std::vector<PrinterEntry> entries;
    for (const auto& line : read.lines)
        entries.push_back(ParsePrinterLine(line));
    return entries;
}

std::optional<Failure> CliSession::chooseEntry(PrinterEntry& entry) {
    if (!options_.port.empty()) {
        // The model decides the command language and so every byte sent: never guessed.
        if (options_.model.empty()) {
            Failure failure =
                UsageFailure("--port needs --model NAME: the model decides which commands are sent");
            failure.hint = "\"vornctl models\" lists the model names of the catalogue.";
            return failure;
        }
        const auto models = app_->CatalogueModels();
        entry.Model = options_.model;
        if (std::find(models.begin(), models.end(), entry.Model) == models.end()) {
            Failure failure = UsageFailure("unknown model \"" + entry.Model + "\" (the catalogue in " +
                                           app_->FilesDir() + " does not list it)");
            failure.hint = "\"vornctl models\" lists the model names of the catalogue.";
            return failure;
        }
        entry.PortKind = PortKindOfPortString(options_.port);
        entry.PortString = options_.port;
        if (auto problem = ValidatePrinterEntry(entry))
            return UsageFailure(Texts().textOf(*problem));
        return std::nullopt;
    }

    std::optional<Failure> unreadable;
    const auto entries = LoadPrinters(&unreadable);
    if (unreadable)
        return unreadable;
    std::uint32_t number = 1;
    if (!options_.printer.empty())
        number = ParseNumber(options_.printer, kMaxPrinterEntry).value_or(0);
    if (number == 0 || number > entries.size())
        return UsageFailure("--printer " + options_.printer + ": the printer list " + PrinterListPath() +
                            " has " + std::to_string(entries.size()) + " entries");
    entry = entries[number - 1];
    chosen_ = ChosenPrinter{number, entry.Model, entry.PortString};
    return std::nullopt;
}

std::optional<Failure> CliSession::SelectPrinter() {
    PrinterEntry entry;
    if (auto failure = chooseEntry(entry))
        return failure;
    if (!chosen_)
        chosen_ = ChosenPrinter{std::nullopt, entry.Model, entry.PortString};
    // A failed creation is shown by the selection itself; the command then reports that box.
    selection_->ApplySelection(entry);
    return std::nullopt;
}

} // namespace vorn::cli
