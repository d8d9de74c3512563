#pragma once
// The named-key windows (T_frmParaSet_Lirn, T_frmParaSet_Kemp): one "getval" per parameter when
// shown, one "setval" per parameter on Set. The parameters are table rows; the class runs the
// questions and the writes in each window's order.

#include "paramset/block_windows.h"
#include "paramset/key_windows.h"
#include "paramset/settings_file_problem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// How a named key's reply becomes the shown value, and the shown value the text sent.
enum class NamedForm {
    Mapped,   ///< a radio group: replies map to items (`replies`, else `otherwise`); `sent[item]` is sent
    Words,    ///< the item at the reply's position in word list `wordList`; the word at the item's position
    Dhcp,     ///< "ON"/"OFF" by word list 0; the item text sent lower-cased
    ItemText, ///< the item with the reply's text (any case; none keeps the choice); the item text sent
    Text,     ///< the text as replied and as typed
    Address,  ///< four dotted parts (a reply of 6 characters or fewer leaves the fields as they were)
    CodePage, ///< the item whose text in parentheses, lower-cased, is the reply; that text sent
    Protocol, ///< the command set ("ppl")
    Dots,     ///< millimetres shown, printer dots on the wire
    AntiAdhesive, ///< the anti-adhesive list's pair value
    TearOff,      ///< the tear-off position (a raw command for DPL printers of the dots group)
    Note,         ///< a hint, not sent
};

/// One parameter of a named-key window.
struct NamedParam {
    std::string_view control;
    std::string_view name;
    std::string_view labelKey;
    std::string_view key; ///< the named key without quotes; "" for the lid key, chosen by the version
    std::string_view page;
    std::string_view group;
    SettingKind kind = SettingKind::List;
    NamedForm form = NamedForm::ItemText;
    int wordList = -1;
    std::vector<std::string_view> items; ///< list items: language keys when `itemsAreKeys`
    bool itemsAreKeys = false;
    std::vector<std::pair<std::string_view, int>> replies;
    int otherwise = 0;
    std::vector<std::string_view> sent;
    long min = 0;
    long max = 0;
    int maxLength = 0;
    InputFilter filter = InputFilter::None;
};

enum class NamedWindowKind { Lirn, Kemp };

/// The rows of a window, in the order its controls are laid out.
const std::vector<NamedParam>& NamedParams(NamedWindowKind kind);

class NamedKeyWindow final : public ParamWindow {
public:
    NamedKeyWindow(NamedWindowKind kind, ParamWindowEnv env);

    ReadResult Read(const ProgressSink& progress = {}) override;
    std::optional<std::string> SetRefusal() const override;
    WriteResult Write() override;

    NamedWindowKind Kind() const { return kind_; }
    /// True when the window has Load and Save (the full window, for models of the dots group).
    bool HasSettingsFiles() const override;
    /// The status text after a read ("" for none); shown for 5 seconds.
    const std::string& FinalStatus() const { return finalStatus_; }
    /// The settings file of the window's controls (INI, section "params", 37 keys in their order;
    /// lines end with CR LF). The password is stored as typed when `withPassword`, else left empty.
    std::string SaveSettings(bool withPassword) const;
    /// Loads a settings file into the controls, nothing to the printer. The indexes are items of the
    /// lists the window shows now (the command set's change does not run). A line that is not
    /// "key=value" or a section, an unknown key, or a value its control cannot hold gives the problem
    /// (with its line number) and changes nothing. An empty password leaves the password as it is.
    std::optional<SettingsFileProblem> LoadSettings(std::string_view text);

protected:
    void Changed(const Setting& setting) override;

private:
    void BuildModel();
    void ApplyRules();
    std::vector<std::string> ProtocolItems() const;
    Setting& S(std::string_view control);
    const NamedParam* Row(std::string_view control) const;
    bool Holds(const ModelTest& test) const;
    bool InBuiltin(std::string_view group, RuleModel model = RuleModel::Current) const;
    bool InListTrailing(std::string_view key) const;
    bool dplTearOff() const;
    bool noEthCom() const;
    bool noBluetooth() const;
    bool kempNoPassword() const;
    std::string tearRangeNote() const;
    std::string LabelOf(std::string_view control) const;

    void ProtocolChanged();
    void SelectCodePageList(NamedCodePageList list, std::string_view keptReply, bool keep);
    void SetDensityList(int top, std::string_view selected);

    std::string Ask(std::string_view key, const ProgressSink& progress, std::string_view label);
    void Show(const NamedParam& row, const std::string& reply);
    void ShowProtocol(const std::string& reply);
    std::string KeptProtocol(std::string reply) const;
    void ReadBluetooth(const ProgressSink& progress);
    void ReadAntiAdhesive(const ProgressSink& progress);
    void ReadLirn(const ProgressSink& progress);
    void ReadKemp(const ProgressSink& progress);

    std::string Sent(const NamedParam& row) const;
    std::string ProtocolSent() const;
    void Send(std::string_view key, std::string_view value, bool lowerCase);
    void SendRow(std::string_view control);
    void SendAddresses();
    void SendAntiAdhesive();
    void SendTearOff();
    void WriteLirn(std::optional<PortGuard>& port);
    void WriteKemp();

    NamedWindowKind kind_;
    const std::vector<NamedParam>& rows_;
    std::vector<ValuePair> antiPairs_;
    bool antiSupported_ = false;
    /// A write of the running Set failed (the printer went away): Set then reports a failure.
    bool writeFailed_ = false;
    int tearRange_ = 120;
    std::string dpi_;
    std::string firstProtocol_; ///< the first "ppl" reply
    std::string keptProtocol_;  ///< the "ppl" reply as kept for the protocol list ("tsc" as "tspl")
    std::string controlCodes_;
    std::string codePageReply_;
    NamedCodePageList codePageList_ = NamedCodePageList::Tsc;
    std::string lidKey_ = "platenin_enter_pause";
    std::string finalStatus_;
};

} // namespace vorn
