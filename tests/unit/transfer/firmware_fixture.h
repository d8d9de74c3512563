#pragma once
// Firmware files for the tests: packages built section by section, BIN images of any size with
// bytes that differ from packet to packet, and a printer link over the fake SDK with a fake clock.

#include "device/fake_sdk.h"
#include "device/printer_link.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "platform/text_source.h"
#include "protocol/context.h"
#include "transfer/firmware_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace vorn::test {

struct SectionSpec {
    std::uint32_t type = 1;
    std::string name;
    std::string version;
    std::uint32_t bodySize = 0;
    /// The header's first word, sent as it is.
    std::uint32_t word0 = 0x4C444746;
};

inline void PutLe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

/// A package: each section a 76-byte header (name and version padded with zero bytes) and a body
/// of bytes that depend on the section and the position, so a shifted or lost byte shows.
inline std::vector<std::uint8_t> MakePackage(const std::vector<SectionSpec>& sections) {
    std::vector<std::uint8_t> out;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const SectionSpec& section = sections[s];
        const std::size_t at = out.size();
        out.resize(at + 76, 0);
        PutLe32(out, at, section.word0);
        PutLe32(out, at + 4, section.bodySize);
        PutLe32(out, at + 8, section.type);
        std::copy(section.name.begin(),
                  section.name.begin() +
                      static_cast<std::ptrdiff_t>(std::min<std::size_t>(32, section.name.size())),
                  out.begin() + static_cast<std::ptrdiff_t>(at + 12));
        std::copy(section.version.begin(),
                  section.version.begin() +
                      static_cast<std::ptrdiff_t>(std::min<std::size_t>(32, section.version.size())),
                  out.begin() + static_cast<std::ptrdiff_t>(at + 44));
        for (std::uint32_t i = 0; i < section.bodySize; ++i)
            out.push_back(static_cast<std::uint8_t>((i * 7 + s * 31 + (i >> 8)) & 0xFF));
    }
    return out;
}

/// A BIN image of `size` bytes from a fixed seed.
inline std::vector<std::uint8_t> MakeImage(std::size_t size, unsigned seed = 23) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> out(size);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(gen());
    return out;
}

/// A folder for firmware files, removed at the end.
class FirmwareFolder {
public:
    FirmwareFolder() {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("vorn-firmware-" + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
    }
    ~FirmwareFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    FirmwareFolder(const FirmwareFolder&) = delete;
    FirmwareFolder& operator=(const FirmwareFolder&) = delete;

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::string path = (dir_ / name).string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string str() const { return dir_.string() + "/"; }

private:
    std::filesystem::path dir_;
};

/// A checked file, or a test failure.
inline FirmwareFile Loaded(const std::string& path, FirmwareKind kind) {
    FirmwareLoad load = LoadFirmwareFile(path, kind);
    EXPECT_TRUE(load.ok()) << path << " problem " << static_cast<int>(load.check.problem);
    return load.ok() ? *load.file : FirmwareFile{};
}

/// The texts the firmware jobs show, as their keys (so a test sees which message came).
class KeyTexts final : public TextSource {
public:
    std::string textOf(std::string_view key) const override {
        if (key == "FormDownloadFont_lblProgressInfo")
            return "{2}/{1} KB";
        if (key == "FormGDL_lblProgressInfo")
            return "{2}/{1}";
        if (key == "FormFirmware_ErrResultCode")
            return "code {0}";
        return "<" + std::string(key) + ">";
    }
};

/// A link over the fake SDK with a fake clock, the TSPL object created and a USB port current.
struct FakeLink {
    FakeLink() : link(sdks.set(), clock, prompter, texts) {
        link.SetCurrentPortString("USB");
        EXPECT_EQ(link.CreateTsplPrinterObject("Brisk"), SdkOk);
        sdks.tspl.calls.clear();
    }
    ProtocolContext Context() { return ProtocolContext{link, prompter, texts}; }

    FakeSdks sdks;
    FakeClock clock;
    RecordingPrompter prompter;
    KeyTexts texts;
    PrinterLink link;
};

} // namespace vorn::test
