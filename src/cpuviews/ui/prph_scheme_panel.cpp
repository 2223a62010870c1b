/*
 * Puts the picture label and the register boxes on one canvas widget inside the scroll area, so
 * they scroll together and share the canvas's top left as origin. The canvas takes the picture's
 * size, which sets the scroll range.
 */
#include "cpuviews/ui/prph_scheme_panel.h"

#include "cpuviews/register_box.h"
#include "cpuviews/ui/register_box.h"
#include "shell/ui/fe_jpeg.h"

#include <QScrollBar>

namespace ds {

TPrphSchemePanel::TPrphSchemePanel(QWidget* parent)
    : QScrollArea(parent), m_canvas(new QWidget), m_picture(new TFEJpeg(m_canvas)) {
    setObjectName("PrphSchemePanel");
    m_picture->setObjectName("PrphSchemeJpeg");
    m_picture->move(0, 0);
    m_canvas->resize(0, 0);
    setWidget(m_canvas);
    // The canvas keeps the size ShowPicture gives it; a resizable widget would be stretched to the
    // viewport instead.
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Base);
}

bool TPrphSchemePanel::ShowPicture(const std::string& path) {
    if (path == m_path) {
        return true;
    }
    m_path = path;
    bool loaded = true;
    if (path.empty()) {
        m_picture->clear();
    } else {
        loaded = m_picture->LoadPicture(path);
    }
    m_picture->adjustSize();
    // Without a pixmap the canvas shrinks to 0 x 0, so nothing is left to scroll.
    m_canvas->resize(m_picture->pixmap().isNull() ? QSize(0, 0) : m_picture->size());
    // A new picture shows from its top left.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    return loaded;
}

QSize TPrphSchemePanel::PictureSize() const {
    return m_picture->pixmap().isNull() ? QSize(0, 0) : m_picture->size();
}

void TPrphSchemePanel::ClearBoxes() {
    for (TRegisterBox* box : m_boxes) {
        delete box;
    }
    m_boxes.clear();
}

void TPrphSchemePanel::ShowBoxes(std::vector<TRegisterBoxModel>& boxes,
                                 const std::function<void(TRegisterBox&)>& onClick) {
    ClearBoxes();
    for (TRegisterBoxModel& model : boxes) {
        auto* box = new TRegisterBox(model, m_canvas);
        box->onClick = onClick;
        // Qt keeps a child hidden when it is added to a parent that is already visible, so each
        // box is shown explicitly.
        box->show();
        m_boxes.push_back(box);
    }
}

void TPrphSchemePanel::RepaintBoxes() {
    for (TRegisterBox* box : m_boxes) {
        box->update();
    }
}

} // namespace ds
