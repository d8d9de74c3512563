#pragma once
// The numbered-key windows (T_frmParaSet_Pesk, T_frmParaSet_Tulkar, T_frmParaSet_Jask): one "getkey"
// per parameter when shown, one "setkey" per parameter on Set. The parameters are table rows (key
// number, value form, access, control); the class runs each window's order of questions and writes.

#include "paramset/block_windows.h"
#include "paramset/key_windows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// How a numbered key's value becomes the shown value and back.
enum class NumberedForm {
    Index,    ///< one byte: the item's position
    ItemText, ///< one byte: the item whose text is the number (none keeps the choice); the item as a number
    Offset,   ///< one byte: the item's position + `offset` (a speed list starting at `offset`)
    Mapped,   ///< one byte: `stored[position]` is the value of each item
    Pairs,    ///< one byte: the value of a value=text pair (a 16-bit value for the code page)
    CheckInverted, ///< one byte: 0 when the box is checked, 1 when not
    StopMm,        ///< 16 bits, signed: printer dots of the millimetres shown (x 8)
    StopSigned,    ///< 16 bits: the value itself (signed for GroupTulkarSigned; see the Tulkar rule)
    Text,          ///< a text of `readLength` bytes read, `writeLength` bytes written
    Address,       ///< four bytes, one per dotted part
};

/// Which access byte a key uses.
enum class KeyAccess { Normal, Factory };

/// One parameter of a numbered-key window.
struct NumberedParam {
    std::uint16_t key = 0;
    std::string_view control;
    std::string_view name;
    std::string_view labelKey;
    std::string_view page;
    std::string_view group;
    SettingKind kind = SettingKind::List;
    NumberedForm form = NumberedForm::Index;
    int readLength = 1;
    int writeLength = 1;
    std::vector<std::string_view> items;
    bool itemsAreKeys = false;
    std::vector<int> stored; ///< Mapped: the value of each item
    int offset = 0;
    long min = 0;
    long max = 0;
    int maxLength = 0;
    InputFilter filter = InputFilter::None;
    KeyAccess readAccess = KeyAccess::Normal;
    KeyAccess writeAccess = KeyAccess::Normal;
};

enum class NumberedWindowKind { Pesk, Tulkar, Jask };

/// The rows of a window, in the order its controls are laid out.
const std::vector<NumberedParam>& NumberedParams(NumberedWindowKind kind);

class NumberedKeyWindow final : public ParamWindow {
public:
    NumberedKeyWindow(NumberedWindowKind kind, ParamWindowEnv env);

    ReadResult Read(const ProgressSink& progress = {}) override;
    std::optional<std::string> SetRefusal() const override;
    WriteResult Write() override;

protected:
    void Changed(const Setting& setting) override;

private:
    void BuildModel();
    void ApplyRules();
    Setting& S(std::string_view control);
    const NumberedParam& Row(std::string_view control) const;
    bool InBuiltin(std::string_view group, RuleModel model = RuleModel::Current) const;
    bool Permission(std::string_view number) const;
    std::uint8_t Access(KeyAccess access) const;

    bool bluetoothShown() const;
    bool ethernetShown() const;
    bool fineTuneShown() const;
    bool codePageShown() const;
    bool reprintEnabled() const;
    bool paperEnabled() const;
    bool cutterEnabled() const;
    std::vector<ValuePair> PairsOf(std::string_view control) const;

    /// Reads one key into its control; false when the key failed.
    bool ReadKey(std::string_view control);
    /// Writes one key from its control; true when the write failed.
    bool WriteKey(std::string_view control, std::optional<KeyAccess> access = std::nullopt);
    void ReadPeskSpeeds();
    ReadResult ReadPesk();
    ReadResult ReadTulkar();
    ReadResult ReadJask();
    WriteResult WritePesk();
    WriteResult WriteTulkar();
    WriteResult WriteJask();

    NumberedWindowKind kind_;
    const std::vector<NumberedParam>& rows_;
    std::vector<ValuePair> antiPairs_;
    std::vector<ValuePair> codePages_;
    bool antiSupported_ = false;
};

} // namespace vorn
