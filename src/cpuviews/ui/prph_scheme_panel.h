#pragma once
// The Peripheral Inspector's schematic panel: the peripheral's picture at the top left of a
// scroll area with the register boxes laid over it in picture pixels.

#include <QScrollArea>

#include <functional>
#include <string>
#include <vector>

namespace ds {

class TFEJpeg;
class TRegisterBox;
class TRegisterBoxModel;

class TPrphSchemePanel final : public QScrollArea {
    Q_OBJECT

public:
    explicit TPrphSchemePanel(QWidget* parent = nullptr);

    // Shows the picture of the file (nothing when it is the one shown); an empty path clears
    // it. False when the file cannot be read as a picture (the panel is then empty).
    bool ShowPicture(const std::string& path);
    // Boxes over the picture for the models, which stay the caller's until ClearBoxes.
    void ShowBoxes(std::vector<TRegisterBoxModel>& boxes,
                   const std::function<void(TRegisterBox&)>& onClick);
    void ClearBoxes();
    void RepaintBoxes();

    [[nodiscard]] TFEJpeg& Picture() { return *m_picture; }
    [[nodiscard]] QSize PictureSize() const;
    [[nodiscard]] const std::vector<TRegisterBox*>& Boxes() const { return m_boxes; }

private:
    QWidget* m_canvas;
    TFEJpeg* m_picture;
    std::vector<TRegisterBox*> m_boxes;
    std::string m_path;
};

} // namespace ds
