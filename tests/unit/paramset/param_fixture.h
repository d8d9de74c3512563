#pragma once
// What the parameter-window tests share: a window environment over the fake SDKs with the shipped
// English texts, catalogue lists and permissions the test sets, and blocks built by offset.

#include "paramset/block_windows.h"
#include "platform/ini.h"
#include "unit/protocol/link_fixture.h"

#include <map>
#include <memory>
#include <string>

namespace vorn {

/// The texts of the shipped language file, in one language.
class ShippedTexts : public TextSource {
public:
    explicit ShippedTexts(std::string section = "1033") : section_(std::move(section)) {}
    std::string textOf(std::string_view key) const override {
        return ini::readValue(VORN_SOURCE_DIR "/data/files/UtilityForLabelLanguage.ini", section_,
                              std::string(key));
    }

private:
    std::string section_;
};

class ParamFixture : public LinkFixture {
protected:
    ParamFixture() : pctx{link, prompter, shipped, 1252} {}

    /// The environment of a printer whose models are all `model`.
    ParamWindowEnv Env(const std::string& model = "Test-1") {
        ParamWindowEnv env(pctx);
        env.listedModel = env.currentModel = env.baseModel = model;
        env.lists = [this](std::string_view key) {
            const auto it = lists.find(std::string(key));
            return it == lists.end() ? std::string() : it->second;
        };
        env.permission = [this](std::string_view number) {
            const auto it = permissions.find(std::string(number));
            return it == permissions.end() ? 0 : it->second;
        };
        env.commandSets = commandSets;
        return env;
    }

    std::unique_ptr<BlockParamWindow> Block(std::string_view windowClass,
                                            const std::string& model = "Test-1") {
        const BlockWindowDef* def = FindBlockWindow(windowClass);
        EXPECT_NE(def, nullptr) << windowClass;
        return std::make_unique<BlockParamWindow>(*def, Env(model));
    }

    /// A block as a printer sends it: marker, `bytes` at their offsets, zero elsewhere, sum.
    static ParamBlock MakeBlock(const std::map<int, std::vector<std::uint8_t>>& bytes) {
        ParamBlock b{};
        b[0] = kParamBlockMarker;
        for (const auto& [offset, values] : bytes)
            for (std::size_t i = 0; i < values.size(); ++i)
                b[static_cast<std::size_t>(offset) + i] = values[i];
        StoreParamBlockSum(b);
        return b;
    }

    static std::string Value(const ParamWindow& w, std::string_view control) {
        const Setting* s = w.Model().Find(control);
        return s ? s->value : "<missing " + std::string(control) + ">";
    }

    ShippedTexts shipped;
    ProtocolContext pctx;
    std::map<std::string, std::string> lists;
    std::map<std::string, int> permissions;
    std::vector<std::pair<std::string, std::string>> commandSets;
};

} // namespace vorn
