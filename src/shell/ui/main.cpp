// The program: builds the application, creates the main window and runs the event loop.

#include "shell/ui/ks_main_panel.h"

#include <QApplication>
#include <QString>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dadarev Studio"));
    ds::TKS_MainPanel mainPanel;
    mainPanel.show();
    return QApplication::exec();
}
