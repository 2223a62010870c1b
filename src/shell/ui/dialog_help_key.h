#pragma once
// F1 in the program's dialogs: a dialog with a Help button answers F1 as its button does, and a
// dialog without one shows the page of the window that opened it (its owner, or for a dialog of
// the main window the window active when it opened), as F1 pressed there would. A key the dialog's
// own actions or widgets hold stays theirs. A dialog that names its page (the property
// HelpTopicProperty) shows that page, and one whose F1 found nothing to answer shows the help
// book's index, so F1 never goes unanswered. The program host owns it for the main window's life.

#include "foundation/ui/help_topic_property.h"

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string_view>

class QAbstractButton;

namespace ds {

class TDialogHelpKey final : public QObject {
public:
    // pagesAsked: how many help pages were asked for so far; showTopic shows a help topic.
    // Without them a dialog shows only what its own help and its opener's give.
    explicit TDialogHelpKey(QWidget& mainWindow, std::function<int()> pagesAsked = {},
                            std::function<void(std::string_view topic)> showTopic = {});
    ~TDialogHelpKey() override;
    TDialogHelpKey(const TDialogHelpKey&) = delete;
    TDialogHelpKey& operator=(const TDialogHelpKey&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The window's enabled Help button (a dialog button of the help role, or a plain button
    // captioned "Help"); nullptr without one. A button that opens a menu is none.
    [[nodiscard]] static QAbstractButton* HelpButton(const QWidget& window);

private:
    // Runs the help of the window as its F1 would: its Help button, its own F1 action, its
    // opener's help for a dialog, else the main window's help. False when nothing answered.
    bool ShowHelpOf(QWidget& window, int depth);
    // The window that opened the dialog.
    [[nodiscard]] QWidget* Opener(const QWidget& dialog) const;

    QPointer<QWidget> m_mainWindow;
    std::function<int()> m_pagesAsked;
    std::function<void(std::string_view topic)> m_showTopic;
    // The last window other than a dialog that was active: the opener of a dialog without owner.
    QPointer<QWidget> m_lastActive;
    // The F1 just answered here, whose key press follows.
    std::optional<QKeyCombination> m_taken;
};

} // namespace ds
