#pragma once
// The dialog filter of a run no user can watch: no modal dialog waits for an answer.

#include <QEvent>
#include <QObject>

namespace ds {

// Declines every modal dialog of a run no user can watch as soon as it shows, as Escape would
// (No, or Cancel where offered), so the run never waits on one. Installed on the application
// for its life.
class TUnattendedDialogs final : public QObject {
public:
    TUnattendedDialogs();
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace ds
