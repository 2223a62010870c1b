#include "codegen/generated_file_ops.h"

#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "template/compiler_desc.h"
#include "template/compiler_notation.h"

#include <optional>
#include <stdexcept>

namespace ds {

namespace {

// The compiler's makefile extension for a compiler that writes no makefile.
constexpr std::string_view NoMakefileExt = "---";

} // namespace

bool StoredFileExists(std::string_view name) {
    return !name.empty() && FileExists(ResolveStoredPath(name));
}

bool IsCopyOf(std::string_view copy, std::string_view file) {
    try {
        const std::string from = ResolveStoredPath(file);
        const std::string to = ResolveStoredPath(copy);
        const std::optional<TFileIdentity> a = FileIdentityOf(from);
        const std::optional<TFileIdentity> b = FileIdentityOf(to);
        return a && b && a->size == b->size && a->modTimeNs == b->modTimeNs &&
               ReadFileBytes(from) == ReadFileBytes(to);
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool MoveIntoPlace(TKS_Sts& sts, std::string_view temp, std::string_view destination) {
    if (MoveFileWritable(temp, destination)) {
        return true;
    }
    sts.ErrorReport().AddGroupMessage(GenerationError, "Code Generator",
                                      "Error during writing into file: \"" +
                                          std::string(destination) + "\"");
    return false;
}

bool MoveFileWritable(std::string_view source, std::string_view destination) {
    const bool moved = MoveFileWithRetry(source, destination);
    const std::string target = ResolveStoredPath(destination);
    // The atomic write keeps the permissions of the file it replaces, so a write-protected
    // module would stay protected against the user's own edits.
    if (FileExists(target) && !HasUserWriteBit(target)) {
        SetUserWriteBit(target, true);
    }
    return moved;
}

std::string GetMakefileName(const TKS_Sts& sts) {
    const TGenerationInfo& info = sts.GenerationInfo;
    if (sts.Cpu == nullptr || info.LastGenCompiledDir.empty()) {
        return {};
    }
    const std::string base = info.LastGenCompiledDir + info.LastGenProjectName;
    const std::string ext = GetCompilerFileExt(sts, static_cast<int>(TModuleKind::Maker));
    if (!ext.empty() && StoredFileExists(base + "." + ext)) {
        return base + "." + ext;
    }
    if (ext == NoMakefileExt) {
        return {};
    }
    if (StoredFileExists(base + ".mak")) {
        return base + ".mak";
    }
    const std::string makefile = info.LastGenCompiledDir + "makefile";
    return StoredFileExists(makefile) ? makefile : std::string();
}

} // namespace ds
