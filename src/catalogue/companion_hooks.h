#pragma once
// What the catalogue asks of the optional commands library ("PrtDll/libPrtCommandsDll.so"). The
// application implements this over the loaded plugin; the default below is the program without the
// library: no name is replaced and every permission is 0.

#include <optional>
#include <string>

namespace vorn {

class CompanionHooks {
public:
    virtual ~CompanionHooks() = default;

    /// "Cmds_TransformPrtMapModel": the replacement SDK model name when the library reports one
    /// (non-zero result), nullopt when it reports none or the library or entry is missing.
    virtual std::optional<std::string> TransformPrtMapModel(const std::string& /*name*/) const {
        return std::nullopt;
    }

    /// "Cmds_TransformPrtName": the replacement listed model name, as above.
    virtual std::optional<std::string> TransformPrtName(const std::string& /*name*/) const {
        return std::nullopt;
    }

    /// "Cmds_GetPermissionByNo" with the ten-digit permission number; 0 when the library or the
    /// entry is missing.
    virtual int GetPermissionByNo(const std::string& /*number*/) const { return 0; }
};

} // namespace vorn
