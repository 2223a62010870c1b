#include "shell/ui/ks_main_panel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace ds {

// The main window's fixed height at start, and the least width the user may give it.
static constexpr int MainWindowHeight = 118;
static constexpr int MainWindowMinWidth = 450;

TKS_MainPanel::TKS_MainPanel(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TKS_MainPanel"));
    setWindowTitle(QStringLiteral("Dadarev Studio"));
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    setMinimumSize(MainWindowMinWidth, MainWindowHeight);
    setMaximumHeight(MainWindowHeight);
    resize(MainWindowMinWidth, MainWindowHeight);
}

TKS_MainPanel::~TKS_MainPanel() = default;

} // namespace ds
