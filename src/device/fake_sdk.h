#pragma once
// Scripted stand-ins for the SDK objects and the USB device list, for the tests of every layer that
// talks to a printer through the link. A fake records each call, answers reads from a queue of
// replies and checks that handles really belong to it, so a link that hands one SDK's object to
// another SDK is caught.

#include "device/sdk.h"
#include "platform/clock.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

/// One scripted answer to ReadData / ReadDataEOF: the bytes that arrive and the result code.
struct FakeRead {
    std::vector<std::uint8_t> bytes;
    int result = SdkOk;
    /// Already on the line before the next write (a late reply): DiscardInput drops it.
    bool stale = false;
    /// Not on the line before this time of the fake's `clock` (0: there at once): reads before it
    /// find nothing; from then on it waits on the line like a stale reply.
    std::uint64_t arrivesAtMs = 0;
};

class FakePrinterSdk : public TsplSdk {
public:
    /// Calls in order: "PrinterCreator:<model>", "PrinterDestroy", "PortOpen:<port>", "PortClose",
    /// "WriteData:<n>", "ReadData:<capacity>", "ReadDataEOF:<capacity>", "TSPL_GetSN", "GetVidPid".
    std::vector<std::string> calls;
    /// Every byte written, in order (also on a failing write).
    std::vector<std::uint8_t> written;
    /// Scripted results; an empty queue answers 0 (or 5 when `stillOpenWhenOpen` and the port is open).
    std::deque<int> createResults, openResults, closeResults, writeResults;
    /// Replies of ReadData / ReadDataEOF; a reply longer than the capacity is split, the rest stays
    /// queued as already arrived (stale). An empty queue answers 0 bytes with `emptyReadResult`.
    std::deque<FakeRead> reads;
    int emptyReadResult = SdkOk;
    /// Behave like a real SDK: PortOpen on an open port answers 5 and leaves it open.
    bool stillOpenWhenOpen = false;
    /// The time that replies with an arrival time (FakeRead::arrivesAtMs) are measured against.
    const Clock* clock = nullptr;
    /// What TSPL_GetSN and GetVidPid answer. TSPL_GetSN reads the line after its question as a real
    /// SDK does: a reply already waiting there is taken for the serial number.
    std::string serialNumber = "SN0000000001";
    int serialNumberResult = SdkOk;
    std::string vidPid = "VID_1234&PID_5678";
    int vidPidResult = SdkOk;

    int count(std::string_view prefix) const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
            return std::string_view(c).substr(0, prefix.size()) == prefix;
        }));
    }
    bool portOpen(SdkHandle handle) const {
        const Object* o = find(handle);
        return o != nullptr && o->open;
    }
    /// Objects created and not destroyed.
    int liveObjects() const { return static_cast<int>(objects_.size()); }
    /// DiscardInput calls (kept out of `calls`, which tests compare whole).
    int discards = 0;
    /// Scripts a reply from text.
    void queueRead(std::string_view text, int result = SdkOk) {
        reads.push_back(FakeRead{std::vector<std::uint8_t>(text.begin(), text.end()), result});
    }
    /// Scripts a late reply: bytes already waiting when the next write happens.
    void queueStale(std::string_view text) {
        reads.push_back(FakeRead{std::vector<std::uint8_t>(text.begin(), text.end()), SdkOk, true});
    }
    /// Scripts a reply that reaches the line only at `atMs` of `clock`.
    void queueArriving(std::string_view text, std::uint64_t atMs) {
        reads.push_back(FakeRead{std::vector<std::uint8_t>(text.begin(), text.end()), SdkOk, false, atMs});
    }

    int PrinterCreator(SdkHandle* handle, std::string_view model) override {
        calls.push_back("PrinterCreator:" + std::string(model));
        if (handle == nullptr)
            return SdkBadArgument;
        int result = pop(createResults, SdkOk);
        if (result != SdkOk)
            return result;
        objects_.push_back(std::make_unique<Object>());
        *handle = objects_.back().get();
        return SdkOk;
    }
    int PrinterDestroy(SdkHandle* handle) override {
        calls.push_back("PrinterDestroy");
        if (handle == nullptr || find(*handle) == nullptr)
            return SdkNoPrinterObject;
        std::erase_if(objects_, [&](const std::unique_ptr<Object>& o) { return o.get() == *handle; });
        *handle = nullptr;
        return SdkOk;
    }
    int PortOpen(SdkHandle handle, std::string_view portString) override {
        calls.push_back("PortOpen:" + std::string(portString));
        Object* o = find(handle);
        if (o == nullptr)
            return SdkNoPrinterObject;
        int result = pop(openResults, stillOpenWhenOpen && o->open ? SdkStillOpen : SdkOk);
        if (result == SdkOk)
            o->open = true;
        return result;
    }
    int PortClose(SdkHandle handle) override {
        calls.push_back("PortClose");
        Object* o = find(handle);
        if (o == nullptr)
            return SdkNoPrinterObject;
        o->open = false;
        return pop(closeResults, SdkOk);
    }
    int WriteData(SdkHandle handle, const std::uint8_t* data, std::uint32_t length) override {
        calls.push_back("WriteData:" + std::to_string(length));
        if (find(handle) == nullptr)
            return SdkNoPrinterObject;
        if (data != nullptr)
            written.insert(written.end(), data, data + length);
        return pop(writeResults, SdkOk);
    }
    int ReadData(SdkHandle handle, std::uint8_t* buffer, std::uint32_t capacity,
                 std::uint32_t* count) override {
        calls.push_back("ReadData:" + std::to_string(capacity));
        return answerRead(handle, buffer, capacity, count);
    }
    int ReadDataEOF(SdkHandle handle, std::uint8_t* buffer, int, std::uint32_t capacity, std::uint8_t,
                    std::uint8_t, std::uint32_t* count) override {
        calls.push_back("ReadDataEOF:" + std::to_string(capacity));
        return answerRead(handle, buffer, capacity, count);
    }
    int DiscardInput(SdkHandle handle, std::uint32_t* dropped) override {
        ++discards;
        std::uint32_t total = 0;
        if (find(handle) != nullptr) {
            while (!reads.empty() && onTheLine(reads.front())) {
                total += static_cast<std::uint32_t>(reads.front().bytes.size());
                reads.pop_front();
            }
        }
        if (dropped != nullptr)
            *dropped = total;
        return SdkOk;
    }
    int TSPL_GetSN(SdkHandle handle, std::array<std::uint8_t, 32>& buffer) override {
        calls.push_back("TSPL_GetSN");
        buffer.fill(0);
        if (find(handle) == nullptr)
            return SdkNoPrinterObject;
        std::string text = serialNumber;
        if (!reads.empty() && onTheLine(reads.front())) {
            text.assign(reads.front().bytes.begin(), reads.front().bytes.end());
            reads.pop_front();
        }
        std::copy_n(text.begin(), std::min<std::size_t>(text.size(), buffer.size()), buffer.begin());
        return serialNumberResult;
    }
    int GetVidPid(std::array<std::uint8_t, 64>& buffer) override {
        calls.push_back("GetVidPid");
        buffer.fill(0);
        std::copy_n(vidPid.begin(), std::min<std::size_t>(vidPid.size(), buffer.size()), buffer.begin());
        return vidPidResult;
    }

private:
    struct Object : SdkObject {
        bool open = false;
    };

    bool arrived(const FakeRead& read) const {
        return read.arrivesAtMs == 0 || (clock != nullptr && clock->tickMs() >= read.arrivesAtMs);
    }
    /// Waiting on the line before anyone asked for it: a late reply, or one whose time has come.
    bool onTheLine(const FakeRead& read) const {
        return read.stale || (read.arrivesAtMs != 0 && arrived(read));
    }

    Object* find(SdkHandle handle) const {
        for (const auto& o : objects_)
            if (o.get() == handle)
                return o.get();
        return nullptr;
    }
    static int pop(std::deque<int>& queue, int fallback) {
        if (queue.empty())
            return fallback;
        int v = queue.front();
        queue.pop_front();
        return v;
    }
    int answerRead(SdkHandle handle, std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t* count) {
        if (count != nullptr)
            *count = 0;
        if (find(handle) == nullptr)
            return SdkNoPrinterObject;
        if (buffer == nullptr || count == nullptr)
            return SdkBadArgument;
        if (reads.empty() || !arrived(reads.front()))
            return emptyReadResult;
        FakeRead& next = reads.front();
        std::uint32_t n = std::min<std::uint32_t>(capacity, static_cast<std::uint32_t>(next.bytes.size()));
        std::copy_n(next.bytes.begin(), n, buffer);
        *count = n;
        int result = next.result;
        if (n < next.bytes.size()) {
            // The rest of the reply has arrived too: a later read takes it, a write drops it.
            next.bytes.erase(next.bytes.begin(), next.bytes.begin() + n);
            next.stale = true;
        } else {
            reads.pop_front();
        }
        return result;
    }

    std::vector<std::unique_ptr<Object>> objects_;
};

/// The three SDK objects as fakes, handed to a PrinterLink through set().
struct FakeSdks {
    FakePrinterSdk tspl, cpcl, esc;
    SdkSet set() { return SdkSet{tspl, cpcl, esc}; }
};

/// A USB device list over fixed identifier texts.
class FakeUsbDeviceList : public UsbDeviceList {
public:
    std::vector<std::string> identifiers;

    int DevInfo_UsbDevCount() override { return static_cast<int>(identifiers.size()); }
    int DevInfo_UsbDevInfo_VidPid(int index, std::string& identifier) override {
        return UsbIdentifierAt(identifiers, index, identifier);
    }
};

} // namespace vorn
