/*
 * Shows the project's target CPU in one window, either as a package drawing with pins and a bar of
 * peripheral buttons or as a block diagram, and turns clicks, hovers and commands into calls on
 * the project. Many methods branch on m_mode to pick which of the two pictures they work on. A
 * project refresh is framed by BeginUpdate, which locks the drawing and sets up the package, and
 * EndUpdate, which unlocks it and recomputes zoom; the usage methods mark pins, buttons or diagram
 * devices. The CPU is looked up afresh through the project callback, so it may change between two
 * calls.
 */
#include "cpuviews/cpu_panel_presenter.h"

#include "cpu/cpu_bean.h"
#include "cpu/cpu_model.h"
#include "cpu/cpu_model_core.h"
#include "cpu/package_setup.h"
#include "cpuviews/block_diagram_cpu.h"
#include "cpuviews/structure_texts.h"
#include "devices/device_feature_set.h"
#include "foundation/ascii.h"
#include "foundation/data_roots.h"
#include "items/i_shell.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/comp.h"
#include "project/i_project_windows.h"
#include "project/pin_hints.h"
#include "project/program_options.h"
#include "project/project.h"
#include "shell/desktop_file.h"

#include <algorithm>
#include <exception>

namespace ds {

ICpuPanelView::~ICpuPanelView() = default;

namespace {

// The hint line of a pin's or a resource's owner.
std::string OwnerText(const TPinHint& owner) {
    std::string hint;
    if (owner.isConnection) {
        hint = "Special signal: " + owner.kind;
    } else if (!owner.templateName.empty()) {
        // With name B1, template T and kind K the text reads "Bean: B1 of type: T[K]"; without a
        // template it is "Bean: B1 of type: K".
        hint = "Bean: " + owner.name + " of type: " + owner.templateName + "[" + owner.kind + "]";
    } else {
        hint = "Bean: " + owner.name + " of type: " + owner.kind;
    }
    if (!owner.text.empty()) {
        hint += "; Description: " + owner.text;
    }
    return hint;
}

// The colour constants carry blue in the high byte and red in the low one, so 0x0000FF is red and
// 0xFFFF00 is aqua. Writing them in the usual web order would swap red and blue.
constexpr TColor DesignPackageColor = 0x989800;
constexpr TColor Teal = 0x808000;
constexpr TColor Red = 0x0000FF;
constexpr TColor Aqua = 0xFFFF00;
constexpr TColor Yellow = 0x00FFFF;
constexpr TColor ButtonFace = 0xF0F0F0;
constexpr float DesignViewSize = 15;
constexpr int SlideTicks = 50;
// When the bitmap option holds this text in place of a file name, SlideShowTick changes the
// picture.
constexpr std::string_view SlideShowName = "slide show";
// Must equal the users text that the pin and resource info gives for an unused item: the hints
// compare against it to write "Unused" instead of "Used by".
constexpr std::string_view NoUser = "(none)";
// Marking follows a device's member pins; a database whose members name devices with members
// again ends here.
constexpr int MaxMarkDepth = 8;

// Indexed by the numeric value of TCpuViewMode, in WriteDesktop by a cast from the mode and in
// ReadDesktop by a cast back to it. The order has to follow the enumeration, and since the texts
// are saved with the desktop, changing one loses the view mode of desktops saved earlier.
constexpr std::string_view ViewModeTexts[] = {"Default", "NewPackage", "BlockDiagram"};

} // namespace

// The menu model is built from the member m_project, as the parameter has already been moved from;
// m_project must therefore be declared before m_menuModel. The presenter also registers itself for
// the drawing's events, so it has to stay at one address while the drawing can raise them.
TCpuPanelPresenter::TCpuPanelPresenter(ICpuPanelView& view, TIOView& drawing,
                                       std::function<TProject*()> project,
                                       const TProgramOptions& options, const IImageList* beanImages)
    : m_view(view), m_drawing(drawing), m_project(std::move(project)), m_options(options),
      m_menuModel(m_project) {
    m_drawing.SetEvents(this);
    m_drawing.SetUnlocked(false);
    m_drawing.SetPackageColor(DesignPackageColor);
    m_drawing.SetWireColor(0);
    m_drawing.SetSignColor(Teal);
    m_drawing.SetSignSide(TOrientation::orRight);
    m_drawing.SetPin1IdType(TPin1IdType::piCircle);
    m_drawing.SetPin1IdColor(Red);
    m_drawing.SetViewSize(DesignViewSize);
    m_drawing.SetPinColors(Aqua, Red, Yellow);
    m_drawing.SetPinNamesFont({"Arial", 8, false, 0});
    m_drawing.SetPackageNameFont({"Arial", 10, true, 0});
    m_drawing.SetPackageNameDown(true);
    m_drawing.SetBarFont({"Small Fonts", 7, false, 0});
    m_drawing.SetBackColor(ButtonFace);
    m_drawing.SetBarImages(beanImages);
    m_drawing.SetSignalImages(beanImages);
    m_drawing.SetUnlocked(true);
    m_view.SetCaption("CPU");
    ClearStatusBar();
    // The two buttons are pressed directly rather than through ToggleUserNames and SelectView,
    // since both of those would start a project refresh from within the constructor.
    m_view.SetCommandDown(TCpuCommand::UserNames, true);
    m_view.SetCommandDown(TCpuCommand::ShowPackage, true);
    SetBackgroundBitmap(m_options.CpuBitmapFileName, m_options.CpuBitmapTilled);
}

// An absent callback and a callback without a current project both give null, so callers have a
// single case to test.
TProject* TCpuPanelPresenter::Project() const {
    return m_project ? m_project() : nullptr;
}

// Null means no project, no target CPU bean, or a bean that is not a TCpu. A non-null result
// therefore implies a project, which Rotate, BlockDiagramSkinMenu and BlockDiagramClick rely on
// when they use the project after testing just the CPU.
TCpu* TCpuPanelPresenter::Cpu() const {
    TProject* project = Project();
    return project != nullptr ? dynamic_cast<TCpu*>(project->TargetCpuBean()) : nullptr;
}

void TCpuPanelPresenter::Refresh() {
    if (TProject* project = Project()) {
        project->RefreshAfterChange(false);
    }
}

// --- the project's refresh -------------------------------------------------------------------

// The package is set up from the CPU bean before the refresh marks its pins: the marks of pins
// beyond the drawing's former pin count would otherwise be lost.
void TCpuPanelPresenter::BeginUpdate() {
    // The lock is taken even without a CPU and is not released here; EndUpdate has to follow.
    m_drawing.SetUnlocked(false);
    TCpu* cpu = Cpu();
    // Casting a null CPU gives null, so cpu can be used freely inside. A CPU that is not a
    // TCpuModel has no core to read the package from and leaves the drawing's setup as it was.
    // Passing this lets the setup come back through SetPackage, SetPinName and SetPinPosition.
    if (auto* model = dynamic_cast<TCpuModel*>(cpu)) {
        SetupPackageView(model->Core(), cpu->Orientation(), cpu->CpuName(), ShowsDefaultNames(),
                         this);
    }
}

void TCpuPanelPresenter::EndUpdate() {
    m_drawing.SetUnlocked(true);
    if (PackageShown() && Cpu() != nullptr) {
        m_view.ShowDrawing(true);
    }
    ComputeZoomLevels();
    const bool bga = m_drawing.PackageType() == TPackageType::ptBGA;
    m_view.SetCommandEnabled(TCpuCommand::ShowBGAPackage, bga);
    // A bottom view makes sense just for a ball grid, so a change to another package type falls
    // back to the top view. SelectView stores the new mode before it refreshes, which keeps this
    // condition false when that refresh ends here again.
    if (!bga && m_mode == TCpuViewMode::BottomView) {
        SelectView(TCpuViewMode::Package);
    }
    // The project's CPU changed under the diagram, or a peripheral it shows was renamed: the
    // diagram knows its devices by the names they had when it was built.
    if (m_mode == TCpuViewMode::BlockDiagram) {
        const TCpu* cpu = Cpu();
        // Dereferences cpu without a test, so it may run only behind the null check in the
        // condition below.
        const auto renamed = [cpu](const auto& entry) { return !cpu->IsDevice(entry.first); };
        const auto& shown = m_diagram.Diagram().deviceMap;
        // Without a CPU an empty name is compared: a diagram left over from a former CPU is then
        // rebuilt, which amounts to clearing it, while a diagram whose own name is empty is left
        // alone.
        if ((cpu != nullptr ? cpu->CpuName() : std::string()) != m_diagram.CpuName() ||
            (cpu != nullptr && std::any_of(shown.begin(), shown.end(), renamed))) {
            RebuildBlockDiagram();
        }
    }
}

// With keepIcons set, the images and pin attributes stay and just the wire colours and colour
// types go back to their defaults. The block diagram makes no such distinction and ignores the
// flag. Pins and buttons are numbered from 1, hence the loop ends.
void TCpuPanelPresenter::ClearUsage(bool keepIcons) {
    if (m_mode == TCpuViewMode::BlockDiagram) {
        m_diagram.ClearUsage();
        return;
    }
    if (!PackageShown()) {
        return;
    }
    for (int pin = m_drawing.NumOfAllPins(); pin >= 1; --pin) {
        if (!keepIcons) {
            m_drawing.SetPinImageIndex(pin, -1);
            m_drawing.SetPinAttributes(pin, 0);
        }
        m_drawing.SetPinWireColor(pin, 0);
        m_drawing.SetPinColorType(pin, TColorType::coDefault);
    }
    for (int b = m_drawing.BarNumOfButtons(); b >= 1; --b) {
        m_drawing.SetBarButtonColorType(b, TColorType::coDefault);
        if (!keepIcons) {
            m_drawing.SetBarButtonImage(b, -1);
        }
    }
}

// Rebuilds the button bar from the CPU's visible devices and marks each button, and through it the
// pins, with its usage. In block diagram mode the diagram marks its own devices and the bar is not
// touched.
void TCpuPanelPresenter::FillUsage() {
    const TCpu* cpu = Cpu();
    if (cpu != nullptr && m_mode == TCpuViewMode::BlockDiagram) {
        // The hint callback passes false so that filling the diagram does not overwrite the status
        // line with each device's owner.
        m_diagram.FillUsage(TCpuBlockDiagramModel(
            *cpu, [this](std::string_view device) { return OwnerHintText(device, false); }));
        return;
    }
    if (cpu == nullptr || !PackageShown()) {
        return;
    }
    // Two searches split the visible, non-internal devices by the PORT feature. The ports come
    // first on the bar, sorted by name; the others are appended after the sort and so keep the
    // order in which the CPU lists them.
    std::vector<std::string> devices = ListedNames(
        cpu->FindDevices(FeatureSetOf({"PORT", "VIS"}), FeatureSetOf({"INTERN"}), nullptr));
    std::sort(devices.begin(), devices.end(),
              [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    for (const std::string& other : ListedNames(
             cpu->FindDevices(FeatureSetOf({"VIS"}), FeatureSetOf({"PORT", "INTERN"}), nullptr))) {
        devices.push_back(other);
    }
    m_drawing.SetBarNumOfButtons(static_cast<int>(devices.size()));
    // The count is read back from the drawing, so names and marks go just to buttons the bar
    // really has.
    const int count = m_drawing.BarNumOfButtons();
    for (int i = 0; i < count; ++i) {
        const std::string& name = devices[static_cast<std::size_t>(i)];
        std::uint16_t state = 0;
        (void)cpu->GetDeviceOwner(name, state);
        int usage = state;
        // An owner state of SharedState does not settle the matter yet: the usage state is asked
        // for as well and decides the icon. SelectOwnerOf makes the same two-step test before it
        // treats a device as having several beans.
        if (usage == TCpuModelCore::SharedState) {
            usage = cpu->GetDeviceUsageState(name);
        }
        m_drawing.SetBarButtonName(i + 1,
                                   ShowsDefaultNames() ? cpu->GetDeviceDefaultName(name) : name);
        // The name is read back from the button instead of reusing the device name, because
        // MarkResource finds the button by the text it shows, which is the default name while
        // default names are on.
        MarkResource(m_drawing.GetBarButtonName(i + 1), usage, 0);
    }
}

// Gives a resource the icon with the index state, where 0 stands for free, and passes the marking
// down to the pins. For the pins, kind sets the direction: 0 input and output, 1 input, 2 output,
// 3 no direction but a highlight. Does nothing unless the package is shown.
void TCpuPanelPresenter::MarkResource(std::string_view name, int state, int kind) {
    const TCpu* cpu = Cpu();
    if (cpu == nullptr || !PackageShown()) {
        return;
    }
    // Nested members are followed a few levels deep only.
    struct TMarker {
        TCpuPanelPresenter& self;
        const TCpu& cpu;
        int kind;
        // A device with a pin number ends the walk. Any other device marks its bar button, if it
        // has one, and then goes through its member pins, each marked with its own state and not
        // with that of the parent.
        void Mark(std::string_view device, int usage, int depth) {
            TIOView& drawing = self.m_drawing;
            const int pin = cpu.GetPinNumber(device);
            if (pin > 0) {
                MarkPin(pin, device, usage);
                return;
            }
            if (const int button = ButtonNamed(device); button > 0) {
                drawing.SetBarButtonImage(button, usage);
            }
            // A free device stops here, so its members' pins keep whatever marks they have. The
            // resource itself is depth 0 and its members depth 1; at depth 8 a device still gets
            // its button icon but is followed no further.
            if (usage == 0 || depth >= MaxMarkDepth) {
                return;
            }
            std::vector<std::uint16_t> states;
            const std::vector<std::string> members = ListedNames(cpu.GetDeviceMembers(
                device, FeatureSetOf({"ISPIN"}), &states, FeatureSetOf({"INTERN"})));
            // The test decrements after comparing, so three members are visited as 2, 1, 0 and an
            // empty list is not entered, without the unsigned index going below zero in the body.
            for (std::size_t i = members.size(); i-- > 0;) {
                // A member beyond the end of the state list counts as free and is skipped, as is
                // one listed with state 0.
                const int memberState = i < states.size() ? states[i] : 0;
                if (memberState != 0) {
                    Mark(members[i], memberState, depth + 1);
                }
            }
        }
        // The last bar button of that name; 0 when none bears it.
        [[nodiscard]] int ButtonNamed(std::string_view device) const {
            const TIOView& drawing = self.m_drawing;
            int button = 0;
            for (int b = 1; b <= drawing.BarNumOfButtons(); ++b) {
                if (drawing.GetBarButtonName(b) == device) {
                    button = b;
                }
            }
            return button;
        }
        void MarkPin(int pin, std::string_view device, int usage) {
            TIOView& drawing = self.m_drawing;
            drawing.SetPinImageIndex(pin, usage);
            // A CPU database may list single pins as the bar's ports: such a button shows what
            // its pin shows, not a free resource beside a used pin.
            if (const int button = ButtonNamed(device); button > 0) {
                drawing.SetBarButtonImage(button, usage);
            }
            // A free pin (a peripheral button's own pin, listed with state 0) shows no
            // connection.
            if (usage == 0 && kind != 3) {
                drawing.SetPinAttributes(pin, 0);
                return;
            }
            // Kinds 0 to 2 set both connected bits and differ just in the direction bits added to
            // them.
            const TPinSetAttr connected =
                PinAttrBit(TPinAttr::paInConnected) | PinAttrBit(TPinAttr::paOutConnected);
            switch (kind) {
            case 0:
                drawing.SetPinAttributes(pin, connected | PinAttrBit(TPinAttr::paInput) |
                                                  PinAttrBit(TPinAttr::paOutput));
                break;
            case 1:
                drawing.SetPinAttributes(pin, connected | PinAttrBit(TPinAttr::paInput));
                break;
            case 2:
                drawing.SetPinAttributes(pin, connected | PinAttrBit(TPinAttr::paOutput));
                break;
            // Reached by kind 3, even for a free pin, because the test for usage 0 lets that kind
            // through. The attributes stay as they were and just the colour type changes.
            default:
                drawing.SetPinColorType(pin, TColorType::coHighlight);
                break;
            }
            // A pin that an enabled bean holds in shared mode is shared: its wire shows red.
            const bool shared =
                !cpu.GetResourceUserBeans(device, static_cast<const TInspItem*>(nullptr)).empty();
            drawing.SetPinWireColor(pin, shared ? Red : drawing.WireColor());
        }
    } marker{*this, *cpu, kind};
    marker.Mark(name, state, 0);
}

// Resets highlighted pins and buttons but leaves other colour types, such as coError, alone. The
// result says whether the bar changed, by which the callers choose between unlocking the drawing
// and reporting changed pins. The remembered hover button is forgotten too, so that hovering over
// the same button highlights its pins again.
bool TCpuPanelPresenter::ClearHighlights() {
    m_lastHoverButton = -1;
    for (int pin = 1; pin <= m_drawing.NumOfAllPins(); ++pin) {
        if (m_drawing.GetPinColorType(pin) == TColorType::coHighlight) {
            m_drawing.SetPinColorType(pin, TColorType::coDefault);
        }
    }
    bool barCleared = false;
    for (int b = 1; b <= m_drawing.BarNumOfButtons(); ++b) {
        if (m_drawing.GetBarButtonColorType(b) == TColorType::coHighlight) {
            m_drawing.SetBarButtonColorType(b, TColorType::coDefault);
            barCleared = true;
        }
    }
    return barCleared;
}

// The former highlight goes first, so a device without pins just clears it.
void TCpuPanelPresenter::HighlightDevicePins(std::string_view device) {
    const TCpu* cpu = Cpu();
    if (cpu == nullptr || !PackageShown() || !m_view.DrawingShown()) {
        return;
    }
    m_drawing.SetUnlocked(false);
    const bool barCleared = ClearHighlights();
    for (const int pin : cpu->GetDevicePinList(device)) {
        // Pin numbers beyond the drawing's count are skipped, and a pin shown as an error keeps
        // that colour, as the highlight would hide it.
        if (pin <= m_drawing.NumOfAllPins() &&
            m_drawing.GetPinColorType(pin) != TColorType::coError) {
            m_drawing.SetPinColorType(pin, TColorType::coHighlight);
        }
    }
    if (barCleared) {
        m_drawing.SetUnlocked(true);
    } else {
        m_drawing.PinsChanged();
    }
}

void TCpuPanelPresenter::ClearStatusBar() {
    m_status = {};
    m_view.SetStatus(m_status);
}

// An empty caption leaves the window's present one in place. The diagram is dropped along with the
// drawing, so showing it again means loading it again.
void TCpuPanelPresenter::ClearView(std::string_view caption) {
    m_diagram.Clear();
    UpdateBlockDiagramCommand();
    if (m_view.DrawingShown()) {
        m_view.ShowDrawing(false);
    }
    if (!caption.empty()) {
        m_view.SetCaption(caption);
    }
}

void TCpuPanelPresenter::ShowPackage(std::string_view caption) {
    Resize();
    m_view.SetCaption(caption);
}

// --- the package from the CPU bean -----------------------------------------------------------

void TCpuPanelPresenter::SetPackage(const TPackageDrawing& drawing) {
    const TPackageParams& p = drawing.Params;
    m_drawing.SetViewOrientation(OrientationOf(drawing.Orientation));
    // Type 1 is the ball grid; any other value is drawn as a classic package. Pin 1 is treated
    // likewise further down: position 1 is the centre, any other the edge.
    m_drawing.SetPackageType(p.PackageType == 1 ? TPackageType::ptBGA : TPackageType::ptCLASSIC);
    m_drawing.SetPackageWidth(p.PackageWidth);
    m_drawing.SetPackageHeight(p.PackageHeight);
    m_drawing.SetCorners(p.PackageLeftTop, p.PackageLeftBottom, p.PackageRightTop,
                         p.PackageRightBottom);
    m_drawing.SetPackageName(drawing.Name);
    // The hint belongs to the package shown before and would otherwise stay with the new one.
    m_drawing.PackageHint.clear();
    m_drawing.SetPinLength(p.PinLength);
    m_drawing.SetPinWidth(p.PinWidth);
    m_drawing.SetPinToPin(p.PinToPinHoriz, p.PinToPinVert);
    m_drawing.SetPinToEdge(p.PinToEdgeHoriz, p.PinToEdgeVert);
    m_drawing.SetNumOfPinsHoriz(p.NumOfPinsHoriz);
    m_drawing.SetNumOfPinsVert(p.NumOfPinsVert);
    // A ball grid can have gaps, so its rows and columns do not give the number of balls and the
    // count is passed on explicitly. A classic package gets just its pins per side.
    if (p.PackageType == 1) {
        m_drawing.SetNumOfAllPins(drawing.PinCount);
    }
    m_drawing.SetClockwiseNumbering(p.ClockwiseNumbering);
    m_drawing.SetPin1Side(OrientationOf(p.Pin1Side));
    m_drawing.SetPin1Position(p.Pin1Position == 1 ? TPin1Position::ppCENTER
                                                  : TPin1Position::ppEDGE);
    m_drawing.SetSignSide(OrientationOf(p.SignSide));
    m_drawing.SetSignSize(p.SignSize);
}

void TCpuPanelPresenter::SetPinName(int pin, std::string_view name) {
    m_drawing.SetPinName(pin, name);
}

void TCpuPanelPresenter::SetPinPosition(int pin, int x, int y) {
    m_drawing.SetPinBGACoord(pin, x, y);
}

// --- background ----------------------------------------------------------------------------------

std::string TCpuPanelPresenter::BackgroundPath(std::string_view file) {
    // An empty result means "no picture" to both callers: SetBackgroundBitmap then loads nothing,
    // and ApplyBackground goes on to the bitmap from the options. Failures to resolve a relative
    // name are turned into the same empty result.
    if (file.empty()) {
        return {};
    }
    if (file.front() == '/' || file.front() == '\\') {
        return ResolveStoredPath(file);
    }
    // Relative names belong to the installation root; the process's current folder is never
    // changed to find them.
    try {
        return ResolveUnderRoot(InstallRoot(), file);
    } catch (const std::exception&) {
        return {};
    }
}

// The producer's logo wins when the option asks for it, there is a CPU and the file exists; for a
// producer X that file is Config\KS\X.bmp, shown tiled. In any other case the bitmap from the
// options is used.
void TCpuPanelPresenter::ApplyBackground() {
    if (m_options.ShowProducerLogo) {
        if (const TCpu* cpu = Cpu()) {
            const std::string logo = "Config\\KS\\" + cpu->CpuProducer() + ".bmp";
            const std::string path = BackgroundPath(logo);
            if (!path.empty() && FileExists(path)) {
                SetBackgroundBitmap(logo, true);
                return;
            }
        }
    }
    SetBackgroundBitmap(m_options.CpuBitmapFileName, m_options.CpuBitmapTilled);
}

void TCpuPanelPresenter::SetBackgroundBitmap(const std::string& file, bool tiled) {
    // Asking again for the same file and style costs nothing, but it also means that a file
    // changed on disk under the same name is not loaded again. m_backgroundSet lets the first call
    // through even if its arguments equal the members' initial values.
    if (m_backgroundSet && file == m_backgroundFile && tiled == m_backgroundTiled) {
        return;
    }
    m_drawing.SetUnlocked(false);
    const std::string path = BackgroundPath(file);
    const IBitmap* bitmap = path.empty() ? nullptr : m_view.LoadBitmap(path);
    m_drawing.SetBackgroundBitmap(bitmap);
    // The name is recorded even when the bitmap could not be loaded, so a repeated request for the
    // same file does not try the disk again.
    m_backgroundFile = file;
    m_backgroundTiled = tiled;
    m_backgroundSet = true;
    // A bitmap that is absent or has no width cannot be tiled or stretched, so the plain fill is
    // chosen whatever tiled says.
    const bool empty = bitmap == nullptr || bitmap->Width() < 1;
    m_drawing.SetBackgroundBitmapStyle(empty   ? TBackgroundBitmapStyle::bbsFilled
                                       : tiled ? TBackgroundBitmapStyle::bbsTiled
                                               : TBackgroundBitmapStyle::bbsStretched);
    m_drawing.SetUnlocked(true);
}

// An empty list stops the timer. The slide index is not reset, because the modulo of the next
// change brings it into the new list's range: index 7 with a new list of three gives (7 + 1) % 3 =
// 2.
void TCpuPanelPresenter::LoadSlideShow(std::vector<std::string> lines) {
    m_slideList = std::move(lines);
    m_view.SetSlideTimer(!m_slideList.empty());
}

// Counts down and acts when the counter reaches 0. After a reload with 50, the next 49 ticks bring
// it to 1 and return, and the 50th brings it to 0 and changes the picture. The counter is reloaded
// even while no slide show is chosen.
void TCpuPanelPresenter::SlideShowTick() {
    if (m_slideTicks != 0) {
        --m_slideTicks;
    }
    if (m_slideTicks != 0) {
        return;
    }
    m_slideTicks = SlideTicks;
    // The empty list has to be ruled out before the modulo below, which would otherwise divide by
    // zero.
    if (m_options.CpuBitmapFileName != SlideShowName || m_slideList.empty()) {
        return;
    }
    m_slideIndex = (m_slideIndex + 1) % static_cast<int>(m_slideList.size());
    SetBackgroundBitmap(m_slideList[static_cast<std::size_t>(m_slideIndex)], false);
}

// --- commands ------------------------------------------------------------------------------------

void TCpuPanelPresenter::Help() {
    Shell().ShowHelpTopic("TargetCPU");
}

void TCpuPanelPresenter::Shown() {
    Refresh();
}

void TCpuPanelPresenter::Rotate() {
    if (!m_view.DrawingShown()) {
        return;
    }
    m_drawing.SetUnlocked(false);
    // From the last orientation this passes on an index one past the end, so OrientationOf has to
    // bring it back into range.
    const TOrientation turned = OrientationOf(OrientationIndex(m_drawing.ViewOrientation()) + 1);
    m_drawing.SetViewOrientation(turned);
    TCpu* cpu = Cpu();
    // In a preview just the drawing turns; neither the CPU bean nor the project's modified flag is
    // touched.
    if (cpu != nullptr && !Project()->IsCpuPreview()) {
        // The turn is saved with the CPU bean in the project file: a turn alone must offer the
        // save too.
        cpu->SetOrientation(OrientationIndex(turned));
        Project()->SetModifiedFlag(true);
    }
    // The sizes found for the zoom levels depend on how the package lies, so they are recomputed
    // after the turn and before the drawing is unlocked.
    ComputeZoomLevels();
    m_drawing.SetUnlocked(true);
}

void TCpuPanelPresenter::ToggleUserNames() {
    m_userNames = !m_userNames;
    m_view.SetCommandDown(TCpuCommand::UserNames, m_userNames);
    // The names on pins and buttons are set during a refresh, so the switch shows only after one.
    Refresh();
}

void TCpuPanelPresenter::SelectView(TCpuViewMode mode) {
    // Stored first, because the refresh and resize below, and EndUpdate during the refresh, branch
    // on it.
    m_mode = mode;
    m_view.SetCommandDown(TCpuCommand::ShowPackage, mode == TCpuViewMode::Package);
    m_view.SetCommandDown(TCpuCommand::ShowBGAPackage, mode == TCpuViewMode::BottomView);
    m_view.SetCommandDown(TCpuCommand::ShowBlockDiagram, mode == TCpuViewMode::BlockDiagram);
    if (mode == TCpuViewMode::BlockDiagram) {
        m_view.ShowDrawing(false);
        // A diagram already built is kept. Going to a package view clears it, so the next visit
        // loads it afresh.
        if (!m_diagram.Built()) {
            LoadBlockDiagram();
        }
        m_diagram.View().ShowDiagram(true);
        // Rotating, user names and printing act on the package drawing, which is hidden now; they
        // are enabled again on the way back to a package view.
        for (const TCpuCommand command :
             {TCpuCommand::Rotate, TCpuCommand::UserNames, TCpuCommand::Print}) {
            m_view.SetCommandEnabled(command, false);
        }
        Refresh();
        Resize();
        return;
    }
    m_diagram.Clear();
    m_diagram.View().ShowDiagram(false);
    m_drawing.SetShowBottomBGA(mode == TCpuViewMode::BottomView);
    m_view.ShowDrawing(Cpu() != nullptr);
    for (const TCpuCommand command :
         {TCpuCommand::Rotate, TCpuCommand::UserNames, TCpuCommand::Print}) {
        m_view.SetCommandEnabled(command, true);
    }
    (void)ClearHighlights();
    Refresh();
}

void TCpuPanelPresenter::Print() {
    if (!m_view.DrawingShown()) {
        return;
    }
    (void)m_view.Print(
        [this](ICanvas& canvas, const TRect& page) { m_drawing.PrintTo(canvas, page, true); });
}

// Finds the size at which the package fits the client area. It is no pure query: the drawing's
// view width and height are set to the client area on the way.
float TCpuPanelPresenter::FitSize() {
    m_drawing.SetViewWidth(m_view.ClientWidth());
    m_drawing.SetViewHeight(m_view.ClientHeight());
    int w = 0;
    int h = 0;
    return m_drawing.FindViewSize(false, false, false, w, h);
}

// Level 0 stays cleared and stands for the fitting size; levels 1 and 2 are the sizes found with
// the bar flag and with the icon flag set. They are swapped if needed so that sizes rise with the
// index, which the zoom commands count on: a bar size of 12 and an icon size of 9 give 9 for level
// 1 and 12 for level 2.
void TCpuPanelPresenter::ComputeZoomLevels() {
    if (!PackageShown()) {
        return;
    }
    m_levels[0] = {};
    TZoomLevel bar;
    bar.size = m_drawing.FindViewSize(false, false, true, bar.width, bar.height);
    TZoomLevel icons;
    icons.size = m_drawing.FindViewSize(false, true, false, icons.width, icons.height);
    if (bar.size > icons.size) {
        std::swap(bar, icons);
    }
    m_levels[1] = bar;
    m_levels[2] = icons;
    Resize();
    UpdateBlockDiagramCommand();
}

bool TCpuPanelPresenter::HasBlockDiagram() const {
    const TCpu* cpu = Cpu();
    return cpu != nullptr && m_diagram.Exists(cpu->CpuName());
}

void TCpuPanelPresenter::UpdateBlockDiagramCommand() {
    m_view.SetCommandEnabled(TCpuCommand::ShowBlockDiagram, HasBlockDiagram());
}

void TCpuPanelPresenter::Resize() {
    if (m_mode == TCpuViewMode::BlockDiagram) {
        m_diagram.Centre(m_view.ClientWidth(), m_view.ClientHeight());
        UpdateZoomButtons();
        return;
    }
    if (!m_view.DrawingShown() || !PackageShown()) {
        return;
    }
    const float fit = FitSize();
    const TZoomLevel& level = m_levels[static_cast<std::size_t>(m_zoomIndex)];
    // The drawing never gets smaller than the fitting size: with a fit of 10, a level of 9 is
    // drawn at 10 and one of 12 at 12.
    const float size = std::max(fit, level.size);
    const int cw = m_view.ClientWidth();
    const int ch = m_view.ClientHeight();
    // Beyond level 0 the drawing may outgrow the window, but it still fills it: a level 1200 wide
    // in a client area of 800 makes it 1200, one 600 wide makes it 800.
    if (m_zoomIndex > 0) {
        m_view.SetDrawingSize(std::max(cw, level.width), std::max(ch, level.height));
    } else {
        m_view.SetDrawingSize(cw, ch);
    }
    m_drawing.SetViewSize(size);
    UpdateZoomButtons();
}

void TCpuPanelPresenter::UpdateZoomButtons() {
    if (m_mode == TCpuViewMode::BlockDiagram) {
        m_view.SetCommandEnabled(TCpuCommand::ZoomIn, m_diagram.ZoomInEnabled());
        m_view.SetCommandEnabled(TCpuCommand::ZoomOut, m_diagram.ZoomOutEnabled());
        return;
    }
    const float fit = FitSize();
    const auto level = [this](int i) { return m_levels[static_cast<std::size_t>(i)].size; };
    // The index test comes first and keeps index + 1 within the three levels. The last level is
    // tested as well because the next one may be too small to matter: with a fit of 10 and levels
    // 9 and 12, zooming in from level 0 stays possible thanks to the 12.
    m_view.SetCommandEnabled(TCpuCommand::ZoomIn,
                             m_zoomIndex <= 1 && (level(m_zoomIndex + 1) > fit || level(2) > fit));
    // A level no larger than the fitting size already shows the fitting size, so zooming out from
    // it would change nothing.
    m_view.SetCommandEnabled(TCpuCommand::ZoomOut, m_zoomIndex > 0 && level(m_zoomIndex) > fit);
}

void TCpuPanelPresenter::ZoomIn() {
    if (m_mode == TCpuViewMode::BlockDiagram) {
        const TCpu* cpu = Cpu();
        // The diagram has no sizes to step through; zooming in means taking the first skin listed
        // for the CPU, and zooming out means going back to "Default". Without skins nothing is
        // rebuilt.
        const auto skins = m_diagram.ListSkins(cpu != nullptr ? cpu->CpuName() : "");
        if (!skins.empty()) {
            m_diagram.SetSkinVariant(skins.front());
            RebuildBlockDiagram();
        }
        return;
    }
    if (m_zoomIndex >= 2) {
        return;
    }
    const float fit = FitSize();
    // With a fit of 10 and levels 9 and 12, the step from 0 reaches level 1, finds 9 below the fit
    // and goes on to level 2. Level 2 is not tested, so the index cannot pass the last level.
    ++m_zoomIndex;
    // A level smaller than the fitting size is skipped.
    if (m_zoomIndex < 2 && fit > m_levels[static_cast<std::size_t>(m_zoomIndex)].size) {
        ++m_zoomIndex;
    }
    Resize();
}

void TCpuPanelPresenter::ZoomOut() {
    if (m_mode == TCpuViewMode::BlockDiagram) {
        m_diagram.SetSkinVariant("Default");
        RebuildBlockDiagram();
        return;
    }
    if (m_zoomIndex <= 0) {
        return;
    }
    const float fit = FitSize();
    --m_zoomIndex;
    // The mirror of ZoomIn: from level 2, with a fit of 10 and level 1 at 9, the index drops on to
    // 0. Level 0 is accepted without a test and ends the descent.
    if (m_zoomIndex > 0 && fit > m_levels[static_cast<std::size_t>(m_zoomIndex)].size) {
        --m_zoomIndex;
    }
    Resize();
}

// --- desktop ---------------------------------------------------------------------------------

void TCpuPanelPresenter::SaveDesktop(TLines& lines) const {
    WriteDesktop(lines, m_mode, m_zoomIndex);
}

void TCpuPanelPresenter::LoadDesktop(TLinesView lines, int& cursor) {
    ApplyDesktop(ReadDesktop(lines, cursor));
}

// Reads the two fields in the order in which WriteDesktop writes them, moving one cursor along;
// keep both methods in step. A mode text that matches none of the known ones sets no mode, and
// ApplyDesktop then leaves the current view alone.
TCpuPanelDesktop TCpuPanelPresenter::ReadDesktop(TLinesView lines, int& cursor) {
    TCpuPanelDesktop desktop;
    const std::string mode = ReadStrField(lines, cursor, "CpuPanViewMode", "Default");
    for (int i = 0; i < 3; ++i) {
        if (mode == ViewModeTexts[i]) {
            desktop.mode = static_cast<TCpuViewMode>(i);
        }
    }
    // Only three zoom levels exist: a stored index beyond them (the field takes up to 255) or
    // below them is brought into range.
    const std::int32_t index = ReadIntField(lines, cursor, "ViewSizeIndex", 0);
    desktop.zoomIndex = std::clamp(index, 0, 2);
    return desktop;
}

void TCpuPanelPresenter::WriteDesktop(TLines& lines, TCpuViewMode mode, int zoomIndex) {
    WriteStrField(lines, "CpuPanViewMode", ViewModeTexts[static_cast<int>(mode)]);
    WriteStrField(lines, "ViewSizeIndex", std::to_string(zoomIndex));
}

void TCpuPanelPresenter::ApplyDesktop(const TCpuPanelDesktop& desktop) {
    if (desktop.mode) {
        SelectView(*desktop.mode);
    }
    // The index is just stored here; the next Resize applies it to the drawing.
    m_zoomIndex = desktop.zoomIndex;
}

// --- hints and the status line ---------------------------------------------------------------

std::string TCpuPanelPresenter::PinHint(int pinNo) {
    // Fills the status line as a side effect. For an unknown pin, or without a project, the hint
    // is empty and the status line keeps its former content.
    const TProject* project = Project();
    TPinInfo info;
    if (project == nullptr || !GetPinInfo(*project, pinNo, info)) {
        return {};
    }
    std::string pinText = std::to_string(pinNo);
    // Balls are known by their grid position and not by a running number, so the ball's name takes
    // the place of the pin number in both the status line and the hint.
    if (m_drawing.PackageType() == TPackageType::ptBGA) {
        int column = 0;
        int row = 0;
        m_drawing.GetPinBGACoord(pinNo, column, row);
        pinText = BGABallName(column, row);
    }
    m_status = {pinText, info.pinName, info.defaultName, info.users, info.hint};
    m_view.SetStatus(m_status);
    std::string hint = "Pin No.: " + pinText + "; ";
    // For pin 5 named LED, with default name PA0 and no user, the whole hint reads "Pin No.: 5;
    // User name: LED; Original name: PA0; Unused". If both names agree, the single "Name: " form
    // is used.
    hint += info.pinName != info.defaultName
                ? "User name: " + info.pinName + "; Original name: " + info.defaultName
                : "Name: " + info.pinName;
    hint += info.users == NoUser ? std::string("; Unused") : "; Used by: " + info.users;
    if (!info.hint.empty()) {
        hint += "; Description: " + info.hint;
    }
    return hint;
}

std::string TCpuPanelPresenter::ResourceHintOf(const std::string& name) {
    const TProject* project = Project();
    TResourceInfo info;
    if (project == nullptr || !GetResourceInfo(*project, name, info)) {
        return {};
    }
    m_status = {std::string(), name, info.defaultName, info.users, info.hint};
    m_view.SetStatus(m_status);
    std::string hint = name != info.defaultName
                           ? "User name: " + name + "; Original name: " + info.defaultName
                           : "Resource name: " + name;
    hint += info.users == NoUser ? std::string("; Unused") : "; Used by: " + info.users;
    if (!info.hint.empty()) {
        hint += "; Description: " + info.hint;
    }
    return hint;
}

std::string TCpuPanelPresenter::ResourceHint(int resNo) {
    return ResourceHintOf(GetBarButtonResource(resNo, true));
}

std::string TCpuPanelPresenter::PinIconHint(int pinNo) {
    const TProject* project = Project();
    TPinHint owner;
    if (project == nullptr || !GetPinHint(*project, pinNo, owner)) {
        return {};
    }
    m_status = {owner.isConnection ? "sig" : "bean", owner.name, owner.kind, owner.templateName,
                owner.text};
    m_view.SetStatus(m_status);
    return OwnerText(owner);
}

std::string TCpuPanelPresenter::OwnerHintText(std::string_view name, bool updateStatus) {
    const TProject* project = Project();
    TPinHint owner;
    // The name goes in as the resource to look up, with pin 0 saying that no pin is meant, and is
    // read back below as the name of the owner.
    owner.name = name;
    if (project == nullptr || !GetPinHint(*project, 0, owner)) {
        return {};
    }
    // A kind of "..." marks a resource used by several beans. The owner's text then stands alone
    // as the hint, since there is no single name and type to put into OwnerText.
    const bool several = owner.kind == "...";
    if (updateStatus) {
        m_status = {owner.isConnection ? "spec" : "bean", owner.name, owner.kind,
                    several ? std::string("more beans") : owner.templateName, owner.text};
        m_view.SetStatus(m_status);
    }
    if (several) {
        return owner.text;
    }
    return OwnerText(owner);
}

std::string TCpuPanelPresenter::ResourceIconHint(int resNo) {
    const std::string name = GetBarButtonResource(resNo, true);
    // Image 0 is the icon of a free resource: there is no owner to describe, so the hint is about
    // the resource itself.
    if (m_drawing.GetBarButtonImage(resNo) == 0) {
        return ResourceHintOf(name);
    }
    return OwnerHintText(name, true);
}

// Turns a button's text into a device name (resolve true) or into a default name (resolve false);
// a text already of the wanted sort is returned as it is. If device Leds has the default name PA,
// a button showing PA resolves to Leds, and one showing Leds gives PA when resolve is false. A
// text that matches no device comes back unchanged.
std::string TCpuPanelPresenter::GetBarButtonResource(int button, bool resolve) const {
    std::string name = m_drawing.GetBarButtonName(button);
    const TCpu* cpu = Cpu();
    if (cpu == nullptr) {
        return name;
    }
    if (resolve && !m_userNames) {
        // The texts are default names: the model's device of that default name.
        for (const std::string& device : ListedNames(cpu->FindDevices({}, {}, nullptr))) {
            if (cpu->GetDeviceDefaultName(device) == name) {
                return device;
            }
        }
        return name;
    }
    if (!resolve && m_userNames) {
        return cpu->GetDeviceDefaultName(name);
    }
    return name;
}

// --- the block diagram -------------------------------------------------------------------------

void TCpuPanelPresenter::LoadBlockDiagram() {
    // The diagram is built with empty hint texts; FillUsage supplies the owners' texts during the
    // refresh. Without a CPU the old diagram must not remain, so it is cleared.
    const TCpu* cpu = Cpu();
    if (cpu == nullptr) {
        m_diagram.Clear();
        return;
    }
    (void)m_diagram.Load(cpu->CpuName(), TCpuBlockDiagramModel(
                                             *cpu, [](std::string_view) { return std::string(); }));
}

void TCpuPanelPresenter::RebuildBlockDiagram() {
    // The guard is a named object so that it lasts to the end of the method. Loading has to come
    // before the refresh: EndUpdate compares the diagram's CPU and device names with the current
    // ones and would ask for another rebuild if they were stale.
    const TBusyGuard hourglass(true);
    m_diagram.Clear();
    LoadBlockDiagram();
    Refresh();
    Resize();
}

std::vector<TSkinMenuItem> TCpuPanelPresenter::BlockDiagramSkinMenu() const {
    if (Cpu() == nullptr || Project()->IsCpuPreview() || m_mode != TCpuViewMode::BlockDiagram) {
        return {};
    }
    return m_diagram.SkinMenu();
}

void TCpuPanelPresenter::BlockDiagramSkinChosen(const TSkinMenuItem& item) {
    if (m_diagram.ChooseSkin(item)) {
        RebuildBlockDiagram();
    }
}

// Tries the cases in order: a member menu for a right click, a change of skin for a double click,
// and then the choice of a bean for a bean position. False means that the click was not used here.
// Previews accept no clicks.
bool TCpuPanelPresenter::BlockDiagramClick(int element, TMouseButton button, TMouseShift shift,
                                           int x, int y) {
    const TProject* project = Project();
    const TCpu* cpu = Cpu();
    if (cpu == nullptr || project->IsCpuPreview() || m_mode != TCpuViewMode::BlockDiagram) {
        return false;
    }
    const TBlockDiagram& diagram = m_diagram.Diagram();
    int index = element;
    // A click on a label counts for the picture it belongs to. The parent may be missing too, so
    // the check for a negative index has to come after this step.
    if (index >= 0 && diagram.elements[static_cast<std::size_t>(index)].isLabel) {
        index = diagram.elements[static_cast<std::size_t>(index)].parent;
    }
    if (index < 0) {
        return false;
    }
    const TCpuBlockDiagramModel model(*cpu, [](std::string_view) { return std::string(); });
    // Copied and not referred to, because a rebuild replaces the diagram's elements while this
    // click is still being handled.
    const TBlockDiagElement e = diagram.elements[static_cast<std::size_t>(index)];
    const std::string name = m_diagram.ClickName(index, model);
    // Without bean positions a peripheral's picture lists its visible members, each with its
    // own context menu.
    if (!diagram.beanPositionsPresent && button == TMouseButton::Right &&
        e.mode == TBlockDiagImageMode::ImagePrph && e.devices.size() < 2 && model.IsDevice(name) &&
        !HasFeature(m_menuModel.Features(name), "VIS")) {
        std::vector<std::string> members = model.VisibleMembers(name);
        // Without visible members the visible cooperating devices take their place. If there are
        // none either, the click goes on to the cases below.
        if (members.empty()) {
            members = model.Cooperatives(name, "VIS");
        }
        if (!members.empty()) {
            const std::vector<TCpuMenuState> menus =
                m_menu.PrepareMemberMenus(members, e.devices, x, y);
            m_menuView->PopupMemberMenus(members, menus, x, y);
            return true;
        }
    }
    // Without bean positions a double click switches between the default drawing and its
    // variant, keeping the picture in view.
    if (!diagram.beanPositionsPresent && shift.doubleClick && !diagram.skin.empty()) {
        // Element numbers do not outlast the rebuild, but device names do, so the names are kept
        // to find the picture again in the new drawing.
        std::vector<std::string> devices = e.devices;
        if (m_diagram.ToggleSkin()) {
            RebuildBlockDiagram();
            CentreOnDevices(std::move(devices));
        }
        return true;
    }
    if (e.mode != TBlockDiagImageMode::BeanPos) {
        return false;
    }
    // Ctrl with the left button counts as a context click, as it does in IconClick.
    if (shift.ctrl || button != TMouseButton::Left) {
        return m_menu.SelectResourceOwner(2, x, y, e.devices, name, 0);
    }
    if (shift.doubleClick) {
        return m_menu.SelectResourceOwner(1, x, y, e.devices, name, 0);
    }
    (void)m_menu.SelectResourceOwner(0, x, y, e.devices, name, 0);
    if (!name.empty()) {
        SelectOwnerOf(0, name);
    }
    return true;
}

void TCpuPanelPresenter::CentreOnDevices(std::vector<std::string> devices) {
    const TCpu* cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    const TCpuBlockDiagramModel model(*cpu, [](std::string_view) { return std::string(); });
    // A single device without a picture is looked for through its members, as deep as it takes;
    // those searched are kept, because a pin and its peripheral may each be the other's only
    // cooperating device with neither drawn.
    std::vector<std::string> searched;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    while (!m_diagram.DevicesArea(devices, left, top, right, bottom)) {
        // Ends the search for an empty list, for several devices none of which could be placed,
        // and for a device seen before. If P and U are each other's only partner and neither is
        // drawn, P is searched, then U, and the return to P stops the loop with the view unmoved.
        if (devices.size() != 1 ||
            std::find(searched.begin(), searched.end(), devices.front()) != searched.end()) {
            return;
        }
        searched.push_back(devices.front());
        std::vector<std::string> members = model.VisibleMembers(devices.front());
        if (members.empty()) {
            members = model.Cooperatives(devices.front(), "VIS");
        }
        devices = std::move(members);
    }
    m_diagram.View().CentreOn(left, top, right, bottom);
}

void TCpuPanelPresenter::SetMenuView(ICpuMenuView& view) {
    // The view is held here and in the menu presenter, and both use it: this class asks it for the
    // cursor and the member menus. Setting one without the other would split the menu between two
    // views. The view has to outlive both.
    m_menuView = &view;
    m_menu.SetView(view);
}

void TCpuPanelPresenter::LocalMenuPopupOnDiagram(int element) {
    m_menu.diagramShown = true;
    m_menu.PopupOnDiagram(m_diagram.Diagram(), element);
}

void TCpuPanelPresenter::LocalMenuPopupOnPackage(int x, int y) {
    m_menu.diagramShown = false;
    int pin = 0;
    int button = 0;
    // While the drawing is hidden no hit test is made and pin and button stay 0, so the menu opens
    // with an empty resource, image -1 and no pin text.
    const THit hit = m_view.DrawingShown() ? m_drawing.HitTest(x, y, pin, button) : THit::None;
    const bool onButton = hit == THit::Button || hit == THit::ButtonIcon;
    m_menu.PopupOnPackage(hit, pin, onButton ? GetBarButtonResource(button, true) : std::string(),
                          onButton ? m_drawing.GetBarButtonImage(button) : -1,
                          pin > 0 ? m_drawing.GetPinName(pin) : std::string());
}

// --- clicks and hover ----------------------------------------------------------------------------

void TCpuPanelPresenter::SelectOwnerOf(int pin, std::string_view resource) {
    // Selects the owning bean in the project tree, by pin when pin is above 0 and by resource name
    // otherwise. An item without an owner, or a project without a tree, leaves the selection as it
    // is.
    TProject* project = Project();
    const TCpu* cpu = Cpu();
    if (project == nullptr || cpu == nullptr || project->IsCpuPreview()) {
        return;
    }
    const TPrjNode* owner = nullptr;
    if (pin > 0) {
        owner = cpu->GetPinSource(pin);
    } else {
        int kind = 0;
        owner = cpu->GetDeviceOwner(resource, kind);
        // A device of several beans has no one owner: the chooser of its beans picks one.
        if (kind == SharedUsageState && cpu->GetDeviceUsageState(resource) == SharedUsageState) {
            owner = nullptr;
        }
    }
    IProjectTree* tree = ProjectTreeOf(&project->Status());
    if (owner != nullptr && tree != nullptr) {
        (void)tree->SelectNode(*owner);
    }
}

void TCpuPanelPresenter::PinClick(TMouseButton button, TMouseShift, int pinNo, int, int) {
    if (button == TMouseButton::Left) {
        SelectOwnerOf(pinNo, {});
    }
}

void TCpuPanelPresenter::PinIconClick(TMouseButton button, TMouseShift shift, int pinNo, int, int) {
    IconClick(button, shift, pinNo, {});
}

// Serves pins and bar buttons alike: a pin comes with its number and an empty resource, a button
// with pin 0 and its resource name.
void TCpuPanelPresenter::IconClick(TMouseButton button, TMouseShift shift, int pinNo,
                                   const std::string& resource) {
    const TProject* project = Project();
    if (project == nullptr || Cpu() == nullptr || project->IsCpuPreview()) {
        return;
    }
    int x = 0;
    int y = 0;
    // The menu view's screen position is used rather than the coordinates of the click event,
    // since the chooser pops up at this point.
    m_menuView->CursorPos(x, y);
    if (shift.ctrl || button != TMouseButton::Left) {
        const bool selected = m_menu.SelectResourceOwner(2, x, y, {}, resource, pinNo);
        // The bean's own menu or the chooser stands in for the window's context menu.
        m_iconPressHandled = selected && button == TMouseButton::Right;
        return;
    }
    if (shift.doubleClick) {
        (void)m_menu.SelectResourceOwner(1, x, y, {}, resource, pinNo);
        return;
    }
    (void)m_menu.SelectResourceOwner(0, x, y, {}, resource, pinNo);
    // Follows even when the chooser has popped up; for a device shared by several beans
    // SelectOwnerOf selects nothing, so it does not get ahead of the user's choice.
    SelectOwnerOf(pinNo, resource);
}

// Reading the flag clears it, so one handled press holds back just one context menu and the next
// right click gets its own.
bool TCpuPanelPresenter::TakeIconPressHandled() {
    const bool handled = m_iconPressHandled;
    m_iconPressHandled = false;
    return handled;
}

void TCpuPanelPresenter::ResourceClick(TMouseButton button, TMouseShift shift, int resNo, int x,
                                       int y) {
    const TProject* project = Project();
    if (button != TMouseButton::Left || !m_view.DrawingShown() ||
        (project != nullptr && project->IsCpuPreview())) {
        return;
    }
    const std::string resource = GetBarButtonResource(resNo, true);
    // A double click asks for the structure of the resource and does not select its owner, even
    // when no handler is set.
    if (shift.doubleClick) {
        if (onShowStructure) {
            onShowStructure(resource, x, y);
        }
        return;
    }
    SelectOwnerOf(0, resource);
}

void TCpuPanelPresenter::ResourceIconClick(TMouseButton button, TMouseShift shift, int resNo, int x,
                                           int y) {
    // A free resource's icon has no bean to offer, so a click on it counts as a click on the
    // button.
    if (m_drawing.GetBarButtonImage(resNo) == 0) {
        ResourceClick(button, shift, resNo, x, y);
        return;
    }
    IconClick(button, shift, 0, GetBarButtonResource(resNo, true));
}

void TCpuPanelPresenter::MouseMoving(int, int, int, int resNo) {
    const TCpu* cpu = Cpu();
    // Mouse moves within one button end here, so its pins are collected once. Leaving the bar ends
    // here too and keeps the last highlight.
    if (resNo <= 0 || resNo == m_lastHoverButton || cpu == nullptr) {
        return;
    }
    m_drawing.SetUnlocked(false);
    // Must run before the hover button is remembered, because it resets that field to -1.
    const bool barCleared = ClearHighlights();
    if (m_drawing.PackageType() != TPackageType::ptBGA) {
        m_lastHoverButton = resNo;
        const std::string name = GetBarButtonResource(resNo, true);
        const TDeviceFeatureSet pinSet = FeatureSetOf({"ISPIN"});
        // Collects the pins to highlight: the device's own pin members, the pins cooperating with
        // its TIMER, T_CAP and ADC members, and those cooperating with the device itself. A pin
        // found twice does no harm, as it just gets the same colour again.
        std::vector<std::string> pins =
            ListedNames(cpu->GetDeviceMembers(name, pinSet, nullptr, {}));
        const auto addCooperatives = [&](const std::string& device) {
            for (const std::string& p :
                 ListedNames(cpu->GetDeviceCooperatives(device, pinSet, {}))) {
                pins.push_back(p);
            }
        };
        for (const TDeviceFeatureSet& required :
             {FeatureSetOf({"TIMER"}), FeatureSetOf({"T_CAP"})}) {
            for (const std::string& m :
                 ListedNames(cpu->GetDeviceMembers(name, required, nullptr, {}))) {
                addCooperatives(m);
            }
        }
        for (const std::string& m : ListedNames(cpu->GetDeviceMembers(
                 name, FeatureSetOf({"ADC"}), nullptr, FeatureSetOf({"INTERRUPT", "ISPIN"})))) {
            addCooperatives(m);
        }
        addCooperatives(name);
        for (const std::string& p : pins) {
            const int pin = cpu->GetPinNumber(p);
            // Names without a pin number in the current package are skipped.
            if (pin > 0) {
                m_drawing.SetPinColorType(pin, TColorType::coHighlight);
            }
        }
    }
    if (barCleared) {
        m_drawing.SetUnlocked(true);
    } else {
        m_drawing.PinsChanged();
    }
}

} // namespace ds
