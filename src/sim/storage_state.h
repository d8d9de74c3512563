#pragma once
// The simulated printer's file storage: RAM and flash with the capacities of the profile, the files
// they hold (pictures, templates, automatic templates, fonts), the user-font library, what was printed
// from storage, and the faults of the block transfer.
//
// Profile member "storage" (every member optional):
//   {"enabled": true, "ram_capacity": 1048576, "flash_capacity": 8388608,
//    "files": [{"area": "flash", "kind": "picture", "name": "LOGO.GRF", "size": 1004}],
//    "faults": {"bad_block_at": -1, "silent_after_blocks": -1}}
// While enabled, the key-value storage keys ("bitmaps", "labels", "autoform", "fonts") and the four
// capacity keys are answered from here, whatever "values" says.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorn::sim {

enum class StoredKind { Picture, Template, AutoTemplate, Font };

/// "picture", "template", "autoform", "font".
const char* storedKindName(StoredKind kind);

struct StoredFile {
    StoredKind kind = StoredKind::Picture;
    std::vector<std::uint8_t> bytes;
    /// How it arrived: "key-value", "TSPL", "ZPL", "DPL", or "profile".
    std::string via;
};

struct StorageArea {
    long long capacity = 0;
    /// Files by the name the printer stores them under (without the R_/E_ prefix).
    std::map<std::string, StoredFile> files;

    long long used() const;
    long long remaining() const { return capacity - used(); }
};

struct StorageFaults {
    /// The reply to the block of this index reports status 1 (a bad block); -1 never.
    int badBlockAt = -1;
    /// After this many blocks of a transfer the printer answers nothing more; -1 never.
    int silentAfterBlocks = -1;
    /// The reply to the block of this index carries a checksum one too high; -1 never.
    int badReplySumAt = -1;
};

struct StorageState {
    bool enabled = true;
    StorageArea ram{1024 * 1024, {}};
    StorageArea flash{8 * 1024 * 1024, {}};
    /// The user-font library: its encoding as announced and its bytes.
    std::string userFontEncoding;
    std::vector<std::uint8_t> userFont;
    /// What was printed from storage, one line each ("bitmaps LOGO.GRF", "TSPL PUTBMP LOGO.BMP", ...).
    std::vector<std::string> printed;
    StorageFaults faults;
};

} // namespace vorn::sim
