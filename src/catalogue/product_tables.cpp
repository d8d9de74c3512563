// The product line's built-in data: model groups, built-in extensions of catalogue keys, the two
// built-in SDK-name maps, the fixed USB identity rules, the model feature classes and the editions.
// data/files/README.md says which model shows what; the catalogue tests check that every group and
// row names real catalogue models.

#include "catalogue/builtin_groups.h"
#include "catalogue/editions.h"
#include "catalogue/feature_classes.h"

#include <array>

namespace vorn {
namespace {

// One built-in model group. BuiltinGroup and BuiltinGroupName find a row by its position, while
// FindBuiltinGroup searches by name and returns the stored id. The two ways agree only while each
// row stands at the index of its id; a row in the wrong place still compiles, but makes
// BuiltinGroup hand out the models of another group.
struct GroupRow {
    // Read by FindBuiltinGroup only; lookups by id go by position and do not compare it.
    BuiltinGroupId id;
    // The enumerator's own spelling, produced by VORN_GROUP, so renaming an enumerator also
    // changes the text that FindBuiltinGroup accepts.
    std::string_view name;
    // Needs its outer commas, because InGroup looks for the name with a comma on each side:
    // "Quil-80" is found in ",Quil-80,", but would not be found in a list written without them.
    // Long lists are split over adjacent string literals, which the compiler joins, so the comma
    // at the end of one piece is what separates its last name from the first name of the next.
    std::string_view members;
};

// Uses the id twice, as the enumerator and, through #id, as text, so the two cannot drift apart
// and a misspelt id does not compile. VORN_GROUP(GroupNoConsole, ",Quil-80,") becomes the row with
// BuiltinGroupId::GroupNoConsole, "GroupNoConsole" and ",Quil-80,". The commas inside the quotes
// do not split the macro's arguments. The macro is undefined again right after the table.
#define VORN_GROUP(id, members)                                                                              \
    GroupRow {                                                                                               \
        BuiltinGroupId::id, #id, members                                                                     \
    }

// One row per BuiltinGroupId, in enum order (a test checks the order and the names).
constexpr std::array<GroupRow, static_cast<std::size_t>(BuiltinGroupId::GroupCount)> GroupTable = {
    VORN_GROUP(GroupNoTransform, ",Gant-108,"),
    VORN_GROUP(GroupKeepListedName, ",Cyro-300,"),
    VORN_GROUP(GroupUsbIdentify, ",Pesk-M3,Ulva-460,Gant-108,Gant-108 V1,Gant-108 V2,Fibb-200,Fibb-200 V1,"
                                 "Fibb-200 V2,Vunt-410,Vunt-410 V1,Vunt-410 V2,Vunt-410BT,Zell-220,"
                                 "Zell-220 Kova,Yarl-300BT,Zell-220BT,Yarl-300,Wido-500,Wixo-600,"
                                 "Wixo-600 V1,Wixo-600 V2,"),
    VORN_GROUP(GroupNoConsole, ",Quil-80,"),
    VORN_GROUP(GroupConsoleExtra, ",Dree-350,"),
    VORN_GROUP(GroupPrintTextHidden, ",Sorn-100,"),
    VORN_GROUP(GroupNoSystemOptions, ",Rono-240,"),
    VORN_GROUP(GroupRawSelfTest, ",Hamp-220,"),
    VORN_GROUP(GroupFrontLearnConfirm, ",Ulva-460,"),
    VORN_GROUP(GroupFrontAdOnly, ",Holt-520,"),
    VORN_GROUP(GroupFrontRaw, ",Kemp-310,"),
    VORN_GROUP(GroupFrontUsbChoice, ",Pesk-M3,Pesk-M3N,"),
    VORN_GROUP(GroupPrintTextForm1Excluded, ",Tulkar-T2,"),
    // The four SDK groups hold SDK model names (tested on the mapped name).
    VORN_GROUP(GroupSdkLirnet, ",Lirn412,"),
    VORN_GROUP(GroupSdkLirnox, ",Lirn612,"),
    VORN_GROUP(GroupSdkPesk, ",PeskM3,"),
    VORN_GROUP(GroupSdkOsselo, ",Ossa80,"),
    VORN_GROUP(GroupNoProduceDate, ",Sorn-100,"),
    VORN_GROUP(GroupNoFirmwareRow, ",Rono-240,"),
    VORN_GROUP(GroupMileageThousandths, ",Pesk-M4BT,"),
    VORN_GROUP(GroupVersionByPrinterVersion, ",Holt-520,"),
    VORN_GROUP(GroupProduceTimeRaw, ",Dulo-330,"),
    VORN_GROUP(GroupPrintTextType1Excluded, ",Tulkar-T2,"),
    VORN_GROUP(GroupPrintHeightChoice, ",TiboS-M2,Wido-500,"),
    VORN_GROUP(GroupPrintMultiLine, ",TiboS-M3,"),
    VORN_GROUP(GroupPrintRowHeight, ",Wixo-600,"),
    VORN_GROUP(GroupCpclModeQuery, ",Wido-500,Wixo-600,"),
    VORN_GROUP(GroupCpclQueryA, ",Wido-500,"),
    VORN_GROUP(GroupCpclQueryB, ",Wido-500,Esko-M3,"),
    VORN_GROUP(GroupCpclReplyOne, ",Wido-500,"),
    VORN_GROUP(GroupCpclReplyZero, ",Wixo-600,"),
    VORN_GROUP(GroupExtraFeeds, ",Wixo-600,"),
    VORN_GROUP(GroupPrintTextSdkAlias, ",Lirn412,"),
    VORN_GROUP(GroupConsoleDpl, ",Lirn-412,Lirn-412 Pro,"),
    VORN_GROUP(GroupRfidVersion, ",Lirn-612,"),
    VORN_GROUP(GroupRfidNoPrelude, ",Lirn-412 Pro,"),
    VORN_GROUP(GroupRfidPrintPrelude, ",Lirn-412,"),
    VORN_GROUP(GroupRfidCpclLabel, ",Wixo-600,"),
    VORN_GROUP(GroupRfidPrintAfter, ",Wixo-600,"),
    VORN_GROUP(GroupRfidSplitWriteRead, ",Lirn-612,"),
    VORN_GROUP(GroupBtFunctionButton, ",Kemp-310BT,"),
    VORN_GROUP(GroupFactoryParaButton, ",Pavoline-420,Pavoline-420L,"),
    VORN_GROUP(GroupFactoryParaExcluded, ",Pavoline-420L,"),
    VORN_GROUP(GroupEthernetWindow, ",Pavoline-420,Ulva-460,"),
    VORN_GROUP(GroupParaSetDuloExtra, ",Dulo-330X,"),
    VORN_GROUP(GroupParaSetTulkar, ",Tulkar-T1,Tulkar-T2,"),
    VORN_GROUP(GroupSpeedMax4, ",Ossan-210,"),
    VORN_GROUP(GroupCodePagePC, ",Quil-58BT,"),
    VORN_GROUP(GroupCodePageCP, ",Hamp-220,"),
    VORN_GROUP(GroupCodePageProtocol, ",Dulo-330,"),
    VORN_GROUP(GroupCodePageWide, ",Quil-80,"),
    VORN_GROUP(GroupAntiAdhesive255, ",Lirn-612,"),
    VORN_GROUP(GroupLirnAntiAdhesive, ",Lirn-412,"),
    VORN_GROUP(GroupLirnDots, ",Lirn-412,Lirn-412 Pro,"),
    VORN_GROUP(GroupLirnDpl, ",Lirn-412,"),
    VORN_GROUP(GroupLirnEpl, ",Lirn-612,"),
    VORN_GROUP(GroupLirnNoEthCom, ",Lirn-612,"),
    VORN_GROUP(GroupLirnTscName, ",Lirn-412 Pro,"),
    VORN_GROUP(GroupPeskBT, ",Pesk-M4BT,"),
    VORN_GROUP(GroupPeskEthernet, ",Pesk-M3,"),
    VORN_GROUP(GroupPeskFineTune, ",Pesk-M3,Pesk-M3N,"),
    VORN_GROUP(GroupPeskSpeedMax5, ",Pesk-M4BT,"),
    VORN_GROUP(GroupPeskSpeedMax6, ",Pesk-M3N,"),
    VORN_GROUP(GroupPeskSpeedMin2, ",Pesk-M4BT,"),
    VORN_GROUP(GroupPeskSpeedMin3, ",Pesk-M3,"),
    VORN_GROUP(GroupKempNoBTPassword, ",Kemp-310,"),
    VORN_GROUP(GroupKempRibbon, ",Kemp-310BT,"),
    VORN_GROUP(GroupKempEsc, ",Kemp-310,"),
    VORN_GROUP(GroupTulkarExtras, ",Tulkar-T2,"),
    VORN_GROUP(GroupTulkarSigned, ",Tulkar-T1,"),
    VORN_GROUP(GroupLidAction, ",Dulo-330,"),
    VORN_GROUP(GroupHampNoLanguage, ",Hamp-220,"),
    VORN_GROUP(GroupQuilBT, ",Quil-58BT,"),
    VORN_GROUP(GroupQuilReduced, ",Quil-80,"),
    VORN_GROUP(GroupQuilNoReprint, ",Quil-80,"),
    VORN_GROUP(GroupCommandSetFixed, ",Sabe-610,"),
    VORN_GROUP(GroupFileLangAll, ",Lirn-412,Lirn-412 Pro,Lirn-612,"),
    VORN_GROUP(GroupFileLangTsplDpl, ",Lirn-412,Lirn-412 Pro,"),
    VORN_GROUP(GroupTemplates, ",Lirn-412,"),
    VORN_GROUP(GroupStorageLirn, ",Lirn-612,"),
    // Nine entries; the last is the service edition's identity (a model name and its key).
    VORN_GROUP(GroupFirmwareUsbCheck, ",Tulkar-T1,Tulkar-T2,Pesk-M3,Pesk-M3N,Pesk-M4BT,Gant-108,"
                                      "Gant-108 V1,Gant-108 V2,"
                                      "Tulkar-T1(5B0E7C41A9D24F86B3E190C27D6A8F15),"),
    VORN_GROUP(GroupOffersVariants, ",Gant-108,Fibb-200,Cyro-300,Vunt-410,Vunt-410BT,Zell-220,"
                                    "Zell-220 Kova,Yarl-300BT,Zell-220BT,Yarl-300,Wido-500,Wixo-600,"),
    VORN_GROUP(GroupOffersVariant2, ",Gant-108,Fibb-200,Vunt-410,Zell-220,Yarl-300,Wixo-600,"),
    VORN_GROUP(GroupOffersVariant99, ",Gant-108,"),
    VORN_GROUP(GroupVariantV1_04, ",Gant-108,Zell-220,"),
    VORN_GROUP(GroupVariantV2, ",Gant-108,Fibb-200,"),
    VORN_GROUP(GroupVariantV4, ",Zell-220,Yarl-300,"),
    VORN_GROUP(GroupPreselectFirst, ",Vunt-410,"),
    VORN_GROUP(GroupReadPrtBasicInfo, ",Pesk-M3,Vunt-410,"),
    VORN_GROUP(GroupWifiSet, ",Pavoline-420,"),
    VORN_GROUP(GroupWifiSetExtra, ",Ulva-460,"),
    VORN_GROUP(GroupBtSet, ",Kemp-310BT,"),
    VORN_GROUP(GroupBtSetExtra, ",Pesk-M4BT,"),
    VORN_GROUP(GroupAdvancedSet, ",Pavoline-420,"),
    VORN_GROUP(GroupAdvancedSetExtra, ",Pavoline-420L,"),
    VORN_GROUP(GroupProtocolQuery, ",Wixo-600,"),
    VORN_GROUP(GroupProtocolQueryExtra, ",Lirn-412,"),
    VORN_GROUP(GroupPrintTextButton, ",Ossa-58,"),
    VORN_GROUP(GroupPrintTextMobileEdition, ",Esko-M3,"),
    VORN_GROUP(GroupPermFrontLearnConfirm, ",Kemp-310BT,"),
    VORN_GROUP(GroupPermBtSettings, ",Quil-58BT,"),
    VORN_GROUP(GroupPermDfuPackage, ",Tulkar-T1,"),
    VORN_GROUP(GroupPermDfuVerify, ",Tulkar-T2,"),
};

#undef VORN_GROUP

// The file name is part of each extension row because the same key can belong to both catalogues.
// "Tulkar_DFU" is a key of the label and of the mobile file, yet its row below names the mobile
// file only, so TiboS-M2 is an addition for that file and not for the label one.
constexpr std::string_view Label = "PrinterTypeList_Label.ini";
// The keys in the rows for this file are the first six of MobileKeyTable in feature_switches.cpp.
// The remaining five, which TFTNVar copies, have no built-in addition here.
constexpr std::string_view Mobile = "PrinterTypeList_Mobile.ini";

// Models the program lists under these keys even when a dealer's catalogue file lacks them.
constexpr std::array<BuiltinExtensionRow, 50> ExtensionTable = {{
    {Label, "QuilWithBT", ",Quil-58BT,"},
    {Label, "Quil_ParameterSetting", ",Quil-58BT,"},
    {Label, "GetProduceDateByGDS", ",Pesk-M3,"},
    {Label, "Lirn_ParameterSetting", ",Lirn-412,"},
    {Label, "IPS5", ",Kemp-310,"},
    {Label, "PaperWidth108", ",Lirn-412,"},
    {Label, "GDS", ",Pesk-M3,"},
    {Label, "HaveTwoProtocol", ",Wixo-600,"},
    {Label, "IsGeneralDL", ",Lirn-412,"},
    {Label, "x1", ",Kemp-310,"},
    {Label, "UseVectorFont", ",Lirn-412,"},
    {Label, "IsbtnDLF", ",Lirn-412,"},
    {Label, "IsbtnDLFile", ",Lirn-412,"},
    {Label, "IsbtnGDL", ",Pesk-M3,"},
    {Label, "IsbtnLabelSensorPrintImage", ",Lirn-412,"},
    {Label, "IsbtnPrinterStatus", ",Pesk-M3,"},
    {Label, "LirnKemp_PrinterStatus", ",Kemp-310,"},
    {Label, "PackageSize4096", ",Pesk-M4BT,"},
    {Label, "HaveEPL", ",Lirn-612,"},
    {Label, "FTN_PaperWidth_1", ",Pesk-M3,"},
    {Label, "IsbtnCommandTest", ",Pesk-M3,"},
    {Label, "IsbtnFrontLearn", ",Pesk-M3,"},
    {Label, "Pesk_ParameterSetting", ",Pesk-M3N,"},
    {Label, "Pesk_Mileage", ",Pesk-M4BT,"},
    {Label, "Pesk_AutoLearn", ",Pesk-M3,"},
    {Label, "Pesk_DfuMode", ",Pesk-M3,"},
    {Label, "Pesk_PrintSelf", ",Pesk-M3,"},
    {Label, "Pesk_FactorySetting", ",Pesk-M3,"},
    {Label, "Pesk_PrintTextLanguageDisable", ",Pesk-M4BT,"},
    {Label, "FTN_PrintTextLanguage_NotVisible", ",Pesk-M4BT,"},
    {Label, "FTN_Dfu_Head_BinType1", ",Pesk-M3N,"},
    {Label, "FTN_Dfu_UpdateMethod1", ",Pesk-M3N,"},
    {Label, "Pesk_WithBT", ",Pesk-M4BT,"},
    {Label, "btnPrintText_DoType1", ",Pesk-M3,"},
    {Label, "FTN_PrintText_Type1", ",Pesk-M3,"},
    {Label, "FTN_GetProduceDate_Type1", ",Pesk-M3,"},
    {Label, "FTN_GetFirmwareVer_Type1", ",Pesk-M3,"},
    {Label, "FTN_btnPrintText_Form1", ",Pesk-M3,"},
    {Label, "FTN_PrintText_GetPaperMode", ",Pesk-M3,"},
    {Label, "Lirnox_PrintText", ",Lirn-612,"},
    {Label, "Hamp_ParameterSetting", ",Yarl-300,"},
    {Label, "NotHaveBT", ",Kemp-310,"},
    {Label, "IPS6", ",Lirn-412 Pro,"},
    {Label, "IPS4", ",Ossan-210,"},
    {Mobile, "Tulkar_DFU", ",TiboS-M2,"},
    {Mobile, "TiboS_ParameterSetting", ",TiboS-M2,"},
    {Mobile, "NIsbtnSetCodepage", ",Emsk-M1,"},
    {Mobile, "DownloadFont_TiboS", ",TiboS-M3,"},
    {Mobile, "FontPacket1024B", ",TiboS-M2,"},
    {Mobile, "IsbtnHeadFeed", ",TiboS-M3,"},
}};

// Model name on the left, SDK name on the right. Two models may share an SDK name, as these do, so
// the map cannot be turned round to get from the SDK name back to one model.
constexpr std::array<MapEntry, 2> SdkMapTable = {{
    {"Tulk-200", "Tulk"},
    {"Ulva-460", "Tulk"},
}};

// Same layout as above. The mapped name is what the four SDK groups are tested with: Pesk-M3N
// itself is in none of them, but its mapped name PeskM3 is in GroupSdkPesk. The two V2 names must
// be spelled as the variant2Name values in FeatureClassTable. The plain names Gant-108 and
// Zell-220 have no entry, so only the second variant is renamed.
constexpr std::array<MapEntry, 3> RegistryMapTable = {{
    {"Gant-108 V2", "Gant2"},
    {"Zell-220 V2", "Zell2"},
    {"Pesk-M3N", "PeskM3"},
}};

// Each listed model has two rows that differ in the product id. A printer listed as Pesk-M3 stays
// Pesk-M3 with PID_3001 and becomes Pesk-M3N with PID_9301; Ulva-460 works the same way with
// PID_4601 and PID_9461. The first column is a comma-framed list even when it holds a single name.
// In each row the second and fourth columns carry the same id, so a changed id has to be changed
// in both places.
constexpr std::array<FixedUsbRule, 4> UsbRuleTable = {{
    {",Pesk-M3,", "VID_2F1A&PID_3001", "Pesk-M3", "VID_2F1A&PID_3001"},
    {",Pesk-M3,", "VID_2F1A&PID_9301", "Pesk-M3N", "VID_2F1A&PID_9301"},
    {",Ulva-460,", "VID_2F1A&PID_4601", "Ulva-460", "VID_2F1A&PID_4601"},
    {",Ulva-460,", "VID_2F1A&PID_9461", "Ulva-460N", "VID_2F1A&PID_9461"},
}};

// The family table. Rules A and B mostly recognise the two USB generations of a model (the older
// product id, and the 0x9xxx ids of the generation that also reports UpdateUsbPrefix): rule A checks
// a printer listed as the model or its first variant, rule B one listed as the second variant, and the
// exact rule lets a printer listed by its plain name that no device confirmed work as the first one.
const std::array<FeatureClassRow, 12> FeatureClassTable = {{
    {.className = "TFtnA_Gant",
     .model = "Gant-108",
     .variant1Name = "Gant-108 V1",
     .variant2Name = "Gant-108 V2",
     .usbText1 = "VID_2F1A&PID_1081",
     .usbText2 = "VID_2F1A&PID_9082",
     .ruleA = FeatureUsbRule{",Gant-108,Gant-108 V1,", false, "VID_2F1A&PID_1081", "Gant-108 V1",
                             "VID_2F1A&PID_1081"},
     .ruleB = FeatureUsbRule{",Gant-108 V2,", false, "VID_2F1A&PID_9082", "Gant-108 V2", "VID_2F1A&PID_9082"},
     .exactName = "Gant-108",
     .exactResult = "Gant-108 V1"},
    {.className = "TFtnA_TheFibb",
     .model = "Fibb-200",
     .variant1Name = "Fibb-200 V1",
     .variant2Name = "Fibb-200 V2",
     .usbText1 = "VID_2F1A&PID_2001",
     .usbText2 = "VID_2F1A&PID_9202",
     .usbText3 = "VID_2F1A&PID_2000",
     .ruleA = FeatureUsbRule{",Fibb-200,Fibb-200 V1,", false, "VID_2F1A&PID_2001", "Fibb-200 V1",
                             "VID_2F1A&PID_2001"},
     .ruleB = FeatureUsbRule{",Fibb-200 V2,", false, "VID_2F1A&PID_9202", "Fibb-200 V2", "VID_2F1A&PID_9202"},
     .ruleCVidPid = "VID_2F1A&PID_2000",
     .name3 = "Fibb-200 V1",
     .exactName = "Fibb-200",
     .exactResult = "Fibb-200 V1"},
    {.className = "TFtnA_TheCyro",
     .model = "Cyro-300",
     .variant1Name = "Cyro-300 V1",
     .variant2Name = "Cyro-300 V2"},
    {.className = "TFtnA_TheVunt",
     .model = "Vunt-410",
     .variant1Name = "Vunt-410 V1",
     .variant2Name = "Vunt-410 V2",
     .usbText1 = "VID_2F1A&PID_4101",
     .usbText2 = "VID_2F1A&PID_9412",
     .usbText3 = "VID_2F1A&PID_4100",
     .ruleA = FeatureUsbRule{",Vunt-410,Vunt-410 V1,", false, "VID_2F1A&PID_4101", "Vunt-410 V1",
                             "VID_2F1A&PID_4101"},
     .ruleB = FeatureUsbRule{",Vunt-410 V2,", false, "VID_2F1A&PID_9412", "Vunt-410 V2", "VID_2F1A&PID_9412"},
     .ruleCVidPid = "VID_2F1A&PID_4100",
     .name3 = "Vunt-410 V1",
     .exactName = "Vunt-410",
     .exactResult = "Vunt-410 V1"},
    {.className = "TFtnA_TheVuntBT",
     .model = "Vunt-410BT",
     .variant1Name = "Vunt-410BT V1",
     .variant2Name = "Vunt-410BT V2",
     .usbText1 = "VID_2F1A&PID_4111",
     .usbText2 = "VID_2F1A&PID_9413",
     .ruleA =
         FeatureUsbRule{",Vunt-410BT,", false, "VID_2F1A&PID_4111", "Vunt-410BT V1", "VID_2F1A&PID_4111"},
     .ruleB =
         FeatureUsbRule{",Vunt-410BT,", false, "VID_2F1A&PID_9413", "Vunt-410BT V2", "VID_2F1A&PID_9413"}},
    {.className = "TFtnA_TheZell",
     .model = "Zell-220",
     .variant1Name = "Zell-220 V1",
     .variant2Name = "Zell-220 V2",
     .exactName = "Zell-220",
     .exactResult = "Zell-220 V1",
     .overridesModelSet = true},
    {.className = "TFtnA_TheZell_Kova",
     .model = "Zell-220 Kova",
     .variant1Name = "Zell-220 Kova V1",
     .variant2Name = "Zell-220 Kova V2",
     .usbText1 = "VID_2F1A&PID_2211",
     .ruleA = FeatureUsbRule{",Zell-220 Kova,", false, "VID_2F1A&PID_2211", "Zell-220 Kova V1",
                             "VID_2F1A&PID_2211"}},
    {.className = "TFtnA_TheYarlBT",
     .model = "Yarl-300BT",
     .variant1Name = "Yarl-300BT V1",
     .variant2Name = "Yarl-300BT V2",
     .usbText1 = "VID_2F1A&PID_9312",
     // Every model answering with this product id is the second generation of the BT series.
     .ruleA = FeatureUsbRule{"", true, "VID_2F1A&PID_9312", "Yarl-300BT V2", "VID_2F1A&PID_9312"}},
    {.className = "TFtnA_TheZellBT",
     .model = "Zell-220BT",
     .variant1Name = "Zell-220BT V1",
     .variant2Name = "Zell-220BT V2",
     .usbText2 = "VID_2F1A&PID_9222",
     .ruleB =
         FeatureUsbRule{",Zell-220BT,", false, "VID_2F1A&PID_9222", "Zell-220BT V2", "VID_2F1A&PID_9222"}},
    {.className = "TFtnA_TheYarl",
     .model = "Yarl-300",
     .variant1Name = "Yarl-300 V1",
     .variant2Name = "Yarl-300 V2",
     .usbText1 = "VID_2F1A&PID_3101",
     .usbText2 = "VID_2F1A&PID_9311",
     .ruleA = FeatureUsbRule{",Yarl-300,", false, "VID_2F1A&PID_3101", "Yarl-300 V1", "VID_2F1A&PID_3101"},
     .ruleB = FeatureUsbRule{",Yarl-300,", false, "VID_2F1A&PID_9311", "Yarl-300 V2", "VID_2F1A&PID_9311"}},
    {.className = "TFtnA_TheWido",
     .model = "Wido-500",
     .variant1Name = "Wido-500 V1",
     .variant2Name = "Wido-500 V2",
     .usbText1 = "VID_2F1A&PID_5001",
     .ruleA = FeatureUsbRule{",Wido-500,", false, "VID_2F1A&PID_5001", "Wido-500 V1", "VID_2F1A&PID_5001"}},
    {.className = "TFtnA_TheWixo",
     .model = "Wixo-600",
     .variant1Name = "Wixo-600 V1",
     .variant2Name = "Wixo-600 V2",
     .usbText1 = "VID_2F1A&PID_6001",
     .usbText2 = "VID_2F1A&PID_9602",
     .usbText3 = "VID_2F1A&PID_6000",
     .ruleA = FeatureUsbRule{",Wixo-600,Wixo-600 V1,", false, "VID_2F1A&PID_6001", "Wixo-600 V1",
                             "VID_2F1A&PID_6001"},
     .ruleB = FeatureUsbRule{",Wixo-600 V2,", false, "VID_2F1A&PID_9602", "Wixo-600 V2", "VID_2F1A&PID_9602"},
     .ruleCVidPid = "VID_2F1A&PID_6000",
     .name3 = "Wixo-600 V1",
     .exactName = "Wixo-600",
     .exactResult = "Wixo-600 V1"},
}};

// The field edition for TiboS printers checks that the dealer's catalogue still lists exactly the
// models its firmware supports for these features.
constexpr std::array<ConsistencyRule, 4> TibosFieldRules = {{
    {"IsbtnSetArabic", ",TiboS-M2,Emsk-M1,", "配置信息不一致:设置阿拉伯字符变形(ERRNO:20191101_102601)"},
    {"IsbtnDownloadImages", ",TiboS-M2,TiboS-M3,Esko-M3,", "配置信息不一致:图片下载(ERRNO:20191101_102602)"},
    {"Emsk_ParameterSetting", ",Emsk-M1,", "配置信息不一致:参数设置(ERRNO:20191101_103801)"},
    {"Esko_ParameterSetting", ",Esko-M3,", "配置信息不一致:参数设置(ERRNO:20191101_104401)"},
}};

// Each row names only the fields in which it departs from the defaults of EditionRow; the neutral
// mobile edition sets just its three identifying texts. Designated initialisers must follow the
// order in which the fields are declared. Model lists spell out every variant, since an exact
// match on Wido-500 does not cover Wido-500 V1. Where a list is split over two literals, a space
// at the break belongs to the name: "Wixo-600 " and "V1," join to "Wixo-600 V1,". The mapList
// texts hold one name=name pair per line.
const std::array<EditionRow, 6> EditionTable = {{
    {.className = "TOemLabel_Neutral_OfAllA",
     .toolType = "Label",
     .oemCo = "Label_Neutral_OfAllA",
     .toolLanguageRow = 1,
     .offersLanguages = {1, 1, 0, 0, 0, 0}},
    {.className = "TOemLabel_Vorn_Dealer",
     .toolType = "Label",
     .oemCo = "Label_Vorn_Dealer",
     .tspl = {3, ",Dealer-100,Dealer-100 Proto,Dealer-200 Proto,"},
     .cpcl = {2, ",TiboS-M2,TiboS-M3,Emsk-M1,Esko-M3,Wido-500,Wido-500 V1,Wido-500 V2,Wixo-600,Wixo-600 "
                 "V1,Wixo-600 V2,"},
     .versionMode = 1,
     .versionText = "V3.2.0",
     .captionMode = 1,
     .brandText = "VORN",
     .brandUsesFormCaption = true,
     .captionSuffixTextKey = "Lang_All_00210172_11",
     .modelListMode = 2,
     .modelList = ",Dealer-100,",
     .programmerModels = ",Dealer-100 Proto,Dealer-200 Proto,",
     .mapMode = 2,
     .mapList = "Dealer-100=Ossan\nDealer-100 Proto=Ossan",
     .identity = "9F3C2A7E-41B8-4D6A-8E20-5C17B3F9D0A4",
     .productCode = "VornDlr01",
     .toolLanguageRow = 1,
     .offersLanguages = {1, 1, 1, 0, 0, 0}},
    {.className = "TOemLabel_Northwind_Retail",
     .toolType = "Label",
     .oemCo = "Label_Northwind_Retail",
     .esc = {2, ",Ossa-58,Northwind-L1,"},
     .captionMode = 1,
     .brandText = "Northwind",
     .modelListMode = 1,
     .modelList = ",Ossa-58,Kemp-310,Northwind-L1,",
     .mapMode = 1,
     .mapList = "Northwind-L1=Ossa\nKemp-310=Kemp",
     .toolLanguageRow = 1,
     .offersLanguages = {1, 1, 1, 1, 1, 1},
     .languageIdRow = 0,
     .dialogMode = 2,
     .prefixedLanguageKeys = true},
    {.className = "TOemLabel_Vorn_Service",
     .toolType = "Label",
     .oemCo = "Label_Vorn_Service",
     .zpl = {3, ",Tulkar-T1,"},
     .captionMode = 2,
     .identity = "5B0E7C41A9D24F86B3E190C27D6A8F15",
     .productCode = "VornSvc02",
     .toolLanguageRow = 1,
     .offersLanguages = {0, 0, 1, 1, 1, 1}},
    {.className = "TOemMobile_Neutral_OfAllA", .toolType = "Mobile", .oemCo = "Mobile_Neutral_OfAllA"},
    {.className = "TOemMobile_TiboS_Field",
     .toolType = "Mobile",
     .oemCo = "Mobile_TiboS_Field",
     .modelListMode = 1,
     .modelList = ",TiboS-M2,TiboS-M3,Emsk-M1,Esko-M3,",
     .printTextSwitchBuiltin = true,
     .consistencyRules = TibosFieldRules},
}};

} // namespace

// Meant as a prefix and not as a complete id: it ends after the first digit of the product id.
// "VID_2F1A&PID_9082" begins with it, "VID_2F1A&PID_1081" does not. In the rule tables above, each
// id with this beginning leads to a second variant or to an N model such as Pesk-M3N, so a new id
// in the 9xxx range should keep to that pattern.
const std::string_view UpdateUsbPrefix = "VID_2F1A&PID_9";
// Must stay spelled like variant1Name and exactResult in the Zell-220 row of FeatureClassTable.
// That row is the one with overridesModelSet, and it has no USB rule, so no product id in it can
// tell the two variants apart.
const std::string_view VariantKind1Model = "Zell-220 V1";
// Matches variant2Name of the same row and is also a key of RegistryMapTable, where it leads to
// "Zell2". A change of spelling has to be made in all three places.
const std::string_view VariantKind2Model = "Zell-220 V2";

// Looks the group up by position. The returned reference stays valid until the program ends, so
// callers can keep it without a copy. GroupCount, which feature_switches.cpp uses as its None,
// gives the empty string, and InGroup finds no model in that.
const std::string& BuiltinGroup(BuiltinGroupId id) {
    // Built once, before any window exists, and never changed.
    static const std::array<std::string, GroupTable.size()> lists = [] {
        // The table holds string views, but the function returns a reference to std::string, so
        // each list is copied into an owned string once. The copy keeps the table's indexes, which
        // is what makes the lookup by id below work. As the initialiser of a local static it runs
        // on the first call, and the language guarantees that it runs once even if several threads
        // call at the same time.
        std::array<std::string, GroupTable.size()> out;
        for (std::size_t i = 0; i < GroupTable.size(); ++i) {
            out[i] = std::string(GroupTable[i].members);
        }
        return out;
    }();
    // Static for the same reason as the lists: a reference to a local string would dangle after
    // the return.
    static const std::string empty;
    // The cast to an unsigned type lets a single comparison cover both ends, since a negative
    // value would turn into a very large index and fail the test as well.
    const auto index = static_cast<std::size_t>(id);
    return index < lists.size() ? lists[index] : empty;
}

// The reverse of FindBuiltinGroup: GroupNoConsole gives "GroupNoConsole", and looking up that text
// gives the id back. GroupCount or any larger value gives an empty view. The view refers to a
// string literal, so it does not expire.
std::string_view BuiltinGroupName(BuiltinGroupId id) {
    const auto index = static_cast<std::size_t>(id);
    return index < GroupTable.size() ? GroupTable[index].name : std::string_view();
}

// Accepts the full enumerator spelling only, with exact case: "GroupNoConsole" is found,
// "NoConsole" is not. An unknown name gives nullopt and not GroupCount, so the caller must check
// the result before using it. The search runs through the whole table, in contrast to the direct
// index used by BuiltinGroup.
std::optional<BuiltinGroupId> FindBuiltinGroup(std::string_view name) {
    for (const GroupRow& row : GroupTable) {
        if (row.name == name) {
            return row.id;
        }
    }
    return std::nullopt;
}

// Rows are not sorted by key, and a reader has to compare the file name as well as the key. Going
// by "Tulkar_DFU" alone would add the mobile model TiboS-M2 to the label catalogue too.
std::span<const BuiltinExtensionRow> BuiltinExtensions() {
    return ExtensionTable;
}

// Shares no model name with RegistrySdkMap, and no result of one map is a key of the other. As the
// tables stand, the order in which the two are consulted therefore cannot change the outcome for a
// name; a model added to both would end that.
std::span<const MapEntry> BuiltinSdkMap() {
    return SdkMapTable;
}

// Holds second-generation names only: two V2 variants and Pesk-M3N. A name without an entry has no
// replacement here, and it is up to the caller what to use instead.
std::span<const MapEntry> RegistrySdkMap() {
    return RegistryMapTable;
}

// The listed model alone does not decide which rule applies, because both rows of a model have the
// same first column. A reader has to compare the USB id as well, or it would stop at the first row
// each time.
std::span<const FixedUsbRule> FixedUsbRuleTable() {
    return UsbRuleTable;
}

// Rows differ in what they fill in. Cyro-300 has no USB id and no rule at all, and Zell-220 has
// only its exact name, so readers must expect each rule to be absent. Where both rules share one
// list, the product id decides: a printer listed as Vunt-410BT becomes V1 with PID_4111 and V2
// with PID_9413. The ids ending in 0 under ruleCVidPid go with name3, which is the V1 name in each
// of the three rows that set it.
std::span<const FeatureClassRow> FeatureClassRows() {
    return FeatureClassTable;
}

// In each row className is "TOem" followed by oemCo, and oemCo begins with toolType, so the three
// texts have to be changed together. Only the TiboS field row sets printTextSwitchBuiltin, the
// flag for which TFTNVar::ModelSwitchOn passes over the copied "NIsbtnPrintText" list, and only
// that row carries consistency rules.
std::span<const EditionRow> EditionRows() {
    return EditionTable;
}

} // namespace vorn
