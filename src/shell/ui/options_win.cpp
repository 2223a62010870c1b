/*
 * Builds the two-tab Options dialog and keeps its widgets in step with a presenter that holds the
 * values. Build enters the widgets in m_widgets under the names the presenter uses, and choices
 * also in m_groups. User input goes from a widget's signal to the presenter under that name;
 * values come back through ShowControl, which finds the widget by name and sets it with its
 * signals blocked. OK passes through Accept, which validates, stores and closes with the result of
 * storing.
 */
#include "shell/ui/options_win.h"

#include "foundation/ui/color_dlg.h"
#include "foundation/ui/qt_text.h"
#include "foundation/user_colors.h"
#include "items/i_shell.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ds {

// Build must come before Load: ShowControl ignores a name it does not find in m_widgets, so a
// value shown before the widgets exist would be lost. A sheet other than 1 opens the environment
// tab.
TOptionsWin::TOptionsWin(TOptionsHomes homes, int sheet, QWidget* parent)
    : QDialog(parent), m_presenter(homes, *this) {
    setWindowTitle(QStringLiteral("Options"));
    Build();
    m_presenter.Load();
    m_sheets->setCurrentIndex(sheet == 1 ? 1 : 0);
}

TOptionsWin::~TOptionsWin() = default;

// The returned layout belongs to the new box, so what the caller adds to it appears inside the
// titled frame.
static QVBoxLayout* Group(QVBoxLayout* layout, const QString& title) {
    auto* box = new QGroupBox(title);
    layout->addWidget(box);
    return new QVBoxLayout(box);
}

// The name serves as object name, as key in m_widgets and as the presenter's key. The lambda keeps
// its own string because the view need not outlive this call. The toggled signal also fires when
// code changes the box, which is why ShowControl blocks signals.
void TOptionsWin::AddControl(QVBoxLayout* layout, std::string_view name, const QString& caption) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(ToQString(name));
    layout->addWidget(box);
    m_widgets[std::string(name)] = box;
    connect(box, &QCheckBox::toggled, this,
            [this, key = std::string(name)](bool on) { m_presenter.SetChecked(key, on); });
}

// The position of a caption in items is its button id and the number given to the presenter. In
// "NewBeanInCnfgrtns", for example, "always ask" is 2. Reordering or inserting captions therefore
// changes what an existing number selects.
void TOptionsWin::AddChoice(QVBoxLayout* layout, std::string_view name, const QString& caption,
                            const QStringList& items) {
    auto* box = new QGroupBox(caption);
    box->setObjectName(ToQString(name));
    auto* inner = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i]);
        inner->addWidget(radio);
        group->addButton(radio, i);
    }
    layout->addWidget(box);
    m_widgets[std::string(name)] = box;
    m_groups[std::string(name)] = group;
    // idClicked comes from a click, not from setChecked, so showing a value does not report it
    // back as input. This matters because ShowControl blocks the signals of the group box, not
    // those of this button group.
    connect(group, &QButtonGroup::idClicked, this,
            [this, key = std::string(name)](int id) { m_presenter.SetNumber(key, id); });
}

void TOptionsWin::AddNumber(QVBoxLayout* layout, std::string_view name, const QString& caption) {
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(caption);
    auto* spin = new QSpinBox;
    spin->setObjectName(ToQString(name));
    // The spin box limits what it shows as well as what is typed: a value of 20 would appear as
    // 16.
    spin->setRange(0, 16);
    label->setBuddy(spin);
    // ShowControl finds the label by this suffix to give it the number's hint; for "BackupCopies"
    // the label is "BackupCopiesLabel". Change the suffix in both places.
    label->setObjectName(ToQString(std::string(name) + "Label"));
    row->addWidget(label);
    row->addWidget(spin);
    row->addStretch();
    layout->addLayout(row);
    m_widgets[std::string(name)] = spin;
    connect(spin, &QSpinBox::valueChanged, this,
            [this, key = std::string(name)](int value) { m_presenter.SetNumber(key, value); });
}

// With a null browse the edit gets no button and buttonName is not used; otherwise buttonName must
// be a valid string, as it becomes both object name and key. The label is returned because it is
// not in m_widgets and a caller may want to hide it.
QLabel* TOptionsWin::AddEdit(QVBoxLayout* layout, std::string_view name, const QString& caption,
                             void (TOptionsWinPresenter::*browse)(), const char* buttonName) {
    auto* label = new QLabel(caption);
    auto* row = new QHBoxLayout;
    auto* edit = new QLineEdit;
    edit->setObjectName(ToQString(name));
    label->setBuddy(edit);
    label->setObjectName(ToQString(std::string(name) + "Label"));
    row->addWidget(edit);
    layout->addWidget(label);
    if (browse != nullptr) {
        auto* button = new QPushButton(QStringLiteral("Browse..."));
        button->setObjectName(QString::fromLatin1(buttonName));
        row->addWidget(button);
        m_widgets[buttonName] = button;
        // browse is a pointer to a presenter method, so one lambda serves whichever directory or
        // file the caller chose.
        connect(button, &QPushButton::clicked, this, [this, browse] { (m_presenter.*browse)(); });
    }
    layout->addLayout(row);
    m_widgets[std::string(name)] = edit;
    // textEdited fires for the user's typing only, not for setText, so a text set by the presenter
    // does not come back as an edit.
    connect(edit, &QLineEdit::textEdited, this, [this, key = std::string(name)](const QString& t) {
        m_presenter.SetText(key, FromQString(t));
    });
    return label;
}

// Widgets are made without a parent and get one when their layout is attached to a page or box,
// which then owns them. The quoted names are keys shared with the presenter: a renamed one would
// no longer be found by ShowControl, and its input would arrive under a key the presenter does not
// use.
void TOptionsWin::Build() {
    auto* top = new QVBoxLayout(this);
    m_sheets = new QTabWidget;
    top->addWidget(m_sheets);

    auto* environment = new QWidget;
    auto* columns = new QHBoxLayout(environment);
    auto* left = new QVBoxLayout;
    auto* middle = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(middle);
    columns->addLayout(right);
    AddControl(left, "AutoSaveDesktop", QStringLiteral("Autosave desktop"));
    AddControl(left, "WinPos4MultiPrj", QStringLiteral("Restore win. layout on project selection"));
    QVBoxLayout* newBean = Group(left, QStringLiteral("New bean"));
    AddControl(newBean, "SelectTemplate", QStringLiteral("Select bean template"));
    AddControl(newBean, "AutoOpenPropEdit", QStringLiteral("Auto open Bean Inspector"));
    AddControl(newBean, "AutoConnectDevices", QStringLiteral("Auto connect bean"));
    AddChoice(newBean, "NewBeanInCnfgrtns", QStringLiteral("Enable new bean"),
              {QStringLiteral("in all configurations"),
               QStringLiteral("in active configuration only"), QStringLiteral("always ask")});
    AddControl(left, "StartupPanel", QStringLiteral("Show Startup panel"));
    AddControl(left, "MethodCode", QStringLiteral("Goto method code instead of method comment"));
    AddControl(left, "RenamePrph", QStringLiteral("Ask to rename periphery from unknown name"));
    AddControl(left, "FocusErrWinOnError", QStringLiteral("Set focus to Error window on error"));
    AddControl(left, "AutosaveBeforeTool",
               QStringLiteral("Autosave files before running code generation or external tool"));
    AddNumber(left, "BackupCopies", QStringLiteral("Create backup copies of files from editor:"));
    AddChoice(left, "EncodeDesktop", QStringLiteral("Encode desktop file"),
              {QStringLiteral("For each project"), QStringLiteral("For each directory"),
               QStringLiteral("Only one global")});
    AddControl(left, "AutoSaveFilesWithPrj",
               QStringLiteral("Autosave modified files in internal editor with project"));
    // The stretch takes the spare height, so a shorter column keeps its controls together at the
    // top.
    left->addStretch();
    QVBoxLayout* make = Group(middle, QStringLiteral("Make, Build, Debug"));
    AddControl(make, "Autodependency", QStringLiteral("Auto-dependency (make and build)"));
    AddControl(make, "CodesignIfNeeded",
               QStringLiteral("Make and Build cause code generation if needed"));
    AddControl(make, "BuildWithCodesign", QStringLiteral("Build always causes code generation"));
    AddControl(make, "AutoStartDebug",
               QStringLiteral("Successful Make and Build automatically start KS debug"));
    AddControl(make, "ShowSourceLineAfterInit",
               QStringLiteral("Show source line after KS Debug initialization/reset"));
    AddControl(make, "StartApplication",
               QStringLiteral("Automatically start application after initialization of KS debug "));
    AddControl(make, "RestoreFileAndPos",
               QStringLiteral("On end debug restore selected file and position in editor"));
    QVBoxLayout* values = Group(middle, QStringLiteral("Default Property Values"));
    // These two buttons are not entered in m_widgets, so the presenter cannot disable them or
    // change their tooltips by name.
    auto* delValues = new QPushButton(QStringLiteral("Delete all default values"));
    delValues->setToolTip(QStringLiteral("Removes all default values for all properties"));
    auto* delPermanent = new QPushButton(QStringLiteral("Delete permanent settings"));
    delPermanent->setToolTip(
        QStringLiteral("Delete all permanent settings for the default values of selected "
                       "properties: i.g. \"not to use default value\" or \"always use default "
                       "value during loading\" for selected property."));
    values->addWidget(delValues);
    values->addWidget(delPermanent);
    connect(delValues, &QPushButton::clicked, this, [this] { m_presenter.DeleteDefaultValues(); });
    connect(delPermanent, &QPushButton::clicked, this,
            [this] { m_presenter.DeletePermanentSettings(); });
    AddControl(middle, "BeanNameToPrph", QStringLiteral("Assign bean name to peripheral name"));
    AddControl(middle, "TileCpuPanelAndInspector",
               QStringLiteral("Bean inspector next to Cpu panel"));
    middle->addStretch();
    QVBoxLayout* codesign = Group(right, QStringLiteral("Code generation"));
    AddControl(codesign, "GenProgress", QStringLiteral("Show progress on code generation"));
    AddControl(codesign, "AutoShowGeneratedSrc",
               QStringLiteral("Show all sources after code generation"));
    // In a caption a single & marks the shortcut letter; the doubled one shows as one "&".
    AddControl(codesign, "AutoShowEventModules",
               QStringLiteral("Show main && event code after code generation"));
    AddControl(codesign, "UndoCodesign", QStringLiteral("Undo for code generation"));
    AddControl(codesign, "DelUnusedGenrtedFiles",
               QStringLiteral("Delete unused files from previous code gener."));
    QVBoxLayout* bitmap = Group(right, QStringLiteral("Bitmap under CPU package"));
    AddEdit(bitmap, "BitmapCPU", QStringLiteral("Bitmap file name:"),
            &TOptionsWinPresenter::BrowseBitmap, "BmpCPUBtn");
    // The lookup is used without a null test, which relies on the AddEdit call just before having
    // entered the button under exactly this name.
    ControlWidget("BmpCPUBtn")->setToolTip(QStringLiteral("Browse bitmap file on the disk ..."));
    AddControl(bitmap, "ShowProducerLogo", QStringLiteral("Show producer logo if exists"));
    AddChoice(bitmap, "BitmapStrTill", QStringLiteral("Bitmap"),
              {QStringLiteral("Stretched"), QStringLiteral("Tiled")});
    AddNumber(right, "KSprjUndo", QStringLiteral("Number of steps of UNDO operations:"));
    AddControl(right, "SynchrSelBeanIntoPrjTree",
               QStringLiteral("Synchronize selected bean in inspector and project tree"));
    AddControl(right, "DragNDropMethodWithParams",
               QStringLiteral("Drag'n'drop method declaration instead of invocation"));
    right->addStretch();
    m_sheets->addTab(environment, QStringLiteral("Environment options"));

    auto* project = new QWidget;
    auto* projectColumns = new QHBoxLayout(project);
    auto* pLeft = new QVBoxLayout;
    auto* pRight = new QVBoxLayout;
    projectColumns->addLayout(pLeft);
    projectColumns->addLayout(pRight);
    // The ids follow the order here: "Do not change" is 0 and "Smart update" is 3.
    AddChoice(pLeft, "OverWriteEvent", QStringLiteral("User modules during code generation"),
              {QStringLiteral("Do not change"), QStringLiteral("Prompt to overwrite"),
               QStringLiteral("Always overwrite"), QStringLiteral("Smart update")});
    AddControl(pLeft, "AskToCreateSubDir",
               QStringLiteral("Always ask to confirm creation of non-existing subdirectory"));
    AddControl(pLeft, "UseExistingModules", QStringLiteral("Automatically use existing modules"));
    auto* beanModules = new QGroupBox(QStringLiteral("Generation of bean modules"));
    beanModules->setObjectName(QStringLiteral("GenBeanModulesGrp"));
    // The box itself is entered so that it can be handled by name. Disabling or hiding it acts on
    // the check boxes inside as well. It is not in m_groups, so ShowControl sets no value on it.
    m_widgets["GenBeanModulesGrp"] = beanModules;
    auto* beanModulesLayout = new QVBoxLayout(beanModules);
    pLeft->addWidget(beanModules);
    AddControl(beanModulesLayout, "GenCHfile",
               QStringLiteral("Generate manifest constants for bean modules (CH file)"));
    AddControl(beanModulesLayout, "SmartBeanGen",
               QStringLiteral("Preserve user changes in the generated bean modules"));
    AddControl(pLeft, "ReviewCodeGenChanges",
               QStringLiteral("Track/review changes in modules after code generation"));
    AddControl(pLeft, "GenerateISRs", QStringLiteral("Generate Interrupt Service Routines"));
    pLeft->addStretch();
    QVBoxLayout* dirs = Group(pRight, QStringLiteral("Destination directories"));
    // Without a browse method this directory can only be typed.
    AddEdit(dirs, "PrjDirectory", QStringLiteral("Project directory:"), nullptr);
    AddEdit(dirs, "DestEvents", QStringLiteral("Directory for code:"),
            &TOptionsWinPresenter::BrowseCodeDir, "BrowseDestEventsBtn");
    // The drivers subdirectory's edit stays (disabled); its label and button are hidden.
    AddEdit(dirs, "DestDrivers", QStringLiteral("Driver subdirectory:"),
            &TOptionsWinPresenter::BrowseDriversDir, "BrowseDestDriversBtn")
        ->hide();
    ControlWidget("BrowseDestDriversBtn")->hide();
    AddEdit(dirs, "DestDocumentation", QStringLiteral("Documentation:"),
            &TOptionsWinPresenter::BrowseDocDir, "BrowseDestDocBtn");
    // The button's name begins with "Browser", unlike "BrowseDestDocBtn"; a lookup must use the
    // exact spelling.
    AddEdit(dirs, "DestBinary", QStringLiteral("Subdirectory for binary files:"),
            &TOptionsWinPresenter::BrowseBinaryDir, "BrowserDestBinaryBtn");
    AddEdit(dirs, "DestTemporary", QStringLiteral("Temporary:"),
            &TOptionsWinPresenter::BrowseTempDir, "BrowserDestTemporaryBtn");
    // Only the label is hidden here; the edit remains in m_widgets, where ShowControl decides
    // whether it is visible.
    AddEdit(dirs, "DestFpga", QStringLiteral("Synchronized:"), nullptr)->hide();
    pRight->addStretch();
    m_sheets->addTab(project, QStringLiteral("Project options"));

    auto* buttons = new QDialogButtonBox;
    // A button with ActionRole neither accepts nor rejects, so the Options window stays open
    // behind the colours.
    QPushButton* colors =
        buttons->addButton(QStringLiteral("Colors ..."), QDialogButtonBox::ActionRole);
    colors->setObjectName(QStringLiteral("ColorsBtn"));
    // The colours apply at once (the dialog's own OK or Apply); Cancel here keeps them.
    connect(colors, &QPushButton::clicked, this, [this] {
        TColorDlg dialog(UserColors(), this);
        dialog.exec();
    });
    buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
    buttons->addButton(QDialogButtonBox::Help);
    top->addWidget(buttons);
    // Goes to Accept instead of QDialog's own accept, so that a failed validation can keep the
    // dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TOptionsWin::Accept);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(OptionsResultCancel); });
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        // The tab is read at the moment of the click, so the topic matches the sheet the user is
        // looking at.
        Shell().ShowHelpTopic(TOptionsWinPresenter::HelpTopic(m_sheets->currentIndex()));
    });
}

// The order matters: the edit in progress is committed first, so that validation and storing see
// it. If Validate refuses, nothing is stored and the dialog stays open with the input as it was.
// The number Store returns becomes the modal result that exec gives to RunOptions.
void TOptionsWin::Accept() {
    if (auto* ok = Button(QStringLiteral("OK"))) {
        ok->setFocus(); // commits the edit in progress
    }
    if (!m_presenter.Validate()) {
        return;
    }
    done(m_presenter.Store());
}

// Gives nullptr for an unknown name; ShowControl and FocusControl rely on that to ignore controls
// this dialog does not have. Searching with a string_view needs a map whose comparison accepts
// one.
QWidget* TOptionsWin::ControlWidget(std::string_view name) const {
    const auto found = m_widgets.find(name);
    return found == m_widgets.end() ? nullptr : found->second;
}

// Compares the caption both as it stands and without mnemonic marks, as a platform may label the
// button "OK" or "&OK". Check boxes and radio buttons are searched too, and the first match wins.
QAbstractButton* TOptionsWin::Button(const QString& text) const {
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (button->text() == text || button->text().remove(QLatin1Char('&')) == text) {
            return button;
        }
    }
    return nullptr;
}

// Enabled state, visibility and hint apply to whatever widget is found; the value depends on its
// type. A check box takes the flag, a spin box the number, an edit the text, and a group box found
// in m_groups the number as the id of its radio button. A push button matches none of these and
// gets only the common part.
void TOptionsWin::ShowControl(std::string_view name, const TOptionControl& control) {
    QWidget* widget = ControlWidget(name);
    if (widget == nullptr) {
        return;
    }
    // Without the blocker, setChecked and setValue would emit toggled and valueChanged, calling
    // back into the presenter while it is still showing its values.
    const QSignalBlocker block(widget);
    widget->setEnabled(control.enabled);
    widget->setVisible(control.visible);
    widget->setToolTip(ToQString(control.hint));
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        box->setChecked(control.checked);
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        spin->setValue(control.number);
        // A number's label explains it as the number does.
        if (auto* label = findChild<QLabel*>(ToQString(std::string(name) + "Label"))) {
            label->setToolTip(ToQString(control.hint));
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(ToQString(control.text));
    } else if (const auto group = m_groups.find(name); group != m_groups.end()) {
        // An id the group does not have gives null and leaves the selection as it is:
        // "BitmapStrTill" has the ids 0 and 1, so a 2 would select nothing new.
        if (QAbstractButton* radio = group->second->button(control.number)) {
            radio->setChecked(true);
        }
    }
}

void TOptionsWin::FocusControl(std::string_view name) {
    QWidget* widget = ControlWidget(name);
    if (widget == nullptr) {
        return;
    }
    // The page is brought to the front before the focus is set, since a control on a hidden tab
    // could not be seen to have it. isAncestorOf also finds controls nested in group boxes, and as
    // a widget lies on one page at most, the loop can run on after a match.
    for (int i = 0; i < m_sheets->count(); ++i) {
        if (m_sheets->widget(i)->isAncestorOf(widget)) {
            m_sheets->setCurrentIndex(i);
        }
    }
    widget->setFocus();
}

} // namespace ds
