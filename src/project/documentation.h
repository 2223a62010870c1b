#pragma once
// TDocumentation: a documentation file attached to the project (text, PDF, XML or HTML, written
// by the user or generated). Its name is the file path; documents inside the installation are
// stored as "[KS]\" followed by their path below it, so a project moves between installations.

#include "project/prj_node.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

constexpr std::string_view InstallationPrefix = "[KS]\\";

class TDocumentation final : public TPrjNamedNodeWithId {
public:
    // DocState values.
    static constexpr std::uint8_t UserDocument = 0;
    static constexpr std::uint8_t GeneratedDocument = 2;

    explicit TDocumentation(TKS_Sts* owner);

    // The stored name, with a leading "[KS]\" replaced by the installation root except while the
    // node writes itself.
    [[nodiscard]] std::string GetName() const override;
    // A path inside the installation root (any letter case) is stored as "[KS]\" + the rest;
    // otherwise the name is stored as given and the file, when it exists, is scanned for bytes
    // outside plain text.
    void SetName(std::string_view path) override;
    [[nodiscard]] std::string GetDisplayName() const override { return GetName(); }
    bool LoadFromText(const TLines& lines, int& cursor) override;
    bool LoadFromStorage(TAbstractStorage& storage) override;
    bool SaveToText(TLines& lines) const override;
    bool SaveToStorage(TAbstractStorage& storage) const override;

    // The tree image for the file type: txt 43, xml 44, pdf 45, htm/html 46, anything else 43.
    [[nodiscard]] std::uint8_t GetDocImageIndex() const;
    [[nodiscard]] std::uint8_t DocState() const { return m_docState; }
    void SetDocState(std::uint8_t state) { m_docState = state; }
    [[nodiscard]] bool IsBinary() const { return m_isBinary; }
    // Meant for an external program: the project panel opens it there by default. Kept in
    // memory only; the project file has no key for it.
    [[nodiscard]] bool External() const { return m_external; }
    void SetExternal(bool external) { m_external = external; }

private:
    // The native path of the document, resolved against the documentation directory.
    [[nodiscard]] std::string ResolvedPath() const;
    void ScanForBinary();

    std::uint8_t m_docState = UserDocument;
    // True only while the node writes itself, so the file keeps the "[KS]\" form.
    mutable bool m_saving = false;
    bool m_isBinary = false;
    bool m_external = false;
};

} // namespace ds
