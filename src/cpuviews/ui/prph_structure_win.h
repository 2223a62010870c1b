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
    // Placed at (left, top), and moved up when its bottom would lie below the screen.
    void PlaceAt(int left, int top);
    // The hint of the line at a point of the list's viewport: over the icon column (x up to 19)
    // the owner's ("Bean name; type description"), elsewhere the line's description; empty
    // below the last line.
    [[nodiscard]] QString HintAt(const QPoint& at) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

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
// The lines show their usage icons from images (nullptr: none).
[[nodiscard]] int ChooseFromList(QWidget* parent, const TCpu& cpu, const std::string& caption,
                                 const std::vector<std::string>& entries, int left, int top,
                                 const IImageList* images = nullptr);

} // namespace ds
