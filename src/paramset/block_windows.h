#pragma once
// The eighteen windows that exchange the 256-byte parameter block, as data: for each window the
// parameters it shows (control, block offset, encoding, list, range), the groups they stand in, and
// the per-model rules (shown only for, hidden for, enabled only for, enabled while another control
// has an item). One generic implementation (BlockParamWindow) runs every row.

#include "paramset/param_window.h"
#include "protocol/param_block.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vorn {

/// How a parameter sits in the block.
enum class BlockEncoding {
    Index,          ///< the list position, one byte (a byte past the list shows the first item)
    SpeedNumber,    ///< the speed itself ("4" is 4), one byte; shown as item (value - 2)
    Heat16,         ///< signed, two bytes little-endian; -5 is FB FF
    LengthMm16,     ///< millimetres stored as dots at 8 per millimetre, two bytes little-endian
    CodePage,       ///< the number of the block code-page table
    CharacterSet,   ///< the character-set number (its position)
    Number,         ///< the number, one byte
    Check,          ///< 1 checked, 0 not
    Text,           ///< ASCII zero-padded to the width; read up to the first byte of 32 or less
    Address,        ///< four bytes, first part first
    GapVoltage16,   ///< round(volts x 4096 / 3.3), two bytes little-endian; shown "#.0"
    PavoPaper,      ///< byte 59 = position + 1, byte 58 = 1 label / 0 receipt / 2 black mark
    OssaPaper,      ///< byte 59 = position, byte 58 = 0 auto and receipt / 1 label / 2 black mark
    CommandSetCode, ///< the code of the chosen command set of the selection's list
};

/// The lists a block window fills.
enum class BlockList {
    None,
    Density16,      ///< "0".."15"
    Density1to7,    ///< "1".."7"
    Density0to4,    ///< "0".."4"
    Density1to5,    ///< "1".."5" and one empty item
    Speed,          ///< the speed list of the model
    Speed2to4,      ///< "2", "3", "4"
    Heat,           ///< "-50".."50" step 5
    CodePage,       ///< the 46 block code pages
    CharacterSet,   ///< the 16 character sets
    Baud,           ///< "9600".."115200"
    Parity,         ///< "NONE", "ODD", "EVEN"
    StopBits,       ///< "1", "2"
    PaperThree,     ///< continuous, label, black mark
    PaperTwo,       ///< continuous, label
    PaperPavo,      ///< label, receipt, black mark
    PaperOssa,      ///< auto, label, receipt, black mark
    PaperQuil,      ///< the three detection-mode items of the Quil window
    DisableEnable,  ///< "_Disable", "_Enable"
    Support,        ///< "_UnSupport", "_Support"
    PrintType,      ///< direct thermal, ribbon
    AddressStatic,  ///< static IP (0), automatic (1)
    AddressOnOff,   ///< "ON" (0), "OFF" (1)
    Protocols,      ///< "ESC Protocol", "TSC Protocol"
    CharacterMode,  ///< Korean, "Codepage"
    DetectPosition, ///< edge, centre
    Level0to3,      ///< "0".."3"
    CommandSets,    ///< the selection's command-set list
};

/// One parameter of a block window.
struct BlockField {
    std::string_view control;
    std::string_view name;
    std::string_view labelKey;
    std::string_view group;
    SettingKind kind = SettingKind::List;
    BlockEncoding encoding = BlockEncoding::Index;
    int offset = 0;
    int width = 1; ///< bytes (text fields: the field's width)
    BlockList list = BlockList::None;
    int min = 0;
    int max = 0;
    int maxLength = 0;
    /// A note beside the control: its language key while the control is enabled, and while disabled.
    std::string_view noteKey;
    std::string_view noteKeyDisabled;
};

/// Which model name a rule tests.
enum class RuleModel { Base, Listed, Current };

/// One membership test of a rule.
struct ModelTest {
    enum class Kind {
        CatalogueList,     ///< "," + model + "," in the "ParameterSet" list `key`
        CatalogueTrailing, ///< model + "," in the list `key`
        Builtin,           ///< the model in the built-in group named `key`
        Permission,        ///< permission number `key` is 1
    };
    Kind kind = Kind::CatalogueList;
    RuleModel model = RuleModel::Base;
    std::string_view key;
};

enum class RuleEffect { ShowOnlyIf, HideIf, EnableOnlyIf, DisableIf };

/// A per-model adjustment of a control or of a whole group: applies when any of its tests holds
/// (for ...OnlyIf: when none holds).
struct ModelRule {
    std::string_view target;
    RuleEffect effect = RuleEffect::HideIf;
    std::vector<ModelTest> anyOf;
};

/// Controls enabled only while `source` has one of the items `enabledAt` selected.
struct SelectionRule {
    std::string_view source;
    std::vector<std::string_view> targets;
    std::vector<int> enabledAt;
};

struct BlockGroup {
    std::string_view control;
    std::string_view captionKey;
    int column = 0;
};

/// One block window.
struct BlockWindowDef {
    std::string_view windowClass;
    std::vector<BlockGroup> groups;
    std::vector<BlockField> fields;
    std::vector<ModelRule> rules;
    std::vector<SelectionRule> selectionRules;
    /// A password that must be exactly 4 characters at Set while it is enabled ("" for none).
    std::string_view requiredPassword;
    /// do "reset_printer" after a successful write.
    bool resetAfterWrite = false;
    /// A failed read leaves the window open with Set disabled instead of closing it.
    bool failedReadDisablesSet = false;
    /// The command language is asked again (on an open port) before the block is read.
    bool askProtocolFirst = false;
};

/// Every block window, in the order of the transport table.
std::span<const BlockWindowDef> BlockWindowDefs();
/// The row of `windowClass`; null when it is no block window.
const BlockWindowDef* FindBlockWindow(std::string_view windowClass);

/// The bytes a field covers (two for the paper encodings: 58 and 59).
std::vector<int> BlockFieldBytes(const BlockField& field);

/// The items of a block list, texts from `texts` where the list is language text.
std::vector<std::string> BlockListItems(BlockList list, const ParamWindowEnv& env);

/// The text a field shows for the bytes of `block`. `items` are the field's list items.
std::string DecodeBlockField(const BlockField& field, const std::vector<std::string>& items,
                             const ParamBlock& block, const ParamWindowEnv& env);
/// Stores the shown `text` into `block`. False, and the block untouched, when the text cannot be
/// stored (no item selected, not a number).
bool EncodeBlockField(const BlockField& field, const std::vector<std::string>& items, std::string_view text,
                      ParamBlock& block, const ParamWindowEnv& env);

/// True when `test` holds for the models of `env`.
bool ModelTestHolds(const ModelTest& test, const ParamWindowEnv& env);

/// The core of every block window: reads the block, shows the fields of its row, writes only the
/// parameters the user changed and every other byte exactly as read. A list or radio item the user
/// chooses counts as a change even when it is the item shown: a byte past its list shows the first
/// item, and choosing that item must store it.
class BlockParamWindow final : public ParamWindow {
public:
    BlockParamWindow(const BlockWindowDef& def, ParamWindowEnv env);

    ReadResult Read(const ProgressSink& progress = {}) override;
    std::optional<std::string> SetRefusal() const override;
    WriteResult Write() override;

    /// The block as read (all zero before a successful read).
    const ParamBlock& ReadBlock() const { return read_; }
    /// Fills the model from `block` as a successful read does (no I/O); for tests and benchmarks.
    void Fill(const ParamBlock& block);
    /// The block Set would send: the block as read with the changed parameters stored and the sum
    /// recomputed.
    ParamBlock BlockToWrite() const;

protected:
    void Changed(const Setting& setting) override;

private:
    void BuildModel();
    void ApplyRules();
    const BlockField* FieldOf(const Setting& setting) const;

    const BlockWindowDef& def_;
    std::vector<std::vector<std::string>> items_; ///< per field
    ParamBlock read_{};
    std::vector<std::string> shownAtRead_; ///< per field, what the read showed
    /// Per field: an item was chosen in it since the read (even the item it already showed).
    std::vector<bool> chosen_;
    bool filled_ = false;
};

} // namespace vorn
