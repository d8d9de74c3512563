#include "device/printer_link.h"

#include <algorithm>
#include <vector>

namespace vorn {

namespace {
std::size_t indexOf(SdkKind kind) {
    switch (kind) {
    case SdkKind::Esc:
        return 0;
    case SdkKind::Tspl:
        return 1;
    case SdkKind::Cpcl:
        break;
    }
    return 2;
}
} // namespace

namespace {
struct ProtocolRow {
    int number;
    const char* name; ///< nullptr: the name is the decimal number
    const char* descriptor;
};

// STAR and EPL have no name of their own: the printer's answer for them is shown as its number.
constexpr ProtocolRow kProtocols[] = {
    {ProtocolEsc, "ESC", "Desc:ESC"},     {ProtocolTspl, "TSPL", "Desc:TSPL"},
    {ProtocolStar, nullptr, "Desc:STAR"}, {ProtocolCpcl, "CPCL", "Desc:CPCL"},
    {ProtocolZpl, "ZPL", "Desc:ZPL"},     {ProtocolEpl, nullptr, "Desc:EPL"},
};

const ProtocolRow* protocolRow(int protocol) {
    for (const auto& row : kProtocols)
        if (row.number == protocol)
            return &row;
    return nullptr;
}
} // namespace

std::string ProtocolName(int protocol) {
    const ProtocolRow* row = protocolRow(protocol);
    return row != nullptr && row->name != nullptr ? row->name : std::to_string(protocol);
}

std::string ProtocolDescriptor(int protocol) {
    const ProtocolRow* row = protocolRow(protocol);
    return row != nullptr ? row->descriptor : "Desc:" + std::to_string(protocol);
}

bool IsSerialPortString(std::string_view portString) {
    return portString.find(",BAUDRATE_") != std::string_view::npos || portString.starts_with("COM");
}

PrinterLink::PrinterLink(const SdkSet& sdks, Clock& clock, Prompter& prompter, const TextSource& texts)
    : sdks_(sdks), clock_(clock), prompter_(prompter), texts_(texts) {}

PrinterLink::~PrinterLink() {
    // The SDK objects own file descriptors and USB claims; give them back even when a window forgot.
    for (SdkKind kind : {SdkKind::Esc, SdkKind::Tspl, SdkKind::Cpcl}) {
        Slot& s = slot(kind);
        if (s.handle != nullptr)
            sdks_.of(kind).PrinterDestroy(&s.handle);
    }
}

PrinterLink::Slot& PrinterLink::slot(SdkKind kind) {
    return slots_[indexOf(kind)];
}
const PrinterLink::Slot& PrinterLink::slot(SdkKind kind) const {
    return slots_[indexOf(kind)];
}

int PrinterLink::record(int code) {
    lastResult_ = code;
    return code;
}

void PrinterLink::trace(TrafficDirection direction, std::span<const std::uint8_t> bytes) const {
    if (traffic_ != nullptr)
        traffic_->Record(direction, openKind_ ? openPortString_ : currentPortString_, bytes);
}

SdkHandle PrinterLink::HandleOf(SdkKind kind) const {
    return slot(kind).handle;
}

int PrinterLink::CreatePrinterObject(std::string_view model) {
    return CreatePrinterObjectFor(CurrentSdkKind(), model);
}
int PrinterLink::CreateTsplPrinterObject(std::string_view model) {
    return CreatePrinterObjectFor(SdkKind::Tspl, model);
}
int PrinterLink::CreateCpclPrinterObject(std::string_view model) {
    return CreatePrinterObjectFor(SdkKind::Cpcl, model);
}
int PrinterLink::CreateEscPrinterObject(std::string_view model) {
    return CreatePrinterObjectFor(SdkKind::Esc, model);
}

void PrinterLink::forgetPortOf(SdkKind kind) {
    if (openKind_ == kind) {
        openKind_.reset();
        forgetQuestion();
    }
    if (kind == SdkKind::Tspl)
        comPortOpen_ = false;
}

int PrinterLink::CreatePrinterObjectFor(SdkKind kind, std::string_view model) {
    Slot& s = slot(kind);
    // Selecting a printer creates the object again without a destroy in between; release the old
    // one so its port and USB claim do not leak.
    if (s.handle != nullptr) {
        sdks_.of(kind).PrinterDestroy(&s.handle);
        forgetPortOf(kind);
    }
    s.handle = nullptr;
    s.releasedModel.reset();
    int result = sdks_.of(kind).PrinterCreator(&s.handle, model);
    if (result == SdkOk)
        s.model = std::string(model);
    else
        s.handle = nullptr;
    return record(result);
}

int PrinterLink::DestroyPrinterObject() {
    return DestroyPrinterObjectFor(CurrentSdkKind());
}

int PrinterLink::DestroyPrinterObjectFor(SdkKind kind) {
    Slot& s = slot(kind);
    s.releasedModel.reset();
    if (s.handle == nullptr)
        return record(SdkNoPrinterObject);
    int result = sdks_.of(kind).PrinterDestroy(&s.handle);
    // Whatever the SDK answered, the object is gone for us: never hand a destroyed handle out again.
    s.handle = nullptr;
    forgetPortOf(kind);
    return record(result);
}

int PrinterLink::OpenPort(std::string_view portString) {
    return OpenPortWith(CurrentSdkKind(), portString);
}

int PrinterLink::OpenPortWith(SdkKind kind, std::string_view portString) {
    if (openKind_ && *openKind_ != kind) {
        // The language changed while the port was open (a tool asks the printer's language and then
        // talks in it). The device stays with the object that opened it: a second open would find
        // a serial, parallel or USB port busy, or make a second TCP connection nothing closes.
        if (portString == openPortString_)
            return record(SdkOk);
        ClosePort();
    }
    const bool tspl = kind == SdkKind::Tspl;
    const bool serial = IsSerialPortString(portString);
    if (tspl && serial && comPortOpen_)
        return record(SdkOk);

    Slot& s = slot(kind);
    if (s.handle == nullptr && s.releasedModel) {
        // ReleasePort destroyed the object, yet the tools open again without creating it: create
        // it again with the model it had rather than failing every exchange after the first.
        std::string model = *s.releasedModel;
        if (CreatePrinterObjectFor(kind, model) != SdkOk)
            return lastResult_;
    }
    if (s.handle == nullptr)
        return record(SdkNoPrinterObject);

    PrinterSdk& sdk = sdks_.of(kind);
    int result = sdk.PortOpen(s.handle, portString);
    if (tspl && result == SdkStillOpen) {
        closeWith(kind);
        result = sdk.PortOpen(s.handle, portString);
    }
    if (tspl && serial)
        comPortOpen_ = result == SdkOk;
    if (OpenSucceeded(result)) {
        openKind_ = kind;
        openPortString_ = std::string(portString);
        forgetQuestion();
    }
    return record(result);
}

int PrinterLink::closeWith(SdkKind kind) {
    Slot& s = slot(kind);
    if (s.handle == nullptr)
        return record(SdkNoPrinterObject);
    return record(sdks_.of(kind).PortClose(s.handle));
}

int PrinterLink::ClosePort() {
    const SdkKind kind = ioKind(CurrentSdkKind());
    const std::string& portString = openKind_ ? openPortString_ : currentPortString_;
    const bool serial = IsSerialPortString(portString);
    int result = closeWith(kind);
    if (kind == SdkKind::Tspl && serial)
        comPortOpen_ = false;
    openKind_.reset();
    forgetQuestion();
    return result;
}

int PrinterLink::ClosePort(std::string_view portString) {
    int result = closeWith(ioKind(SdkKind::Tspl));
    openKind_.reset();
    forgetQuestion();
    if (IsSerialPortString(portString))
        comPortOpen_ = false;
    return result;
}

int PrinterLink::WritePort(const std::uint8_t* data, std::uint32_t length) {
    return WritePortWith(CurrentSdkKind(), std::span<const std::uint8_t>(data, data == nullptr ? 0 : length));
}

int PrinterLink::WritePort(std::span<const std::uint8_t> data) {
    return WritePortWith(CurrentSdkKind(), data);
}

int PrinterLink::WritePortWith(SdkKind kind, std::span<const std::uint8_t> data) {
    kind = ioKind(kind);
    Slot& s = slot(kind);
    if (s.handle == nullptr)
        return record(SdkNoPrinterObject);
    PrinterSdk& sdk = sdks_.of(kind);
    clearLineBeforeQuestion(kind, s.handle);
    const int result = record(sdk.WriteData(s.handle, data.data(), static_cast<std::uint32_t>(data.size())));
    trace(TrafficDirection::Tx, data);
    // Any write on the open port may be a question; only a read that gives up on its answer makes
    // the next write wait. Without an open port there is no line a reply could come late on, and a
    // write that failed asked nothing.
    questionOpen_ = result == SdkOk && openKind_.has_value();
    return result;
}

void PrinterLink::forgetQuestion() {
    questionOpen_ = false;
    replyMayBeLate_ = false;
}

void PrinterLink::noteRead(int result, bool whole) {
    if (whole && result == SdkOk) {
        forgetQuestion();
        return;
    }
    // On a line that is gone no reply can follow; a read with no question open waited for nothing.
    const bool lineGone = result == SdkDisconnected || result == SdkNotOpen || result == SdkNoPrinterObject ||
                          result == SdkBadArgument;
    if (!questionOpen_ || lineGone)
        return;
    replyMayBeLate_ = true;
    replyGaveUpAtMs_ = clock_.tickMs();
}

void PrinterLink::clearLineBeforeQuestion(SdkKind kind, SdkHandle handle) {
    PrinterSdk& sdk = sdks_.of(kind);
    if (replyMayBeLate_) {
        // The drain below only sees what has arrived. A reply the last read gave up on may still be
        // on its way; written now, the next question would find it in its own read window.
        replyMayBeLate_ = false;
        const std::uint64_t windowEnd = replyGaveUpAtMs_ + kLateReplyWindowMs;
        // A reply that starts just before the window ends still gets its quiet gap, no more: a device
        // that never stops talking cannot hold the write.
        const std::uint64_t hardEnd = windowEnd + kLateReplyQuietMs;
        std::optional<std::uint64_t> lastBytesAt;
        for (;;) {
            std::uint32_t dropped = 0;
            sdk.DiscardInput(handle, &dropped);
            const std::uint64_t now = clock_.tickMs();
            if (dropped > 0)
                lastBytesAt = now;
            if (lastBytesAt ? now - *lastBytesAt >= kLateReplyQuietMs : now >= windowEnd)
                break;
            if (now >= hardEnd)
                break;
            clock_.sleepMs(kLateReplyPollMs);
        }
    }
    // Whatever is still waiting on the line came too late for the question it answered; read after
    // this write it would pass for the answer to the next one.
    sdk.DiscardInput(handle, nullptr);
}

int PrinterLink::ReadPort(std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count) {
    return ReadPortWith(CurrentSdkKind(), buffer, length, count);
}

int PrinterLink::readWith(SdkKind kind, std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count) {
    count = 0;
    kind = ioKind(kind);
    Slot& s = slot(kind);
    if (s.handle == nullptr)
        return record(SdkNoPrinterObject);
    std::uint32_t got = 0;
    int result = sdks_.of(kind).ReadData(s.handle, buffer, length, &got);
    count = std::min(got, length);
    trace(TrafficDirection::Rx, std::span<const std::uint8_t>(buffer, buffer == nullptr ? 0 : count));
    return record(result);
}

int PrinterLink::ReadPortWith(SdkKind kind, std::uint8_t* buffer, std::uint32_t length,
                              std::uint32_t& count) {
    const int result = readWith(kind, buffer, length, count);
    // A reply of unknown length is whole as far as anyone can tell once a byte of it came.
    noteRead(result, count > 0);
    return result;
}

int PrinterLink::ReadPortKnownLength(std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count,
                                     std::uint32_t& extra) {
    extra = 0;
    const int result = readWith(CurrentSdkKind(), buffer, length, count);
    // Fewer bytes than asked: the rest may still be on its way.
    noteRead(result, count == length);
    if (result != SdkOk)
        return result;
    const SdkKind kind = ioKind(CurrentSdkKind());
    if (SdkHandle handle = slot(kind).handle)
        sdks_.of(kind).DiscardInput(handle, &extra);
    return result;
}

int PrinterLink::ReadPortToEnd(std::uint8_t* buffer, int a, std::uint32_t length, std::uint8_t b,
                               std::uint8_t c, std::uint32_t& count) {
    count = 0;
    const SdkKind kind = ioKind(CurrentSdkKind());
    Slot& s = slot(kind);
    if (s.handle == nullptr)
        return record(SdkNoPrinterObject);
    std::uint32_t got = 0;
    int result = sdks_.of(kind).ReadDataEOF(s.handle, buffer, a, length, b, c, &got);
    count = std::min(got, length);
    trace(TrafficDirection::Rx, std::span<const std::uint8_t>(buffer, buffer == nullptr ? 0 : count));
    noteRead(result, count > 0);
    return record(result);
}

int PrinterLink::ReadPortRetry(std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count, int attempts,
                               int intervalMs) {
    count = 0;
    const SdkKind kind = ioKind(SdkKind::Tspl);
    Slot& s = slot(kind);
    if (s.handle == nullptr)
        return record(SdkNoPrinterObject);
    if (buffer == nullptr && length > 0)
        return record(SdkBadArgument);
    std::vector<std::uint8_t> scratch(length);
    std::uint32_t total = 0;
    int result = SdkOk;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::uint32_t received = 0;
        result = sdks_.of(kind).ReadData(s.handle, scratch.data(), length, &received);
        // Trust no count beyond what the buffer still has room for.
        std::uint32_t take = std::min(received, length - total);
        std::copy_n(scratch.begin(), take, buffer + total);
        trace(TrafficDirection::Rx, std::span<const std::uint8_t>(scratch.data(), take));
        total += take;
        if (total == length)
            break;
        if (attempt + 1 < attempts)
            clock_.sleepMs(intervalMs);
    }
    count = total;
    noteRead(result, total == length);
    return record(result);
}

std::string ResultCodeHintKey(int code) {
    return "_ErrCodeHint_" +
           (code < 0 ? "m" + std::to_string(-static_cast<long long>(code)) : std::to_string(code));
}

std::string ResultCodeHint(const TextSource& texts, int code) {
    if (code == SdkOk)
        return {};
    return texts.textOf(ResultCodeHintKey(code));
}

std::string ErrorTextWithCode(const TextSource& texts, std::string_view key, int code) {
    // The message itself is the program's "text:code"; the explanation is a line of its own, so
    // whoever reads the message by its form still finds it.
    std::string text = texts.textOf(key) + ":" + std::to_string(code);
    if (const std::string hint = ResultCodeHint(texts, code); !hint.empty())
        text += "\n" + hint;
    return text;
}

void PrinterLink::ReportOpenFailure(int code) {
    prompter_.error(texts_.textOf("_MSG_Title_Error"), ErrorTextWithCode(texts_, "_Err_OpenPort", code));
}

bool PrinterLink::OpenPortOrReport() {
    int result = OpenPort(currentPortString_);
    if (result == SdkOk || result == SdkStillOpen)
        return true;
    ReportOpenFailure(result);
    return false;
}

int PrinterLink::ReleasePort() {
    const SdkKind kind = CurrentSdkKind();
    ClosePort();
    Slot& s = slot(kind);
    // A second release before any open keeps the model of the first.
    std::optional<std::string> model =
        s.handle != nullptr ? std::optional<std::string>(s.model) : s.releasedModel;
    int result = DestroyPrinterObject();
    slot(kind).releasedModel = std::move(model);
    return result;
}

bool PrinterLink::HoldPort() {
    if (portHeld_)
        return true;
    int result = OpenPort(currentPortString_);
    // Held even on failure, so that the window's UnholdPort at the end still runs its close.
    portHeld_ = true;
    if (result != SdkOk) {
        ReportOpenFailure(result);
        return false;
    }
    return true;
}

void PrinterLink::UnholdPort() {
    if (!portHeld_)
        return;
    ClosePort();
    portHeld_ = false;
}

int PrinterLink::ReadSerialNumber(std::array<std::uint8_t, 32>& buffer) {
    buffer.fill(0);
    Slot& s = slot(SdkKind::Tspl);
    if (s.handle == nullptr)
        return record(SdkNoPrinterObject);
    // The call writes its question and reads the answer itself: bytes already on the line would be
    // read as the serial number.
    clearLineBeforeQuestion(SdkKind::Tspl, s.handle);
    questionOpen_ = openKind_.has_value();
    const int result = record(sdks_.tspl.TSPL_GetSN(s.handle, buffer));
    noteRead(result, result == SdkOk);
    return result;
}

std::string PrinterLink::ReadSerialNumberText() {
    std::array<std::uint8_t, 32> buffer{};
    if (ReadSerialNumber(buffer) != SdkOk)
        return {};
    std::string text;
    for (std::uint8_t b : buffer) {
        if (b <= 32)
            break;
        text.push_back(static_cast<char>(b));
    }
    return text;
}

std::string PrinterLink::ReadUsbIdentity() {
    std::array<std::uint8_t, 64> buffer{};
    if (record(sdks_.tspl.GetVidPid(buffer)) != SdkOk)
        return {};
    std::string text;
    for (std::uint8_t b : buffer)
        if (b != 0)
            text.push_back(static_cast<char>(b));
    return text;
}

PortGuard::PortGuard(PrinterLink& link, std::optional<SdkKind> kind) : link_(link) {
    const bool wasOpen = link.OpenSdkKind().has_value() || link.PortHeld();
    result_ = link.OpenPortWith(kind.value_or(link.CurrentSdkKind()), link.CurrentPortString());
    owner_ = !wasOpen && OpenSucceeded(result_);
}

PortGuard::~PortGuard() {
    close();
}

void PortGuard::close() {
    if (!owner_)
        return;
    owner_ = false;
    link_.ClosePort();
}

} // namespace vorn
