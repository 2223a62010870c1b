/*
 * Keeps a document's path in a form that does not depend on the installation root, and notes
 * whether the file holds bytes outside plain text. SetName converts a path below the root to the
 * prefixed form and calls itself again to store and scan it; GetName puts the root back for
 * readers. The save methods raise m_saving around the base class call, during which GetName
 * answers with the stored form.
 */
#include "project/documentation.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"

#include "platform/file_reader.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <optional>

namespace ds {

namespace {

constexpr std::uint64_t ScanBlock = 16384;

// Accepts tab, line feed, carriage return and 32 to 127. The parameter is unsigned because bytes
// above 127 may be negative as plain char; such bytes, as in UTF-8 letters, make a file binary.
bool IsPlainTextByte(unsigned char c) {
    return c == 9 || c == 10 || c == 13 || (c >= 32 && c <= 127);
}

std::string WithBackslashes(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// Sets the saving flag for a scope.
class TSavingGuard final {
public:
    explicit TSavingGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    // Runs on an exception as well, so the flag cannot stay raised. It sets false instead of the
    // earlier value, so guards on one flag must not be nested.
    ~TSavingGuard() { m_flag = false; }
    TSavingGuard(const TSavingGuard&) = delete;
    TSavingGuard& operator=(const TSavingGuard&) = delete;

private:
    bool& m_flag;
};

} // namespace

TDocumentation::TDocumentation(TKS_Sts* owner) : TPrjNamedNodeWithId(owner) {
    SetNodeKind(TNodeKind::Documentation);
}

std::string TDocumentation::GetName() const {
    const std::string& name = NodeName();
    if (m_saving || name.compare(0, InstallationPrefix.size(), InstallationPrefix) != 0) {
        return name;
    }
    return InstallRoot() + NativeSeparators(name.substr(InstallationPrefix.size()));
}

void TDocumentation::SetName(std::string_view path) {
    const std::string& root = InstallRoot();
    // With the root "/opt/ks/", the path "/opt/ks/Docs/a.pdf" becomes "[KS]\Docs\a.pdf". A path
    // equal to the root is stored as given, since nothing would follow the prefix.
    if (!root.empty() && path.size() > root.size() && SameText(path.substr(0, root.size()), root)) {
        SetName(std::string(InstallationPrefix) + WithBackslashes(path.substr(root.size())));
        return;
    }
    SetNodeName(path);
    // ScanForBinary can set the flag but never clears it, so it is reset first. A missing file
    // therefore counts as not binary.
    m_isBinary = false;
    ScanForBinary();
}

std::string TDocumentation::ResolvedPath() const {
    const std::string name = GetName();
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) {
        return ResolveStoredPath(name);
    }
    std::string base;
    if (const TKS_Sts* const owner = Owner(); owner != nullptr) {
        // A relative name is resolved against the documentation directory, or the project
        // directory when the former is empty. Without either the path is empty and no scan takes
        // place.
        base = owner->DocDirAbs.empty() ? owner->ProjectDir : owner->DocDirAbs;
    }
    if (base.empty()) {
        return {};
    }
    // A name with a drive letter names no file here.
    return StoredFolderPath(base, name).value_or(std::string());
}

void TDocumentation::ScanForBinary() {
    const std::string path = ResolvedPath();
    if (path.empty() || !FileExists(path)) {
        return;
    }
    try {
        const TFileReader reader(path);
        const std::uint64_t size = reader.Size();
        for (std::uint64_t offset = 0; offset < size; offset += ScanBlock) {
            // The last block is cut to what is left: a file of 20000 bytes is read as 16384 and
            // then 3616 bytes. Getting fewer bytes than asked for counts as binary.
            const std::uint64_t wanted = std::min(ScanBlock, size - offset);
            const std::string block = reader.ReadAt(offset, wanted);
            if (block.size() < wanted) {
                m_isBinary = true;
                return;
            }
            if (!std::all_of(block.begin(), block.end(), [](char c) {
                    return IsPlainTextByte(static_cast<unsigned char>(c));
                })) {
                m_isBinary = true;
                return;
            }
        }
    } catch (const std::exception&) {
        // A file that cannot be read in full is not plain text.
        m_isBinary = true;
    }
}

std::uint8_t TDocumentation::GetDocImageIndex() const {
    const std::string extension = LowerCase(FileExtNoDot(GetName()));
    if (extension == "pdf") {
        return 45;
    }
    if (extension == "xml") {
        return 44;
    }
    if (extension == "htm" || extension == "html") {
        return 46;
    }
    return 43;
}

bool TDocumentation::SaveToText(TLines& lines) const {
    // Must stand before the base class call, or GetName would give that call the expanded path of
    // this installation.
    const TSavingGuard saving(m_saving);
    (void)TPrjNamedNodeWithId::SaveToText(lines);
    // The state is saved as a yes or no: a value other than UserDocument is written as true and
    // comes back as GeneratedDocument.
    WriteBoolField(lines, "DocGenrtd", m_docState != UserDocument);
    return true;
}

bool TDocumentation::SaveToStorage(TAbstractStorage& storage) const {
    const TSavingGuard saving(m_saving);
    (void)TPrjNamedNodeWithId::SaveToStorage(storage);
    storage.WriteBool("DocGenrtd", m_docState != UserDocument);
    return true;
}

bool TDocumentation::LoadFromText(const TLines& lines, int& cursor) {
    (void)TPrjNamedNodeWithId::LoadFromText(lines, cursor);
    m_docState = ReadBoolField(lines, cursor, "DocGenrtd", m_docState != UserDocument)
                     ? GeneratedDocument
                     : UserDocument;
    return true;
}

bool TDocumentation::LoadFromStorage(TAbstractStorage& storage) {
    (void)TPrjNamedNodeWithId::LoadFromStorage(storage);
    // The present state serves as the default, but a default of true also yields
    // GeneratedDocument.
    m_docState = storage.ReadBool("DocGenrtd", m_docState != UserDocument) ? GeneratedDocument
                                                                           : UserDocument;
    return true;
}

} // namespace ds
