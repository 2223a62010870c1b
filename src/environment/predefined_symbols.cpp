/*
 * Builds the program's version texts and fills a record's macro processor with the global symbols
 * that templates read. The version texts come from two sources, the constants below and the
 * strings held by Environment(). DefinePredefinedSymbols combines them with the names, folders and
 * compiler of the TKS_Sts record, so these must be set before it is called. The operating system
 * identifier comes in from the caller, who can obtain it from the beans with
 * FindOperatingSystemId.
 */
#include "environment/predefined_symbols.h"

#include "environment/env_config.h"
#include "foundation/ascii.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "project/comp.h"
#include "template/compiler_desc.h"
#include "template/list_info.h"
#include "template/macro_processor.h"

#include <memory>

namespace ds {

// The configuration and file format version 0x357 as its two bytes.
static constexpr std::uint8_t VersionMajor = 0x03;
static constexpr std::uint8_t VersionMinor = 0x57;
// The same version as one decimal number: 0x357 is 3 * 256 + 87 = 855. The three constants have to
// change together.
static constexpr std::string_view VersionDecimal = "855";

static std::string TwoHexDigits(std::uint8_t value) {
    static constexpr std::string_view Hex = "0123456789ABCDEF";
    return {Hex[value >> 4], Hex[value & 0xF]};
}

std::string GetInternalVersion() {
    return TwoHexDigits(VersionMajor) + "." + TwoHexDigits(VersionMinor);
}

std::string GetInternalVersionText() {
    std::string version = GetInternalVersion();
    // Drops one leading zero, so "03.57" becomes "3.57"; a major version of 0x10 or above keeps
    // both digits.
    if (!version.empty() && version.front() == '0') {
        version.erase(0, 1);
    }
    return "version " + version + Environment().VersionInfo;
}

std::string GetProductVersion() {
    return Environment().ProductVersion;
}

std::string GetVersionText() {
    return "version " + Environment().ProductVersion + Environment().ProductInfo;
}

std::string GetReleaseKind() {
    // Upper case makes the word search below independent of how the product version is written.
    // The words may stand anywhere in it, and the first test that matches wins.
    const std::string version = UpperCase(Environment().ProductVersion);
    const auto has = [&](std::string_view word) { return version.find(word) != std::string::npos; };
    if (has("ALPHA") || has("ALFA")) {
        return "ALPHA";
    }
    if (has("BETA")) {
        return "BETA";
    }
    // The stem without its last letter also accepts "Prototyp"; the result is the full word either
    // way.
    if (has("PROTOTYP")) {
        return "PROTOTYPE";
    }
    return {};
}

std::string FindOperatingSystemId(const std::vector<const TComp*>& beans) {
    for (const TComp* bean : beans) {
        // Null entries and disabled beans are passed over, so an identifier on a disabled bean has
        // no effect.
        if (bean != nullptr && bean->GetEnabled() && !bean->m_operatingSystemId.empty()) {
            return bean->m_operatingSystemId;
        }
    }
    return {};
}

void DefinePredefinedSymbols(TKS_Sts& sts, std::string_view operatingSystemId) {
    TMacroProcessor& mp = *sts.MacroProcessor;
    const auto define = [&](std::string_view name, std::string_view value) {
        mp.DefineGlobal(name, value);
    };
    define("CPU_Dadarev", GetInternalVersion());
    define("KSversion", GetInternalVersion());
    define("KSversionDecimal", VersionDecimal);
    define("KS_ProductVersion", GetProductVersion());
    define("ProjectName", sts.ProjectName);
    define("ProjectModule", sts.ProjectName);
    if (const std::string kind = GetReleaseKind(); !kind.empty()) {
        define("KS_ProductVersionLimited", kind);
    }
    define("Compiler", sts.Compiler != nullptr ? sts.Compiler->Name : std::string("unknown"));
    if (sts.Compiler != nullptr && !sts.Compiler->CommentLine.empty()) {
        define("CommentLine", sts.Compiler->CommentLine);
    }
    define("Dir_Project", sts.ProjectDir);
    define("Dir_Drivers", sts.DriversDirAbs);
    define("Dir_Events", sts.EventsDirAbs);
    define("Dir_Binary", sts.BinaryDirAbs);
    define("Dir_KS", InstallRoot());
    define("Dir_KSworking", UserDataRoot());
    define("DirRel_Events", sts.CodeDir);
    define("DirRel_EventToDrivers", sts.DriversDir);
    // The parts are joined without adding a separator, so CodeDir must end in one: "Events\" and
    // "Drivers\" give "Events\Drivers\".
    define("DirRel_Drivers", sts.CodeDir + sts.DriversDir);
    define("DirRel_EventToBinary", sts.BinaryDir);
    define("DirRel_Binary", sts.CodeDir + sts.BinaryDir);
    define("DirRel_Docs", sts.DocDir);
    // Without a drivers subdirectory the drivers lie in the events folder itself, so the way back
    // is empty rather than one level up.
    define("DirRel_DriverToEvents", sts.DriversDir.empty() ? "" : "..\\");
    define("DirRel_BinaryToEvents", sts.BinaryDir.empty() ? "" : "..\\");
    define("COMSPEC", Environment().ComSpecPath);
    if (!operatingSystemId.empty()) {
        define("OperatingSystemId", operatingSystemId);
    }
    // An existing list is kept, so a repeated call defines the symbols above again but leaves this
    // list alone.
    if (mp.FindList("SpeedModeNames") == nullptr) {
        mp.DefineGlobalList("SpeedModeNames", std::make_unique<TListInfo>(
                                                  std::vector<std::string>{"High", "Low", "Slow"}));
    }
}

} // namespace ds
