#pragma once
// The main window: a bar of fixed height at the top of the screen with the menu, the tool bar
// and the beans palette; every other window is a tool window of its own. Created first by the
// program's entry and owned by it.

#include <QMainWindow>

namespace ds {

class TKS_MainPanel final : public QMainWindow {
    Q_OBJECT

public:
    explicit TKS_MainPanel(QWidget* parent = nullptr);
    ~TKS_MainPanel() override;
    TKS_MainPanel(const TKS_MainPanel&) = delete;
    TKS_MainPanel& operator=(const TKS_MainPanel&) = delete;
};

} // namespace ds
