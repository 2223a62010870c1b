#pragma once
// The modal "Structure of" window: the lines of a peripheral's structure (or of its modes) with
// the owner's icon before each, hints of the description and the owner, and a Close button.

#include "cpuviews/structure_texts.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

namespace ds {

class IImageList;

class TPrphStructureWin final : public QDialog {
    Q_OBJECT
public:
    // lines stays the window's for its life: a double click on a mode shows that mode's
    // structure in it; choices close the window with OK.
    TPrphStructureWin(QWidget* parent, TPrphStructure& lines, const IImageList* images);
    ~TPrphStructureWin() override;
    [[nodiscard]] QListWidget& List() const { return *m_list; }
    void ListDblClick();

private:
    void Fill();

    TPrphStructure& m_lines;
    const IImageList* m_images;
    QListWidget* m_list = nullptr;
};

// Shows the structure of the peripheral near (left, top); a device without a structure view
// only beeps.
void ShowPeripheralStructure(QWidget* parent, const TCpu& cpu, const std::string& name, int left,
                             int top, const IImageList* images);
// The peripheral's modes, one line each; a double click shows a mode's structure. With one mode
// or none, the peripheral's structure as above.
void ShowPeripheralModes(QWidget* parent, const TCpu& cpu, const std::string& name,
                         const std::vector<std::string>& modes, int left, int top,
                         const IImageList* images);
// One entry of the list chosen under the caption, placed at (left, top) or centred when
// left + top < 0; the index, -1 when none is chosen or nothing can be (no caption).
[[nodiscard]] int ChooseFromList(QWidget* parent, const TCpu& cpu, const std::string& caption,
                                 const std::vector<std::string>& entries, int left, int top);

} // namespace ds
