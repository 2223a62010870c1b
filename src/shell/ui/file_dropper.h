#pragma once
// Receives files dropped from the desktop on a drop site and hands them over one by one; a
// dropped folder is walked as TDropOptions say (never through links to folders).

#include "shell/small_controls.h"

#include <QObject>

#include <functional>
#include <string>

class QWidget;

namespace ds {

class TFileDropper final : public QObject {
    Q_OBJECT

public:
    using TOnDrop = std::function<void(const std::string& fileName)>;

    // The drop site accepts drops from now on; the dropper is its child.
    TFileDropper(QWidget& dropSite, TDropOptions options, TOnDrop onDrop);
    ~TFileDropper() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDropOptions m_options;
    TOnDrop m_onDrop;
};

} // namespace ds
