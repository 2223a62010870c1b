#pragma once
// Items whose values are edited outside the inspector's value line: TXtrnEditItem (the base,
// edited through its first value button), TStrgListItem (a multi-line text for the string list
// editor or the source editor), TDirectoryItem (a folder), TFileItem (a file whose name parts
// and content become symbols), TBtmpFileItem (a bitmap whose pixels become bytes) and
// TRunXtrnDllItem (a button without an editing effect). Paths are relative to the project
// folder unless absolute.

#include "items/strg_items.h"

#include "foundation/bitmap_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TXtrnEditItem : public TStrgPrev {
public:
    explicit TXtrnEditItem(TInspList* owner);

    void init() override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    // Edits the value outside the inspector; true when it changed.
    virtual bool editExternal() = 0;
};

class TStrgListItem : public TXtrnEditItem {
public:
    explicit TStrgListItem(TInspList* owner);
    ~TStrgListItem() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void makeDefines() override;
    void detachFromBox() override;
    bool editExternal() override;

    // A change to true is taken only while the source editor has its list hooks installed.
    void setExternEditorEnabled(bool on);
    [[nodiscard]] bool externEditorEnabled() const { return m_externEditorEnabled; }
    [[nodiscard]] std::vector<std::string>& stringList() { return m_stringList; }
    [[nodiscard]] bool openInEditor() const { return m_openInEditor; }
    void setDefineList(bool on) { m_defineList = on; }
    void setAcceptNonPrintChars(bool on) { m_acceptNonPrintChars = on; }

private:
    void closeEditorDocument();

    std::vector<std::string> m_stringList;
    bool m_openInEditor = false;
    bool m_externEditorEnabled = false;
    bool m_defineList = false;
    bool m_acceptNonPrintChars = false;
};

class TDirectoryItem : public TXtrnEditItem {
public:
    explicit TDirectoryItem(TInspList* owner) : TXtrnEditItem(owner) {}

    [[nodiscard]] std::string_view className() const override;
    void setText(std::string_view text) override;
    void check() override;
    void makeDefines() override;
    bool editExternal() override;
};

enum class TFileDefine : std::uint8_t { fdNONE = 0, fdBINARY = 1, fdTEXT = 2 };

class TFileItem : public TXtrnEditItem {
public:
    explicit TFileItem(TInspList* owner) : TXtrnEditItem(owner) {}

    [[nodiscard]] std::string_view className() const override;
    void setText(std::string_view text) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void check() override;
    void makeDefines() override;
    bool editExternal() override;

    // Reads the whole file the value names into the content, unless the content is current.
    // Only a plain file of at most 16 MiB is read: a larger file, a device, a pipe or any other
    // path sets "No access to selected file" and leaves the content empty.
    virtual void loadContent();
    virtual void releaseContent();
    // The content's bytes (loaded first); empty when there is none.
    [[nodiscard]] virtual std::vector<std::uint8_t> getContentCopy();

    // The native path of the value resolved against the project folder.
    [[nodiscard]] std::string fullPath() const;
    [[nodiscard]] TFileDefine fileDefine() const { return m_fileDefine; }
    void setFileDefine(TFileDefine define) { m_fileDefine = define; }
    void setFileMustExist(bool on) { m_fileMustExist = on; }
    void setFilter(std::string_view filter) { m_filter = filter; }
    [[nodiscard]] const std::string& filter() const { return m_filter; }
    [[nodiscard]] std::uint32_t size() const { return m_size; }
    [[nodiscard]] const std::optional<std::vector<std::uint8_t>>& content() const {
        return m_content;
    }

protected:
    [[nodiscard]] std::int32_t contentAge() const { return m_contentAge; }
    void setContentAge(std::int32_t age) { m_contentAge = age; }
    // The symbol prefix of the file symbols: empty for an empty symbol or one starting "_".
    [[nodiscard]] std::string symbolPrefix() const;

private:
    TFileDefine m_fileDefine = TFileDefine::fdNONE;
    bool m_fileMustExist = false;
    std::string m_filter;
    std::uint32_t m_size = 0;
    std::optional<std::vector<std::uint8_t>> m_content;
    std::int32_t m_contentAge = 0;
};

enum class TBtmpFormat : std::uint8_t { Any = 0, BW = 1, Color = 2, Col16 = 3, Col256 = 4 };

class TBtmpFileItem : public TFileItem {
public:
    explicit TBtmpFileItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void check() override;
    void makeDefines() override;
    bool editExternal() override;
    void loadContent() override;
    void releaseContent() override;
    // The pixels: one bit each for BW (black is 1), else one byte each (blue 2, green 3 and
    // red 3 high bits).
    [[nodiscard]] std::vector<std::uint8_t> getContentCopy() override;

    [[nodiscard]] const std::optional<TBitmap>& picture() const { return m_picture; }
    void setBitmapFormat(TBtmpFormat format) { m_format = format; }

private:
    void applyBitmapFormat();

    TBtmpFormat m_format = TBtmpFormat::Any;
    std::optional<TBitmap> m_picture;
};

class TRunXtrnDllItem : public TXtrnEditItem {
public:
    explicit TRunXtrnDllItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    bool editExternal() override { return true; }
};

// The encoding of lines as a list of character lists: byte 1 opens a list, 2 closes it, 3
// separates elements; a character below code 4 ends a line's characters.
[[nodiscard]] std::string EncodeCharacterLists(const std::vector<std::string>& lines);
// The lines of a text file's content for "ValueList": a line ends at a character 0 to 3, CR or
// LF (one LF after it is skipped); a character 0 ends the text.
[[nodiscard]] std::vector<std::string> SplitContentLines(const std::vector<std::uint8_t>& content);

void RegisterExternalEditItemClasses();

} // namespace ds
