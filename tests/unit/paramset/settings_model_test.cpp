// The rules every parameter window shares: key filters, the correction when a field is left, what
// vornctl refuses, and our JSON settings file.

#include "param_fixture.h"
#include "paramset/settings_file.h"
#include "paramset/settings_model.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Builds the numeric field that the tests vary. The key filter follows from the range: only a
// negative minimum lets the minus sign through. The length limit of 4 just holds "-120", the
// longest value the signed tests need.
Setting NumberSetting(long min, long max) {
    Setting s;
    s.control = "txtTest";
    s.name = "test";
    s.kind = SettingKind::Number;
    s.min = min;
    s.max = max;
    s.maxLength = 4;
    s.filter = min < 0 ? InputFilter::DigitsMinus : InputFilter::Digits;
    return s;
}

TEST(KeyFilters, EachFilterLetsThroughItsKeys) {
    struct Case {
        InputFilter filter;
        unsigned key;
        bool accepted;
    };
    // The control keys 8 and 13 must pass a digit filter, or the field could not be edited or left
    // by keyboard. The pairs '!' and ' ', 127 and 128 pin both ends of the BtName range, and
    // 0x4E2D shows that None also accepts keys beyond one byte.
    const Case cases[] = {
        {InputFilter::Digits, '7', true},      {InputFilter::Digits, 8, true},
        {InputFilter::Digits, 13, true},       {InputFilter::Digits, 127, true},
        {InputFilter::Digits, '-', false},     {InputFilter::Digits, 'a', false},
        {InputFilter::DigitsMinus, '-', true}, {InputFilter::DigitsMinus, '+', false},
        {InputFilter::BtName, ' ', false},     {InputFilter::BtName, '!', true},
        {InputFilter::BtName, 127, true},      {InputFilter::BtName, 128, false},
        {InputFilter::BtPassword, 'a', false}, {InputFilter::BtPassword, '0', true},
        {InputFilter::BtPassword, 127, true},  {InputFilter::Decimal, '.', true},
        {InputFilter::None, 0x4E2D, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilterAccepts(c.filter, c.key), c.accepted) << static_cast<int>(c.filter) << " " << c.key;
}

// Correction never rejects here: it returns text that fits the field, so a blank counts as zero,
// 256 is cut to 255 and leading zeros go.
TEST(CheckValue, EmptyBecomesZeroAndValuesAreForcedIntoTheRange) {
    const Setting s = NumberSetting(0, 255);
    EXPECT_EQ(CorrectedValue(s, ""), "0");
    EXPECT_EQ(CorrectedValue(s, "  "), "0");
    EXPECT_EQ(CorrectedValue(s, "256"), "255");
    EXPECT_EQ(CorrectedValue(s, "007"), "7");
    const Setting signedField = NumberSetting(-120, 120);
    EXPECT_EQ(CorrectedValue(signedField, "-130"), "-120");
    EXPECT_EQ(CorrectedValue(signedField, "-5"), "-5");
    Setting volts;
    volts.kind = SettingKind::Decimal;
    // The maximum of a decimal field counts tenths: 33 means 3.3, so "3.4" is cut back to "3.3".
    volts.max = 33;
    EXPECT_EQ(CorrectedValue(volts, "3.4"), "3.3");
    EXPECT_EQ(CorrectedValue(volts, ""), "0");
    // Rounding to one decimal carries into the whole part, giving "1.0", while a value below one
    // is written without its leading zero, as in ".5".
    EXPECT_EQ(OneDecimalText(0.99983), "1.0");
    EXPECT_EQ(OneDecimalText(0.5), ".5");
}

// Unlike the correction above, a refusal changes nothing: 90 against a maximum of 89 is turned
// down instead of becoming 89. The result tests false when the value is accepted and otherwise
// holds the message.
TEST(Refusals, WhatVornctlWillNotSet) {
    const Setting n = NumberSetting(0, 89);
    EXPECT_FALSE(SettingRefusal(n, "89"));
    EXPECT_TRUE(SettingRefusal(n, "90"));
    EXPECT_TRUE(SettingRefusal(n, ""));
    EXPECT_TRUE(SettingRefusal(n, "1a"));
    // The number itself is 1 and in range; its five characters exceed the length limit of 4.
    EXPECT_TRUE(SettingRefusal(n, "00001"));
    Setting list;
    list.name = "speed";
    list.kind = SettingKind::List;
    list.choices = {"2", "3"};
    EXPECT_FALSE(SettingRefusal(list, "3"));
    EXPECT_TRUE(SettingRefusal(list, "4"));
    Setting address;
    address.name = "ip";
    address.kind = SettingKind::Address;
    EXPECT_FALSE(SettingRefusal(address, "192.168.1.20"));
    EXPECT_FALSE(SettingRefusal(address, "192..1.20")) << "a part may stay empty";
    // Three parts are refused although an empty part is accepted, so it is the dots that must be
    // complete.
    EXPECT_TRUE(SettingRefusal(address, "192.168.1"));
    EXPECT_TRUE(SettingRefusal(address, "192.168.1.256"));
    Setting password;
    password.name = "bt_password";
    password.kind = SettingKind::Password;
    password.filter = InputFilter::BtPassword;
    password.maxLength = 4;
    // All digits, so the filter passes it and the length alone causes the refusal; "12a4" below
    // has the right length and fails on the letter.
    EXPECT_TRUE(SettingRefusal(password, "12345"));
    EXPECT_TRUE(SettingRefusal(password, "12a4"));
    password.secret = true;
    EXPECT_EQ(SettingRefusal(password, "12a4")->find("12a4"), std::string::npos)
        << "a password is not repeated";
    EXPECT_FALSE(SettingRefusal(password, "0000"));
    // Missing parts are filled up with empty strings, so a caller gets four parts even from "1.2".
    EXPECT_EQ(AddressParts("1.2"), (std::vector<std::string>{"1", "2", "", ""}));
}

TEST(JsonSettingsFile, HoldsTheShownValuesAndRefusesAnotherWindow) {
    SettingsModel model;
    model.window = "T_frmParaSet_Rono";
    Setting density = NumberSetting(0, 15);
    density.control = "cmbDensity";
    density.value = "8";
    // Both copies are taken after density has its value, so each differs from it just in the
    // fields set below.
    Setting hidden = density;
    hidden.control = "txtHidden";
    hidden.visible = false;
    Setting secret = density;
    secret.control = "txtBTPWD";
    secret.secret = true;
    secret.value = "1234";
    model.settings = {density, hidden, secret};

    const std::string text = SaveJsonSettings(model, false);
    EXPECT_EQ(text.find("1234"), std::string::npos) << "no secret without asking";
    EXPECT_EQ(text.find("txtHidden"), std::string::npos);
    SettingsFileContents read = ParseJsonSettings("T_frmParaSet_Rono", text);
    ASSERT_TRUE(read.ok()) << SettingsFileProblemText(ShippedTexts(), *read.problem);
    EXPECT_EQ(read.values, (std::vector<std::pair<std::string, std::string>>{{"cmbDensity", "8"}}));
    // Asking for secrets adds the password to the density value, which makes two; the hidden
    // setting stays out either way.
    read = ParseJsonSettings("T_frmParaSet_Rono", SaveJsonSettings(model, true));
    EXPECT_EQ(read.values.size(), 2u);

    // The same text that was read without a problem above is now refused, because its window name
    // is compared with the one asked for.
    read = ParseJsonSettings("T_frmParaSet_Holt", text);
    EXPECT_FALSE(read.ok());
    ASSERT_TRUE(read.problem.has_value());
    EXPECT_EQ(read.problem->kind, SettingsFileProblemKind::OtherWindow);
    EXPECT_EQ(SettingsFileProblemText(ShippedTexts(), *read.problem),
              "made for T_frmParaSet_Rono, not for T_frmParaSet_Holt");
    EXPECT_TRUE(read.values.empty());
    EXPECT_FALSE(ParseJsonSettings("T_frmParaSet_Rono", "[params]\ncmbDensity=1\n").ok());
    // The format and window are right here; the value is the JSON number 8 where a string is
    // required, and that alone makes the file unreadable.
    EXPECT_FALSE(
        ParseJsonSettings("T_frmParaSet_Rono",
                          R"({"format":"vorn-utility parameter settings","window":"T_frmParaSet_Rono",)"
                          R"("values":[{"control":"cmbDensity","value":8}]})")
            .ok());
}

} // namespace
} // namespace vorn
