#pragma once
// The modal "Structure of" window: the lines of a peripheral's structure (or of its modes) with
// the owner's icon before each, hints of the description and the owner, and a Close button.

#include "cpuviews/structure_texts.h"

#include <QDialog>

class QListWidget;

namespace ds {

class IImageList;

class TPrphStructureWin final : public QDialog {
    Q_OBJECT
public:
    TPrphStructureWin(QWidget* parent, const TPrphStructure& lines, const IImageList* images);
    ~TPrphStructureWin() override;
    [[nodiscard]] QListWidget& List() const { return *m_list; }

private:
    QListWidget* m_list = nullptr;
};

// Shows the structure of the peripheral near (left, top); a device without a structure view
// only beeps.
void ShowPeripheralStructure(QWidget* parent, const TCpu& cpu, const std::string& name, int left,
                             int top, const IImageList* images);

} // namespace ds
