#pragma once
// The storage and font managers against the simulated printer over TCP (or its pseudo-terminal),
// with the real SDK transports, the real clock and the shipped catalogue. The working bitmap goes to
// a private cache folder.

#include "device/system_sdk.h"
#include "sim/simulator.h"
#include "tools/simple_actions.h"
#include "transfer/storage_manager.h"
#include "unit/app/selection_fixture.h"
#include "unit/platform/scoped_env.h"
#include "unit/transfer/picture_fixtures.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace vorn::test {

/// A folder for the cache and the files of one test, made before the application starts.
struct CacheFolder {
    TempDir dir;
    ScopedEnv cache{"XDG_CACHE_HOME", (dir.str() + "cache").c_str()};
};

class StorageSimTest : public ::testing::Test {
protected:
    explicit StorageSimTest(sim::Profile profile = sim::defaultProfile()) : sim(std::move(profile)) {
        EXPECT_TRUE(sim.startTcp());
        port = "NET,127.0.0.1:" + std::to_string(sim.port());
    }

    /// Makes `model` the current printer on the simulator and runs the tool button's first steps.
    void Select(const std::string& model, bool pty = false) {
        if (pty) {
            std::string error;
            ASSERT_TRUE(sim.startPty(&error)) << error;
            shipped.select(model, "COM", sim.ptyPath() + ",BAUDRATE_115200");
        } else {
            shipped.select(model, "NET", port);
        }
        const SimpleActionResult prepared = PrepareToolWindow(*shipped.selection);
        ASSERT_EQ(prepared.outcome, ActionOutcome::Done);
    }

    std::string File(const std::string& name, const Bytes& bytes) const {
        return cache.dir.write(name, std::string(bytes.begin(), bytes.end()));
    }

    std::vector<std::string> Texts(PromptRecord::Kind kind) const {
        std::vector<std::string> out;
        for (const auto& r : shipped.prompter.recordsOf(kind))
            out.push_back(r.text);
        return out;
    }
    std::vector<std::string> Errors() const { return Texts(PromptRecord::Kind::Error); }
    std::vector<std::string> Infos() const { return Texts(PromptRecord::Kind::Information); }
    std::vector<std::string> Warnings() const { return Texts(PromptRecord::Kind::Warning); }
    std::string Text(std::string_view key) const { return shipped.text(key); }

    /// Waits until `holds` is true (commands without a reply arrive at the printer a moment after they
    /// are sent); false after `ms`.
    static bool Eventually(const std::function<bool()>& holds, int ms = 3000) {
        for (int waited = 0; waited < ms; waited += 10) {
            if (holds())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return holds();
    }

    /// The file the simulated printer holds, or nullopt.
    std::optional<Bytes> Stored(bool ram, const std::string& name) const {
        const sim::PrinterState state = sim.state();
        const auto& files = ram ? state.storage.ram.files : state.storage.flash.files;
        auto it = files.find(name);
        if (it == files.end())
            return std::nullopt;
        return it->second.bytes;
    }

    CacheFolder cache;
    sim::Simulator sim;
    std::string port;
    SystemSdks sdks;
    FakeUsbDeviceList usb;
    ShippedApp shipped{sdks.set(), systemClock(), usb};
    TransferState transfer;
};

/// A picture of `width` x `height` with a black frame and a diagonal, as a PNG.
inline Bytes FramedPng(std::uint32_t width, std::uint32_t height) {
    RgbPicture pic;
    pic.width = width;
    pic.height = height;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool black = x == 0 || y == 0 || x + 1 == width || y + 1 == height || x == y;
            const std::uint8_t v = black ? 0 : 255;
            pic.rgb.insert(pic.rgb.end(), {v, v, v});
        }
    return MakePng(pic);
}

} // namespace vorn::test
