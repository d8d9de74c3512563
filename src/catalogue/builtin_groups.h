#pragma once
// Model groups compiled into the program (`BuiltinGroup`), the built-in extensions that ReadIni
// appends to catalogue keys, the two built-in SDK-name maps and the fixed USB identity rules. The
// members are product data and live in one table (product_tables.cpp); callers test them with
// InGroup, e.g. InGroup(listedModel, BuiltinGroup(BuiltinGroupId::GroupNoConsole)).

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorn {

// Every group the program carries. The names are those the windows' rules use; keep GroupCount last.
enum class BuiltinGroupId {
    // Main window, name resolution and tool pre-check.
    GroupNoTransform,
    GroupKeepListedName,
    GroupUsbIdentify,
    GroupNoConsole,
    GroupConsoleExtra,
    GroupPrintTextHidden,
    GroupNoSystemOptions,
    GroupRawSelfTest,
    GroupFrontLearnConfirm,
    GroupFrontAdOnly,
    GroupFrontRaw,
    GroupFrontUsbChoice,
    GroupPrintTextForm1Excluded,
    GroupSdkLirnet,
    GroupSdkLirnox,
    GroupSdkPesk,
    GroupSdkOsselo,
    // Printer information.
    GroupNoProduceDate,
    GroupNoFirmwareRow,
    GroupMileageThousandths,
    GroupVersionByPrinterVersion,
    GroupProduceTimeRaw,
    // Test printing.
    GroupPrintTextType1Excluded,
    GroupPrintHeightChoice,
    GroupPrintMultiLine,
    GroupPrintRowHeight,
    GroupCpclModeQuery,
    GroupCpclQueryA,
    GroupCpclQueryB,
    GroupCpclReplyOne,
    GroupCpclReplyZero,
    GroupExtraFeeds,
    GroupPrintTextSdkAlias,
    // Command console.
    GroupConsoleDpl,
    // RFID.
    GroupRfidVersion,
    GroupRfidNoPrelude,
    GroupRfidPrintPrelude,
    GroupRfidCpclLabel,
    GroupRfidPrintAfter,
    GroupRfidSplitWriteRead,
    // Network and advanced settings.
    GroupBtFunctionButton,
    GroupFactoryParaButton,
    GroupFactoryParaExcluded, // one member: never gets the production-line switch
    GroupEthernetWindow,
    // Parameter windows.
    GroupParaSetDuloExtra,
    GroupParaSetTulkar,
    GroupSpeedMax4,
    GroupCodePagePC,
    GroupCodePageCP,
    GroupCodePageProtocol,
    GroupCodePageWide,
    GroupAntiAdhesive255,
    GroupLirnAntiAdhesive,
    GroupLirnDots,
    GroupLirnDpl,
    GroupLirnEpl,
    GroupLirnNoEthCom,
    GroupLirnTscName,
    GroupPeskBT,
    GroupPeskEthernet,
    GroupPeskFineTune,
    GroupPeskSpeedMax5,
    GroupPeskSpeedMax6,
    GroupPeskSpeedMin2,
    GroupPeskSpeedMin3,
    GroupKempNoBTPassword,
    GroupKempRibbon,
    GroupKempEsc,
    GroupTulkarExtras,
    GroupTulkarSigned,
    GroupLidAction,
    GroupHampNoLanguage,
    GroupQuilBT,
    GroupQuilReduced,
    GroupQuilNoReprint,
    GroupCommandSetFixed, // the settings window whose command-set list is fixed
    // Storage, fonts, firmware.
    GroupFileLangAll,
    GroupFileLangTsplDpl,
    GroupTemplates,
    GroupStorageLirn,
    GroupFirmwareUsbCheck,
    // Feature registry flags of the model feature classes.
    GroupOffersVariants,
    GroupOffersVariant2,
    GroupOffersVariant99,
    GroupVariantV1_04,
    GroupVariantV2,
    GroupVariantV4,
    GroupPreselectFirst,
    // Model switches (ModelSwitchOn).
    GroupReadPrtBasicInfo,
    GroupWifiSet,
    GroupWifiSetExtra,
    GroupBtSet,
    GroupBtSetExtra,
    GroupAdvancedSet,
    GroupAdvancedSetExtra,
    GroupProtocolQuery,
    GroupProtocolQueryExtra,
    GroupPrintTextButton,
    GroupPrintTextMobileEdition, // replaces "NIsbtnPrintText" for the mobile edition that asks so
    // Permission numbers answered without the commands library.
    GroupPermFrontLearnConfirm,
    GroupPermBtSettings,
    GroupPermDfuPackage,
    GroupPermDfuVerify,
    GroupCount
};

/// The list text of a group (",A,B,"); "" for GroupCount.
const std::string& BuiltinGroup(BuiltinGroupId id);

/// The program name of a group ("GroupNoConsole").
std::string_view BuiltinGroupName(BuiltinGroupId id);

/// The group of that program name; nullopt for an unknown name.
std::optional<BuiltinGroupId> FindBuiltinGroup(std::string_view name);

/// Shorthand for InGroup(name, BuiltinGroup(id)).
bool InBuiltinGroup(std::string_view name, BuiltinGroupId id);

/// One built-in extension: the group ReadIni appends to a "ParameterSet" key of a catalogue file.
struct BuiltinExtensionRow {
    std::string_view fileName; // "PrinterTypeList_Label.ini" or "PrinterTypeList_Mobile.ini"
    std::string_view key;
    std::string_view group; // list text, leading and trailing comma
};

/// Every built-in extension of both catalogue files.
std::span<const BuiltinExtensionRow> BuiltinExtensions();

/// The group appended to `key` of section "ParameterSet" of `fileName`; "" when the key has none.
/// File and key are compared exactly (the catalogue's own names, never typed by a user).
std::string_view BuiltinExtension(std::string_view fileName, std::string_view key);

/// One name=value entry of a built-in SDK-name map.
struct MapEntry {
    std::string_view model;
    std::string_view sdkModel;
};

/// The built-in map: models whose SDK model name is "Tulk".
std::span<const MapEntry> BuiltinSdkMap();

/// The feature registry's map (second built-in map, asked after BuiltinSdkMap).
std::span<const MapEntry> RegistrySdkMap();

/// Looks `model` up in `map` (exact, case-sensitive); nullopt without a hit.
std::optional<std::string> LookupMap(std::span<const MapEntry> map, std::string_view model);

/// One fixed USB identity rule, tried in table order: the first rule whose group holds the model and
/// whose VID/PID text occurs in a device's identifier text yields `yieldName` and reports `reportText`.
struct FixedUsbRule {
    std::string_view group;      // list text of the models the rule applies to
    std::string_view vidPid;     // "VID_hhhh&PID_hhhh", compared exactly (upper-case hex)
    std::string_view yieldName;  // effective model name
    std::string_view reportText; // VID/PID text written to the check record
};

/// The fixed rules of the USB identity check, in order.
std::span<const FixedUsbRule> FixedUsbRuleTable();

/// The VID/PID prefix ("VID_hhhh&PID_h") that one USB generation of printers reports, and that their
/// firmware update mode reports as well.
extern const std::string_view UpdateUsbPrefix;

} // namespace vorn
