/*
 * Converts a fixed block of device parameter bytes into an editable settings window and back
 * again, driven by a table of fields and rules. The constructor resolves one item list per field
 * and builds the model. Read then fetches a block and Fill decodes it, Changed records the user's
 * choices, and Write encodes the changed fields over the bytes last read. Item lists, settings,
 * texts shown at reading and choice flags are parallel arrays indexed by the field's position in
 * the table, so their order must stay the same. Visibility and enabling are worked out afresh
 * after each build, fill or change.
 */
#include "paramset/block_windows.h"

#include "catalogue/builtin_groups.h"
#include "catalogue/model_group.h"
#include "protocol/key_table.h"
#include "protocol/param_block_transport.h"
#include "protocol/text_exchange.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vorn {
namespace {

// Results keep the order of the keys. That order matters because index encodings store an item's
// position, not its text.
std::vector<std::string> Texts(const ParamWindowEnv& env, std::initializer_list<std::string_view> keys) {
    std::vector<std::string> out;
    for (auto key : keys)
        out.push_back(env.ctx.texts.textOf(key));
    return out;
}

std::vector<std::string> Fixed(std::initializer_list<std::string_view> items) {
    return {items.begin(), items.end()};
}

// Gives the first match, or -1 when the text is not listed. EncodeBlockField refuses a list value
// on -1, while ItemAt turns -1 into the first item.
int IndexOf(const std::vector<std::string>& items, std::string_view text) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == text)
            return static_cast<int>(i);
    return -1;
}

// An index outside the list falls back to the first item, and an empty list gives an empty string.
// A byte of 9 against a three-item list therefore shows item 0, although the block still holds 9.
std::string ItemAt(const std::vector<std::string>& items, int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < items.size())
        return items[static_cast<std::size_t>(index)];
    return items.empty() ? std::string() : items.front();
}

// The low byte comes first: bytes 0x20, 0x03 give 0x0320, which is 800. Both offset and offset + 1
// must lie inside the block, as nothing here checks them.
int Word(const ParamBlock& block, int offset) {
    return block[static_cast<std::size_t>(offset)] | (block[static_cast<std::size_t>(offset) + 1] << 8);
}

// Writes the same low-byte-first order that Word reads. Bits above the sixteenth are dropped, so
// callers check the range beforehand.
void PutWord(ParamBlock& block, int offset, int value) {
    block[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value & 0xFF);
    block[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

/// Bytes of the block as text: printable ASCII as it is, other bytes as Latin-1.
std::string BlockText(const ParamBlock& block, int offset, int width) {
    std::string out;
    for (int i = 0; i < width && offset + i < static_cast<int>(block.size()); ++i) {
        const std::uint8_t b = block[static_cast<std::size_t>(offset + i)];
        // A space, a control byte or zero padding ends the text, even before the full width is
        // used.
        if (b <= 32)
            break;
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            // Splits a Latin-1 byte into its two-byte UTF-8 form: 0xE9 becomes 0xC3, 0xA9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string_view ModelOf(RuleModel model, const ParamWindowEnv& env) {
    switch (model) {
    case RuleModel::Listed:
        return env.listedModel;
    case RuleModel::Current:
        return env.currentModel;
    case RuleModel::Base:
        break;
    }
    // Base shares this return with any value the switch does not know.
    return env.baseModel;
}

} // namespace

// Lookups that cannot be made count as false: an unset lists or permission callback, or an unknown
// builtin group. For a ShowOnlyIf or EnableOnlyIf rule that means the target is hidden or disabled
// unless another of its tests holds.
bool ModelTestHolds(const ModelTest& test, const ParamWindowEnv& env) {
    const std::string_view model = ModelOf(test.model, env);
    switch (test.kind) {
    case ModelTest::Kind::CatalogueList:
        return env.lists && InGroup(model, env.lists(test.key));
    case ModelTest::Kind::CatalogueTrailing:
        return env.lists && InGroupTrailing(model, env.lists(test.key));
    case ModelTest::Kind::Builtin: {
        const auto group = FindBuiltinGroup(test.key);
        return group && InBuiltinGroup(model, *group);
    }
    case ModelTest::Kind::Permission:
        // Only an answer of exactly 1 grants the permission; other nonzero answers do not.
        return env.permission && env.permission(test.key) == 1;
    }
    return false;
}

// Lists the bytes a field occupies so that BlockToWrite can detect overlaps. It has to agree with
// what EncodeBlockField writes: a two-byte encoding needs a width of 2 in the table, or its second
// byte goes unnoticed.
std::vector<int> BlockFieldBytes(const BlockField& field) {
    // These two encodings use bytes 58 and 59 whatever offset and width the table gives.
    if (field.encoding == BlockEncoding::PavoPaper || field.encoding == BlockEncoding::OssaPaper)
        return {58, 59};
    std::vector<int> bytes;
    for (int i = 0; i < field.width; ++i)
        bytes.push_back(field.offset + i);
    return bytes;
}

// Builds the choices for one list in stored order. For fields with the Index encoding the position
// is the byte value, so reordering or inserting items changes what existing blocks mean.
std::vector<std::string> BlockListItems(BlockList list, const ParamWindowEnv& env) {
    switch (list) {
    case BlockList::None:
        return {};
    case BlockList::Density16:
        return NumberedItems(15);
    case BlockList::Density1to7:
        return RangeItems(1, 7);
    case BlockList::Density0to4:
        return RangeItems(0, 4);
    case BlockList::Density1to5: {
        auto items = RangeItems(1, 5);
        // The blank entry after the numbers gives the next index its own item, so that byte shows
        // as blank instead of falling back to the first number.
        items.emplace_back();
        return items;
    }
    case BlockList::Speed: {
        const auto maxGroup = FindBuiltinGroup("GroupSpeedMax4");
        // The current model decides the limit flag here, while the base model is what SpeedMaximum
        // looks up.
        const bool max4 = maxGroup && InBuiltinGroup(env.currentModel, *maxGroup);
        return SpeedItems(SpeedMaximum(env.baseModel, env.lists, max4));
    }
    case BlockList::Speed2to4:
        return Fixed({"2", "3", "4"});
    case BlockList::Heat:
        return HeatAdjustItems();
    case BlockList::CodePage: {
        const auto items = BlockCodePageItems();
        return {items.begin(), items.end()};
    }
    case BlockList::CharacterSet: {
        const auto items = CharacterSetItems();
        return {items.begin(), items.end()};
    }
    case BlockList::Baud:
        return Fixed({"9600", "19200", "38400", "57600", "115200"});
    case BlockList::Parity:
        return Fixed({"NONE", "ODD", "EVEN"});
    case BlockList::StopBits:
        return Fixed({"1", "2"});
    case BlockList::PaperThree:
        return Texts(env, {"_PaperType_Receipt", "_PaperType_Label", "_PaperType_BlackMark"});
    case BlockList::PaperTwo:
        return Texts(env, {"_PaperType_Receipt", "_PaperType_Label"});
    case BlockList::PaperPavo:
        // The order label, receipt, black mark must match the mode table in the PavoPaper case of
        // EncodeBlockField.
        return Texts(env, {"_PaperType_Label", "_PaperType_Receipt", "_PaperType_BlackMark"});
    case BlockList::PaperOssa:
        // The order auto, label, receipt, black mark must match the mode table in the OssaPaper
        // case of EncodeBlockField.
        return Texts(env,
                     {"_PaperType_Auto", "_PaperType_Label", "_PaperType_Receipt", "_PaperType_BlackMark"});
    case BlockList::PaperQuil:
        return Texts(env, {"FormParaSet_Quil_cmbDetectMode_Item1", "FormParaSet_Quil_cmbDetectMode_Item2",
                           "FormParaSet_Quil_cmbDetectMode_Item3"});
    case BlockList::DisableEnable:
        return Texts(env, {"_Disable", "_Enable"});
    case BlockList::Support:
        return Texts(env, {"_UnSupport", "_Support"});
    case BlockList::PrintType:
        return Texts(env, {"FormParaSet_Pavo_rdgPrintType_Item1", "FormParaSet_Pavo_rdgPrintType_Item2"});
    case BlockList::AddressStatic:
        return Texts(env, {"FormParaSet_Ossan_cmbDHCP_Item1", "FormParaSet_Ossan_cmbDHCP_Item2"});
    case BlockList::AddressOnOff:
        // ON comes first, so it is index 0, the reverse of the disable-first order in
        // DisableEnable.
        return Fixed({"ON", "OFF"});
    case BlockList::Protocols:
        return Fixed({"ESC Protocol", "TSC Protocol"});
    case BlockList::CharacterMode: {
        auto items = Texts(env, {"FormParaSet_Sabe_cmbCharacterMode_Item1"});
        items.emplace_back("Codepage");
        return items;
    }
    case BlockList::DetectPosition:
        return Texts(
            env, {"FormParaSet_Tulk_rdgDetectPosition_Item1", "FormParaSet_Tulk_rdgDetectPosition_Item2"});
    case BlockList::Level0to3:
        return NumberedItems(3);
    case BlockList::CommandSets: {
        std::vector<std::string> items;
        // Only the texts are listed. The CommandSetCode encoding goes back to env.commandSets to
        // translate between text and code.
        for (const auto& [code, text] : env.commandSets)
            items.push_back(text);
        return items;
    }
    }
    return {};
}

// Gives the text a setting shows for its bytes. The items must be the list built for this same
// field, since most list encodings end in a position within it.
std::string DecodeBlockField(const BlockField& field, const std::vector<std::string>& items,
                             const ParamBlock& block, const ParamWindowEnv& env) {
    // This byte is read before the encoding is looked at, so the offset must be inside the block
    // even for the paper encodings, which then use byte 59 instead.
    const std::uint8_t byte = block[static_cast<std::size_t>(field.offset)];
    switch (field.encoding) {
    case BlockEncoding::Index:
    case BlockEncoding::CharacterSet:
        return ItemAt(items,
                      field.encoding == BlockEncoding::CharacterSet ? CharacterSetItemIndex(byte) : byte);
    case BlockEncoding::SpeedNumber:
        // The byte is the speed itself and the list is taken to start at 2: byte 4 gives index 2,
        // which is "4" in the list 2, 3, 4. Bytes 0 and 1 give a negative index and show the first
        // item.
        return ItemAt(items, static_cast<int>(byte) - 2);
    case BlockEncoding::Heat16: {
        // A high byte other than zero marks a negative value; the low byte carries it.
        const std::uint8_t high = block[static_cast<std::size_t>(field.offset) + 1];
        // Low byte 0xFB with a nonzero high byte gives 251 - 256 = -5. A value missing from the
        // list shows as the first item.
        const int value = high != 0 ? static_cast<int>(byte) - 256 : byte;
        return ItemAt(items, IndexOf(items, std::to_string(value)));
    }
    case BlockEncoding::LengthMm16:
        // The word counts eighths of a millimetre and the division drops the remainder: 807 shows
        // as 100, which would be stored again as 800. BlockToWrite avoids that loss by skipping
        // unchanged fields.
        return std::to_string(Word(block, field.offset) / 8);
    case BlockEncoding::CodePage:
        return ItemAt(items, BlockCodePageItemIndex(byte));
    case BlockEncoding::Number:
        return std::to_string(byte);
    case BlockEncoding::Check:
        // Only 1 is checked; any other byte shows as unchecked.
        return byte == 1 ? "1" : "0";
    case BlockEncoding::Text:
        return BlockText(block, field.offset, field.width);
    case BlockEncoding::Address: {
        std::string out;
        for (int i = 0; i < 4; ++i) {
            if (i > 0)
                out += '.';
            out += std::to_string(block[static_cast<std::size_t>(field.offset + i)]);
        }
        return out;
    }
    case BlockEncoding::GapVoltage16:
        // The word is a converter count on a scale where 4096 stands for 3.3 volts, so 1241 is
        // about 1.0 volt.
        return OneDecimalText(Word(block, field.offset) * 3.3 / 4096.0);
    case BlockEncoding::PavoPaper: {
        // Byte 59 holds the position + 1; 0 (or a value past the list) leaves the list without a choice.
        const int stored = block[59];
        if (stored >= 1 && static_cast<std::size_t>(stored) <= items.size())
            return items[static_cast<std::size_t>(stored - 1)];
        return {};
    }
    case BlockEncoding::OssaPaper:
        return ItemAt(items, block[59]);
    case BlockEncoding::CommandSetCode:
        // Codes are compared as text with the plain decimal form of the byte: 7 matches "7" but
        // not "07". With no match the list stays without a choice.
        for (const auto& [code, text] : env.commandSets)
            if (code == std::to_string(byte))
                return text;
        return {};
    }
    return {};
}

// Stores a setting's text in the block. Each case makes its checks before its first write, so a
// false result leaves the block exactly as it was.
bool EncodeBlockField(const BlockField& field, const std::vector<std::string>& items, std::string_view text,
                      ParamBlock& block, const ParamWindowEnv& env) {
    const auto at = static_cast<std::size_t>(field.offset);
    const int index = IndexOf(items, text);
    switch (field.encoding) {
    case BlockEncoding::Index:
    case BlockEncoding::CharacterSet:
        if (index < 0)
            return false;
        block[at] = static_cast<std::uint8_t>(index);
        return true;
    case BlockEncoding::SpeedNumber:
    case BlockEncoding::Number: {
        // The typed or chosen number is stored directly. For SpeedNumber this mirrors decoding,
        // which subtracts 2 only to find the list position.
        const auto value = ParseWhole(text);
        if (!value || *value < 0 || *value > 255)
            return false;
        block[at] = static_cast<std::uint8_t>(*value);
        return true;
    }
    case BlockEncoding::Heat16: {
        const auto value = ParseWhole(text);
        if (!value || *value < -255 || *value > 255)
            return false;
        // Brings a negative value into 0 to 255: -5 becomes 251 (0xFB), and the high byte 0xFF
        // then marks the sign for decoding.
        block[at] = static_cast<std::uint8_t>(((*value % 256) + 256) % 256);
        block[at + 1] = *value < 0 ? 0xFF : 0x00;
        return true;
    }
    case BlockEncoding::LengthMm16: {
        const auto value = ParseWhole(text);
        // The limit applies to the stored eighths: 8191 mm fits as 65528, while 8192 mm would need
        // 65536, one more than a word can hold.
        if (!value || *value < 0 || *value * 8 > 0xFFFF)
            return false;
        PutWord(block, field.offset, static_cast<int>(*value * 8));
        return true;
    }
    case BlockEncoding::CodePage:
        if (index < 0)
            return false;
        // The index only proves that the text is in the list. What is stored is the number
        // belonging to the code page, not its position.
        block[at] = static_cast<std::uint8_t>(BlockCodePageNumber(text));
        return true;
    case BlockEncoding::Check:
        block[at] = text == "1" ? 1 : 0;
        return true;
    case BlockEncoding::Text:
        for (int i = 0; i < field.width; ++i) {
            // Text longer than the width is cut, and shorter text is filled up with zeros so that
            // no tail of an earlier, longer text remains.
            const auto c =
                static_cast<std::size_t>(i) < text.size() ? static_cast<unsigned char>(text[i]) : 0;
            block[at + static_cast<std::size_t>(i)] = c < 0x80 ? static_cast<std::uint8_t>(c) : 0;
        }
        return true;
    case BlockEncoding::Address: {
        const auto parts = AddressParts(text);
        // All four parts are checked before the second loop writes any, so a bad last part cannot
        // leave a half-changed address. An empty part counts as 0.
        for (int i = 0; i < 4; ++i) {
            const auto value = parts[static_cast<std::size_t>(i)].empty()
                                   ? std::optional<long>(0)
                                   : ParseWhole(parts[static_cast<std::size_t>(i)]);
            if (!value || *value < 0 || *value > 255)
                return false;
        }
        for (int i = 0; i < 4; ++i)
            block[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
                parts[static_cast<std::size_t>(i)].empty() ? 0
                                                           : *ParseWhole(parts[static_cast<std::size_t>(i)]));
        return true;
    }
    case BlockEncoding::GapVoltage16: {
        const auto volts = ParseDecimal(text);
        if (!volts)
            return false;
        // Rounding to the nearest count, halves to even, as the printer's tools have always stored it.
        const double counts = std::nearbyint(*volts * 4096.0 / 3.3);
        // For 1.0 volt the count is 1241.2, rounded to 1241. A count that does not fit an unsigned
        // word is refused.
        if (counts < 0 || counts > 0xFFFF)
            return false;
        PutWord(block, field.offset, static_cast<int>(counts));
        return true;
    }
    case BlockEncoding::PavoPaper: {
        // Both bytes are kept in step: choosing receipt, index 1, stores 2 in byte 59 and mode 0
        // in byte 58.
        static constexpr std::uint8_t kMode[] = {1, 0, 2}; // label, receipt, black mark
        if (index < 0 || index > 2)
            return false;
        block[59] = static_cast<std::uint8_t>(index + 1);
        block[58] = kMode[index];
        return true;
    }
    case BlockEncoding::OssaPaper: {
        // Auto and receipt share mode 0, so byte 58 cannot tell them apart; decoding relies on the
        // position in byte 59.
        static constexpr std::uint8_t kMode[] = {0, 1, 0, 2}; // auto, label, receipt, black mark
        if (index < 0 || index > 3)
            return false;
        block[59] = static_cast<std::uint8_t>(index);
        block[58] = kMode[index];
        return true;
    }
    case BlockEncoding::CommandSetCode:
        // The first entry with the shown text decides. Its code must be a whole number from 0 to
        // 255, because it has to fit one byte.
        for (const auto& [code, shown] : env.commandSets) {
            if (shown != text)
                continue;
            const auto value = ParseWhole(code);
            if (!value || *value < 0 || *value > 255)
                return false;
            block[at] = static_cast<std::uint8_t>(*value);
            return true;
        }
        return false;
    }
    return false;
}

// --- the window --------------------------------------------------------------------------------------

BlockParamWindow::BlockParamWindow(const BlockWindowDef& def, ParamWindowEnv env)
    : ParamWindow(std::move(env)), def_(def) {
    // Adds one list per field, in table order, before BuildModel, which reads items_ by the same
    // index. The member env_ is used because the parameter has already been moved from.
    for (const auto& field : def_.fields)
        items_.push_back(BlockListItems(field.list, env_));
    BuildModel();
}

// Creates groups and settings with starting values, ahead of any block. The rules run last because
// they look up groups and settings by name in the finished model.
void BlockParamWindow::BuildModel() {
    model_.window = std::string(def_.windowClass);
    model_.transport = SettingsTransport::Block;
    for (const auto& group : def_.groups) {
        SettingsGroup g;
        g.control = std::string(group.control);
        g.captionKey = std::string(group.captionKey);
        g.caption = TextOf(group.captionKey);
        g.column = group.column;
        model_.groups.push_back(std::move(g));
    }
    for (std::size_t i = 0; i < def_.fields.size(); ++i) {
        const BlockField& f = def_.fields[i];
        Setting s;
        s.control = std::string(f.control);
        s.name = std::string(f.name);
        s.labelKey = std::string(f.labelKey);
        s.label = TextOf(f.labelKey);
        s.kind = f.kind;
        s.group = std::string(f.group);
        s.maxLength = f.maxLength;
        if (f.kind == SettingKind::List || f.kind == SettingKind::Radio) {
            s.choices = items_[i];
            // These two encodings can legitimately have no choice, so they start blank; other
            // lists start on their first item.
            s.value = f.encoding == BlockEncoding::PavoPaper || f.encoding == BlockEncoding::CommandSetCode
                          ? std::string()
                          : ItemAt(items_[i], 0);
        } else if (f.kind == SettingKind::Number) {
            s.min = f.min;
            s.max = f.max;
            s.filter = InputFilter::Digits;
            s.value = "0";
        } else if (f.kind == SettingKind::Decimal) {
            s.min = f.min;
            s.max = f.max;
            s.filter = InputFilter::Decimal;
            s.value = "0";
        } else if (f.kind == SettingKind::Text) {
            s.filter = InputFilter::BtName;
        } else if (f.kind == SettingKind::Password) {
            s.filter = InputFilter::BtPassword;
            s.secret = true;
        } else if (f.kind == SettingKind::Check) {
            s.value = "0";
        } else if (f.kind == SettingKind::Address) {
            s.filter = InputFilter::Digits;
            s.maxLength = 3; // per part
            s.value = "0.0.0.0";
        }
        // The control's three-letter prefix is replaced: "txtName" gives "lblNameNote". A control
        // with a note needs a name of at least three characters, since substr throws on a shorter
        // one.
        if (!f.noteKey.empty())
            s.noteName = "lbl" + std::string(f.control).substr(3) + "Note";
        model_.settings.push_back(std::move(s));
    }
    // Sizes both records to the field count so that Fill, Changed and BlockToWrite can index them
    // directly.
    shownAtRead_.assign(def_.fields.size(), std::string());
    chosen_.assign(def_.fields.size(), false);
    ApplyRules();
}

const BlockField* BlockParamWindow::FieldOf(const Setting& setting) const {
    for (const auto& f : def_.fields)
        if (f.control == setting.control)
            return &f;
    return nullptr;
}

// Recomputes visibility, enabling and notes from scratch, so it can be called repeatedly. After
// the reset, rules only switch things off, so their order does not matter and one matching rule is
// enough to hide or disable a target.
void BlockParamWindow::ApplyRules() {
    for (auto& g : model_.groups)
        g.visible = true;
    for (auto& s : model_.settings) {
        s.visible = true;
        s.enabled = true;
    }
    // A target is tried as a group name first. For a group the action runs once with the group and
    // then once per member setting; otherwise it runs on the settings whose control has that name.
    // One of the two pointers is always null.
    const auto each = [this](std::string_view target, auto&& action) {
        if (SettingsGroup* group = model_.FindGroup(target)) {
            action(static_cast<Setting*>(nullptr), group);
            for (auto& s : model_.settings)
                if (s.group == target)
                    action(&s, static_cast<SettingsGroup*>(nullptr));
            return;
        }
        for (auto& s : model_.settings)
            if (s.control == target)
                action(&s, static_cast<SettingsGroup*>(nullptr));
    };
    for (const auto& rule : def_.rules) {
        // With an empty test list any_of is false, so HideIf and DisableIf do nothing, while
        // ShowOnlyIf and EnableOnlyIf always take effect.
        const bool holds = std::any_of(rule.anyOf.begin(), rule.anyOf.end(),
                                       [this](const ModelTest& t) { return ModelTestHolds(t, env_); });
        const bool hide =
            (rule.effect == RuleEffect::HideIf && holds) || (rule.effect == RuleEffect::ShowOnlyIf && !holds);
        const bool disable = (rule.effect == RuleEffect::DisableIf && holds) ||
                             (rule.effect == RuleEffect::EnableOnlyIf && !holds);
        // Hiding a group clears only the group's own flag, leaving its members' flags alone.
        // Disabling is applied to each member setting.
        each(rule.target, [&](Setting* s, SettingsGroup* g) {
            if (g != nullptr && hide && rule.target == g->control)
                g->visible = false;
            if (s != nullptr && hide && s->control == rule.target)
                s->visible = false;
            if (s != nullptr && disable)
                s->enabled = false;
        });
    }
    for (const auto& rule : def_.selectionRules) {
        const Setting* source = model_.Find(rule.source);
        // A source that is not in the model gives -1, which disables the targets unless enabledAt
        // lists -1.
        const int index = source != nullptr ? source->Index() : -1;
        const bool on =
            std::find(rule.enabledAt.begin(), rule.enabledAt.end(), index) != rule.enabledAt.end();
        for (auto target : rule.targets)
            each(target, [&](Setting* s, SettingsGroup*) {
                if (s != nullptr && !on)
                    s->enabled = false;
            });
    }
    // Notes come after all the rules because their text depends on the final enabled state.
    for (std::size_t i = 0; i < def_.fields.size(); ++i) {
        const BlockField& f = def_.fields[i];
        Setting& s = model_.settings[i];
        if (!f.noteKey.empty())
            s.note = TextOf(s.enabled ? f.noteKey : f.noteKeyDisabled);
    }
}

void BlockParamWindow::Fill(const ParamBlock& block) {
    // The raw block is kept as the base for BlockToWrite, so bytes that no field describes survive
    // a later write.
    read_ = block;
    ApplyRules(); // which controls are enabled decides what a list shows
    for (std::size_t i = 0; i < def_.fields.size(); ++i) {
        const BlockField& f = def_.fields[i];
        Setting& s = model_.settings[i];
        // A command-set list that the model may not change stays without a choice.
        if (f.encoding == BlockEncoding::CommandSetCode && !s.enabled)
            s.value.clear();
        else
            s.value = DecodeBlockField(f, items_[i], block, env_);
        // The decoded text is the baseline for detecting edits. It may differ from the stored
        // byte, for instance when an out-of-range index shows the first item.
        shownAtRead_[i] = s.value;
    }
    chosen_.assign(def_.fields.size(), false);
    filled_ = true;
    // The second pass is needed because selection rules depend on the values just decoded; the
    // first pass still saw the old ones.
    ApplyRules();
}

void BlockParamWindow::Changed(const Setting& setting) {
    // A choice of an item is the user's word for that item, whatever the list showed for the byte
    // read. A typed field counts only when its text changed: leaving a field untouched (or Set
    // pressed while it has the focus) must not round a length between millimetres.
    if (setting.kind == SettingKind::List || setting.kind == SettingKind::Radio)
        for (std::size_t i = 0; i < def_.fields.size(); ++i)
            if (def_.fields[i].control == setting.control)
                chosen_[i] = true;
    // A new choice can enable or disable other settings and switch their notes.
    ApplyRules();
}

// Fetches the block and fills the window, or reports the failure and tells the caller how to go
// on. After a failure the settings and the block last read stay as they were.
ReadResult BlockParamWindow::Read(const ProgressSink& progress) {
    (void)progress;
    ProtocolContext& ctx = env_.ctx;
    if (def_.askProtocolFirst && env_.askProtocol) {
        // An unanswered question keeps the protocol already set. An answer is stored in env_, so
        // Write uses it too.
        if (const auto asked = env_.askProtocol())
            env_.protocol = *asked;
    }
    ctx.link.SetCurrentProtocol(env_.protocol);
    ParamBlock block{};
    const ParamBlockReadResult read = ReadParamBlock(ctx, block);
    if (read.ok()) {
        Fill(block);
        setEnabled_ = true;
        return {true, AfterRead::Edit};
    }
    // A nonzero code is included in the message; otherwise the key alone selects the text.
    if (read.code != 0)
        ShowErrorText(ErrorTextWithCode(ctx.texts, read.key, read.code));
    else
        ShowError(read.key);
    // The window's definition decides between staying open with Set disabled and closing.
    if (def_.failedReadDisablesSet) {
        setEnabled_ = false;
        return {false, AfterRead::DisableSet};
    }
    return {false, AfterRead::Close};
}

// Returns the key of the message that blocks a write, or nothing when the write may go ahead. The
// check applies only if the window names a password control that exists, is enabled and is shown.
std::optional<std::string> BlockParamWindow::SetRefusal() const {
    if (def_.requiredPassword.empty())
        return std::nullopt;
    const Setting* password = model_.Find(def_.requiredPassword);
    if (password == nullptr || !password->enabled || !model_.Shown(*password))
        return std::nullopt;
    std::string_view text = password->value;
    // Spaces at either end do not count towards the length: " 123 " counts as three characters and
    // is refused, while the inner space in "12 4" counts, making four.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.size() != 4)
        return std::string("_Err_BTPWD_Len");
    return std::nullopt;
}

// Overlays the changed fields on a copy of the block last read, in table order. Where fields share
// bytes, the later one wins.
ParamBlock BlockParamWindow::BlockToWrite() const {
    ParamBlock block = read_;
    std::set<int> written;
    for (std::size_t i = 0; i < def_.fields.size(); ++i) {
        const BlockField& f = def_.fields[i];
        const Setting& s = model_.settings[i];
        const auto bytes = BlockFieldBytes(f);
        // A field counts as changed if the user picked an item, even the one already shown, or if
        // its text differs from the one read. An untouched length of 807 eighths still shows "100"
        // and keeps its 807.
        const bool dirty = filled_ && (chosen_[i] || s.value != shownAtRead_[i]);
        // A field stored after a changed one that shares bytes with it is stored again, so the later
        // field keeps its value (a Bluetooth name running into the password's bytes).
        const bool overlapped =
            std::any_of(bytes.begin(), bytes.end(), [&](int b) { return written.contains(b); });
        if (!dirty && !overlapped)
            continue;
        // Bytes are marked only after a successful store, so a refused value does not cause later
        // fields to be stored again. Fields stored because of an overlap are marked too, which can
        // carry the effect on to further fields.
        if (EncodeBlockField(f, items_[i], s.value, block, env_))
            written.insert(bytes.begin(), bytes.end());
    }
    // The sum must come last because it has to cover the final bytes.
    StoreParamBlockSum(block);
    return block;
}

WriteResult BlockParamWindow::Write() {
    // The password check runs before the link is touched, so a refused write sends nothing.
    if (const auto refusal = SetRefusal()) {
        ShowError(*refusal);
        return {WriteStatus::Refused, false};
    }
    ProtocolContext& ctx = env_.ctx;
    ctx.link.SetCurrentProtocol(env_.protocol);
    // The block read and the change records are not updated by writing, so a second Write starts
    // from the same bytes and applies the same changes again.
    ParamBlock block = BlockToWrite();
    if (!WriteParamBlock(ctx, block)) {
        ShowError("_Err_ParaSet");
        return {WriteStatus::Failed, true};
    }
    // The reset is sent only once the block has been written, and only for windows whose
    // definition asks for it.
    if (def_.resetAfterWrite)
        SendDoCommand(ctx, KeyText(TextKey::ResetPrinter));
    ShowInformation("_ParaSet_OK");
    return {WriteStatus::Written, true};
}

} // namespace vorn
