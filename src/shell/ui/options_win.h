#pragma once
// The Options window: the tabs "Environment options" and "Project options" with the controls
// TOptionsWinPresenter binds to the options. Each control is named as the presenter names it.
// Modal results: 1 OK, 2 Cancel, 8 OK and generate code now.

#include "shell/options_win_presenter.h"

#include <QDialog>

#include <map>
#include <string>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QTabWidget;
class QVBoxLayout;

namespace ds {

class TOptionsWin final : public QDialog, private IOptionsWinView {
    Q_OBJECT

public:
    // Loads the presenter; sheet 1 opens the project tab first.
    TOptionsWin(TOptionsHomes homes, int sheet, QWidget* parent = nullptr);
    ~TOptionsWin() override;
    TOptionsWin(const TOptionsWin&) = delete;
    TOptionsWin& operator=(const TOptionsWin&) = delete;

    [[nodiscard]] TOptionsWinPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QTabWidget* Sheets() const { return m_sheets; }
    // The widget of a control by its name (a radio group's box for a choice, "BmpCPUBtn" and
    // the directories' "Browse..." buttons by their names); nullptr if none.
    [[nodiscard]] QWidget* ControlWidget(std::string_view name) const;
    [[nodiscard]] QAbstractButton* Button(const QString& text) const;

private:
    void ShowControl(std::string_view name, const TOptionControl& control) override;
    void FocusControl(std::string_view name) override;
    void Build();
    void AddControl(QVBoxLayout* layout, std::string_view name, const QString& caption);
    void AddChoice(QVBoxLayout* layout, std::string_view name, const QString& caption,
                   const QStringList& items);
    void AddNumber(QVBoxLayout* layout, std::string_view name, const QString& caption);
    // With browse, a "Browse..." button named buttonName beside the edit.
    QLabel* AddEdit(QVBoxLayout* layout, std::string_view name, const QString& caption,
                    void (TOptionsWinPresenter::*browse)(), const char* buttonName = nullptr);
    void Accept();

    TOptionsWinPresenter m_presenter;
    QTabWidget* m_sheets = nullptr;
    std::map<std::string, QWidget*, std::less<>> m_widgets;
    std::map<std::string, QButtonGroup*, std::less<>> m_groups;
};

} // namespace ds
