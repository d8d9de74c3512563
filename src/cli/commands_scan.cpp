// vornctl scan-test: the scan test window's run: the printer triggers its scanner, the scanned text
// comes back and is printed on a label. Ends after ten attempts when nothing is scanned.

#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "tools/scan_test.h"

namespace vorn::cli {
namespace {

/// Longest label a script may ask for, in millimetres.
constexpr std::uint32_t kMaxScanHeightMm = 9999;

struct ScanArguments {
    std::string width;
    std::string height;
};

CommandResult ScanTestCommand(CliSession& session, std::size_t mark, const ScanArguments& args) {
    const std::string width = args.width.empty() ? std::string(kScanDefaultWidth) : args.width;
    const std::string height = args.height.empty() ? std::string(kScanDefaultHeight) : args.height;
    if (auto problem = ScanWidthProblem(session.Texts(), width)) {
        Failure failure = UsageFailure(problem->text);
        failure.key = problem->key;
        return CommandResult::Failed(failure);
    }
    // The window takes the height as typed; a script's height goes into the label job, so it must be
    // a number and nothing else.
    const auto heightMm = ParseNumber(height, kMaxScanHeightMm);
    if (!heightMm || *heightMm == 0 || height.find_first_not_of("0123456789") != std::string::npos)
        return CommandResult::Failed(UsageFailure("--height \"" + height +
                                                  "\" is not a whole number of millimetres from 1 to " +
                                                  std::to_string(kMaxScanHeightMm)));
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);

    PrinterLink& link = session.App().Link();
    if (!OpenSucceeded(ScanTestPortCheck(link)))
        return CommandResult::Failed(TextFailure(session.Texts(), "_Err_OpenPort"));
    ProtocolContext ctx = session.Context();
    ScanTest test(ctx);
    if (test.Start(width, height) != ScanTest::StartResult::Started)
        return CommandResult::Failed(TextFailure(session.Texts(), "_Err_OpenPort"));
    ScanStep step;
    while (!step.finished) {
        link.clock().sleepMs(step.nextDelayMs);
        step = test.Step();
    }
    if (!step.scanned) {
        Failure failure = TextFailure(session.Texts(), "_Err_ReadData");
        failure.text += " (" + std::to_string(kScanMaxAttempts) + " scans triggered, no text came back)";
        return CommandResult::Failed(failure);
    }
    CommandResult result;
    result.json["scanned"] = *step.scanned;
    result.lines.push_back(*step.scanned);
    if (!step.printed)
        result.failure = WriteFailed(session);
    return result;
}

} // namespace

void RegisterScanTestCommands(CommandRegistry& registry) {
    ScanArguments& args = registry.Arguments<ScanArguments>();
    registry.Add(
        {{"scan-test"},
         "Trigger the printer's scanner and print what it scanned: {\"scanned\":\"<text>\"}",
         {Option("--width", "Printable width in mm, up to 108 (default 50)", &args.width, "MM"),
          Option("--height", "Printable height in mm (default 30)", &args.height, "MM")},
         [&args](CliSession& session, std::size_t mark) { return ScanTestCommand(session, mark, args); }});
}

} // namespace vorn::cli
