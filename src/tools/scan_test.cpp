/*
 * Runs a scan test through the printer: it triggers the scanner, polls for the scanned bytes and
 * prints them as a text label. Start checks the width, proves that the port opens and stores the
 * label size; the caller then repeats Step until it reports finished. One Step is one attempt with
 * its own port session, so the port is not held between attempts. The attempt count, running flag
 * and label size carry the state from one call to the next.
 */
#include "tools/scan_test.h"

#include "protocol/frames.h"

#include <array>
#include <charconv>

namespace vorn {
namespace {

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

/// The language's escape of a double quote inside a quoted text.
constexpr std::string_view kEscapedQuote = "\\[\"]";

// Keeps scanned data from ending the quoted TEXT argument or its command line: A"B becomes A\["]B,
// while control bytes such as CR and DEL are dropped. Bytes from 0x80 up pass unchanged.
std::string SafeTextLine(std::string_view line) {
    std::string out;
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"')
            out += kEscapedQuote;
        else if (byte >= 0x20 && byte != 0x7F)
            out += c;
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> ScanTriggerCommand() {
    constexpr std::string_view kTrigger = "\x1B\x1C& V1 do \"scan_trigger\"\r\n";
    return {kTrigger.begin(), kTrigger.end()};
}

std::optional<ToolMessage> ScanWidthProblem(const TextSource& texts, std::string_view width) {
    std::string_view digits = Trim(width);
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+'))
        digits.remove_prefix(1);
    // With the sign removed, only digits may remain, so "5.5" and an empty field are refused here
    // and from_chars below can fail only by overflow.
    const bool number = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    // A width of no millimetres, or less, is no width either.
    if (!number || negative || digits.find_first_not_of('0') == std::string_view::npos)
        return MessageOf(texts, "FormScanTest_MSGWidthInvalid", true);
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too big for int gets the same message as one merely above the limit.
    if (ec != std::errc() || value > kScanMaxWidthMm)
        return ToolMessage{
            "FormScanTest_MSGWidthTooLarge",
            FillPercentS(texts.textOf("FormScanTest_MSGWidthTooLarge"), {std::to_string(kScanMaxWidthMm)}),
            true};
    return std::nullopt;
}

// Zero bytes are removed before splitting, so they cannot separate a CR from its LF. "AB\r\n\r\nC"
// gives "AB", "" and "C"; a final CRLF adds no empty line, and an empty reply gives no lines.
std::vector<std::string> ScanLines(std::span<const std::uint8_t> reply) {
    std::string text;
    for (std::uint8_t b : reply)
        if (b != 0)
            text.push_back(static_cast<char>(b));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::optional<std::vector<std::uint8_t>> BuildScanLabelJob(std::string_view width, std::string_view height,
                                                           const std::vector<std::string>& lines,
                                                           int codePage) {
    const auto widthText = ToCodePage(Trim(width), codePage);
    const auto heightText = ToCodePage(height, codePage);
    if (!widthText || !heightText)
        return std::nullopt;
    std::string job = "CLS\r\nSIZE " + *widthText + " mm," + *heightText + " mm\r\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The scanned bytes go out as they came: each was taken as the character of its code.
        job += "TEXT 10," + std::to_string(10 + 40 * i) + ",\"9\",0,50,50,\"" + SafeTextLine(lines[i]) +
               "\"\r\n";
    }
    job += "PRINT 1\r\n";
    return std::vector<std::uint8_t>(job.begin(), job.end());
}

int ScanTestPortCheck(PrinterLink& link) {
    PortGuard port(link);
    if (!port.opened())
        link.ReportOpenFailure(port.result());
    return port.result();
}

ScanTest::StartResult ScanTest::Start(std::string_view width, std::string_view height) {
    // Cleared first, so a refused or failed start also ends a test that was still running.
    running_ = false;
    refusal_ = ScanWidthProblem(ctx_.texts, width);
    if (refusal_)
        return StartResult::WidthRefused;
    {
        // The inner block ends the guard's hold on the port before returning, since each Step
        // opens it anew.
        PortGuard port(ctx_.link, SdkKind::Tspl);
        if (!port.opened()) {
            ctx_.link.ReportOpenFailure(port.result());
            return StartResult::OpenFailed;
        }
    }
    width_ = std::string(width);
    height_ = std::string(height);
    attempts_ = 0;
    running_ = true;
    return StartResult::Started;
}

ScanStep ScanTest::Step() {
    ScanStep step;
    if (!running_) {
        step.finished = true;
        return step;
    }
    ++attempts_;
    // The call after the last allowed attempt finishes the test without touching the port; its
    // step carries no scan.
    if (attempts_ > kScanMaxAttempts) {
        running_ = false;
        step.finished = true;
        return step;
    }

    PrinterLink& link = ctx_.link;
    Clock& clock = link.clock();
    // Opened and closed through the TSPL object within the attempt; a failure here is one attempt
    // without a scan.
    PortGuard port(link, SdkKind::Tspl);
    if (port.opened() && link.WritePort(ScanTriggerCommand()) == SdkOk) {
        std::array<std::uint8_t, kScanReplyCapacity> buffer{};
        std::uint32_t count = 0;
        const std::uint64_t deadline = clock.tickMs() + kScanAttemptReadBoundMs;
        for (int read = 0; read < kScanReadsPerAttempt && count == 0; ++read) {
            // The deadline is tested only from the second read on, so even a slow clock leaves one
            // read per attempt.
            if (read > 0 && clock.tickMs() >= deadline)
                break;
            clock.sleepMs(kScanReadWaitMs);
            buffer.fill(0);
            if (link.ReadPort(buffer.data(), kScanReplyCapacity, count) != SdkOk)
                break; // the port failed: nothing more will come in this attempt
        }
        if (count > 0) {
            const std::span<const std::uint8_t> reply = std::span<const std::uint8_t>(buffer).first(count);
            step.scanned = ReplyText(reply);
            // The label goes out while this attempt's guard still holds the port. A label that
            // cannot be built or sent leaves printed unset, yet the test ends because the scan
            // itself succeeded.
            if (const auto job = BuildScanLabelJob(width_, height_, ScanLines(reply), ctx_.codePage))
                step.printed = link.WritePort(*job) == SdkOk;
            running_ = false;
            step.finished = true;
        }
    }
    return step;
}

} // namespace vorn
