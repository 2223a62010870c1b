/*
 * Fills the tool and bean image lists and maps icon names to image indexes. LoadBuiltIns comes
 * first: it lists the fixed images and then the named ones, whose names open m_names. After that
 * GetBeanImageIndex looks a name up there and, when it is new, searches the data folders and
 * appends picture and name together. The index of a name is 48 plus its place in m_names, so the
 * order of the tables and of loading matters, with or without a GUI list.
 */
#include "shell/bean_images.h"

#include "environment/catalogue.h"
#include "environment/saved_descr.h"
#include "foundation/ascii.h"
#include "foundation/bitmap_file.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "platform/path_resolver.h"

#include <exception>
#include <optional>

namespace ds {

// The order is the image index in the tool list. A name too many does not compile, but one too few
// leaves an empty name at the end, so change ToolImageCount together with the table.
static constexpr std::array<std::string_view, ToolImageCount> ToolNames = {
    "ARROWLEFT",  "ARROWRIGHT",   "FILEOPEN",   "_FILESAVE",  "GENERATE",     "CHECK",
    "HEADER",     "CODE",         "PRINTER",    "FONT",       "CLOSEFILE",    "UNDO",
    "REDO",       "FIND",         "REPLACE",    "EXTTOOL",    "QUEST_MARK",   "ASMBL",
    "VIW_PRJPAN", "VIW_BEANINSP", "VIW_CPUSTR", "VIW_RESMET", "VIW_DRVS",     "VIW_ERRORS",
    "VIW_EVENTS", "CPU_CHIP2",    "_OPENINTO",  "_OPTIONS",   "_FILESAVEALL", "_FILESAVEDALL"};

// The place in this table is the image index, so a new name in the middle shifts the ones after
// it: MORE must stay at 6, where GroupImage of the palette expects it. Repeated names such as
// QUEST_MARK (2 and 20) keep separate slots.
static constexpr std::array<std::string_view, FixedBeanImageCount> FixedNames = {
    "FREE",
    "ERROR!",
    "QUEST_MARK",
    "METHOD",
    "EVENT",
    "OK_STATE",
    "MORE",
    "ERROR2",
    "PROPERTY",
    "VCC",
    "GND",
    "ADDRBUS",
    "DATABUS",
    "ADDRDATA",
    "CTRL_BUS",
    "CHIP_SELECT",
    "DISABLED",
    "OTHER",
    "NIC",
    "_CONFIG",
    "QUEST_MARK",
    "_FPGA",
    "ARROWLEFT",
    "ARROWRIGHT",
    "_FLDR",
    "_SEL_NEVER",
    "_SEL_NO",
    "_SEL_ALWAYS",
    "_SEL_YES",
    "_PROGRAM",
    "_TOOL",
    "_GENER",
    "_FLDR_BUSY",
    "_FLDR_FULL",
    "_RESERVED1",
    "_RESERVED2",
    "_ENBL_NO_GEN",
    "_ENBL_SMART_GEN",
    "_ENBL_SMART_CHGEN",
    "_ENBL_ALW_GEN",
    "_UNUSED_IN",
    "_UNUSED_OUT",
    "_INIT_CODE",
    "_DOC_TXT",
    "_DOC_XML",
    "_DOC_PDF",
    "_DOC_HTM",
    "FREE"};

// These follow the 48 fixed images, so CPU_CHIP is 48 and USER_DEV, at place 22, is 48 + 22 = 70,
// the value of DefaultBeanImage. Insert nothing before USER_DEV without changing that constant.
static constexpr std::array<std::string_view, NamedBeanImageCount> NamedNames = {
    "CPU_CHIP", "CPU_CHIP2", "BITIO", "BITSIO",    "BYTEIO",     "BYTE2IO",  "WORDIO",   "EXTINT",
    "TMRCNTR",  "CLOCK",     "SDISP", "WATCHDOG",  "FILE",       "KEYBOARD", "SIGNAL",   "FLIPFLOP",
    "TIMEDATE", "EVCNTR",    "LCD",   "SIGNALMER", "PHONE",      "AD",       "USER_DEV", "BULBON",
    "RLEDON",   "GLEDON",    "KEY",   "SFC",       "UNSUPPORTED"};

static constexpr std::string_view IconsFolder = "Config\\Icons\\";
static constexpr std::string_view InstallIconsFolder = "Config\\KS\\";

const std::array<std::string_view, ToolImageCount>& ToolImageNames() noexcept {
    return ToolNames;
}

const std::array<std::string_view, FixedBeanImageCount>& FixedBeanImageNames() noexcept {
    return FixedNames;
}

const std::array<std::string_view, NamedBeanImageCount>& NamedBeanImageNames() noexcept {
    return NamedNames;
}

// With high colour "BITIO" becomes "_BITIO", while "_FLDR" stays as it is; without it both are
// returned unchanged.
std::string ImageVariant(std::string_view name, bool highColor) {
    if (!highColor || (!name.empty() && name.front() == '_')) {
        return std::string(name);
    }
    return "_" + std::string(name);
}

IBeanImageList::~IBeanImageList() = default;

// Works in two steps, so that the caller can tell a file found under no data root from one that
// was found but not read. On success problem is left untouched.
std::optional<std::string> ReadImageResource(std::string_view name, std::string& problem) {
    const std::string relative = std::string(ImagesFolder) + std::string(name) + ".png";
    TDataFiles& files = DataFiles();
    const std::optional<std::string> root = files.FindDataRoot(relative);
    if (!root) {
        problem = "Missing image file \"" + relative + "\"";
        return std::nullopt;
    }
    std::optional<std::string> bytes = files.OpenDataFile(*root + relative);
    if (!bytes) {
        problem = "Cannot read image file \"" + *root + relative + "\"";
    }
    return bytes;
}

namespace {

// The message of a list that could not be filled, with the file that stopped it.
std::string ListError(std::string_view text, const IBeanImageList& list) {
    const std::string problem = list.LastProblem();
    return problem.empty() ? std::string(text) : std::string(text) + "\n" + problem;
}

} // namespace

TBeanImages::TBeanImages(IBeanImageList* toolList, IBeanImageList* beanList, bool highColor)
    : m_toolList(toolList), m_beanList(beanList), m_highColor(highColor) {}

void TBeanImages::LoadBuiltIns() {
    std::string toolProblem;
    bool ok = true;
    // The first failure names its file; the names after it are still listed.
    std::string problem;
    {
        // Nothing changes the images folder while it is read: a name missing under the user's
        // root checks that folder's time once, not once per image, and the look that finds a
        // picture gives the date and size its read asks for.
        const TSteadyFolderTimes steady;
        const TSteadyDataRoots steadyRoots(DataFiles());
        if (m_toolList != nullptr) {
            m_toolList->Clear();
            for (const std::string_view name : ToolNames) {
                if (!m_toolList->AddResource(ImageVariant(name, m_highColor))) {
                    toolProblem = ListError(ToolImagesError, *m_toolList);
                    m_toolList->Clear();
                    break;
                }
            }
        }
        m_names.clear();
        // Keeps only the first failure. The list can be dereferenced here because a false never
        // comes without one: AddNamedBeanImage returns true when m_beanList is null.
        const auto note = [&](bool added) {
            if (!added && ok) {
                ok = false;
                problem = ListError(BeanImagesError, *m_beanList);
            }
        };
        if (m_beanList != nullptr) {
            m_beanList->Clear();
            for (const std::string_view name : FixedNames) {
                // After a failure the remaining fixed pictures are skipped, as the list is emptied
                // at the end anyway. The loop over NamedNames has no such test, because it must
                // also fill m_names.
                if (ok) {
                    note(m_beanList->AddResource(ImageVariant(name, m_highColor)));
                }
            }
        }
        for (const std::string_view name : NamedNames) {
            note(AddNamedBeanImage(name));
        }
    }
    // The boxes wait until the block has ended, so the steady folder times and data roots are no
    // longer held while a message is open.
    if (!toolProblem.empty()) {
        (void)ShowMessageBox(INTERNAL_ERROR, toolProblem);
    }
    if (!ok) {
        (void)ShowMessageBox(INTERNAL_ERROR, problem);
        m_beanList->Clear();
    }
}

bool TBeanImages::AddNamedBeanImage(std::string_view name) {
    const bool added =
        m_beanList == nullptr || m_beanList->AddResource(ImageVariant(name, m_highColor));
    // The name keeps its index even when its picture is missing.
    m_names.emplace_back(name);
    return added;
}

// Compares without regard to case and takes the first match. The fixed images are not searched, so
// "MORE" gives -1 until an icon of that name is loaded.
int TBeanImages::FindLoadedBeanImage(std::string_view name) const {
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (SameText(m_names[i], name)) {
            return FirstNamedBeanImage + static_cast<int>(i);
        }
    }
    return -1;
}

// The reverse of FindLoadedBeanImage: 48 gives "CPU_CHIP", and 77 (48 + 29) the first icon loaded
// after the built-in names. An index below 48 makes k negative, which must be caught before the
// cast to an unsigned type.
std::string TBeanImages::GetBeanImageName(int index) const {
    const int k = index - FirstNamedBeanImage;
    if (k < 0 || static_cast<std::size_t>(k) >= m_names.size()) {
        return {};
    }
    return m_names[static_cast<std::size_t>(k)];
}

// The cache knows the icon name only, not its folder: when two folders hold an icon of the same
// name, the one loaded first serves both. A failed load records no name, so the next call searches
// for the file again.
int TBeanImages::GetBeanImageIndex(std::string_view folder, std::string_view iconName) {
    if (iconName.empty()) {
        return DefaultBeanImage;
    }
    if (const int found = FindLoadedBeanImage(iconName); found >= 0) {
        return found;
    }
    TDataFiles& files = DataFiles();
    std::string f = folder.empty() || IsPathSeparator(folder.back()) ? std::string(folder)
                                                                     : std::string(folder) + "\\";
    const std::string file = std::string(iconName) + ".bmp";
    // The folder is tried as given, then below "CPUs\", then below "Beans\". If none has the file,
    // f stays unchanged, the search below fails as well, and the installation's own icon folder is
    // the last resort.
    if (!files.FindDataRoot(f + file)) {
        if (files.FindDataRoot("CPUs\\" + f + file)) {
            f = "CPUs\\" + f;
        } else if (files.FindDataRoot("Beans\\" + f + file)) {
            f = "Beans\\" + f;
        }
    }
    try {
        if (const auto root = files.FindDataRoot(f + file)) {
            return LoadIconFile(*root + f, iconName);
        }
        const std::string installed = InstallRoot() + std::string(InstallIconsFolder);
        if (!files.DataFileExists(installed + file)) {
            return DefaultBeanImage;
        }
        return LoadIconFile(installed, iconName);
    } catch (const std::exception&) {
        // A broken icon only costs its picture: the bean shows the default image.
        return DefaultBeanImage;
    }
}

// The folder must be a full path that ends with a separator, as the name is simply appended.
int TBeanImages::LoadIconFile(const std::string& folder, std::string_view name) {
    TDataFiles& files = DataFiles();
    std::string full = folder + std::string(name) + ".bmp";
    const std::string variant = folder + ImageVariant(name, m_highColor) + ".bmp";
    // With high colour "_X.bmp" beside "X.bmp" supplies the picture, but the icon is still
    // recorded as "X", the name that callers ask for.
    if (variant != full && files.DataFileExists(variant)) {
        full = variant;
    }
    const std::optional<std::string> bytes = files.OpenDataFile(full);
    if (!bytes) {
        return DefaultBeanImage;
    }
    const std::optional<TBitmap> bitmap = DecodeBitmap(*bytes);
    if (!bitmap) {
        return DefaultBeanImage;
    }
    // Without a GUI list the index is counted: with the 29 built-in names loaded, the next icon
    // gets 48 + 29 = 77.
    const int index = m_beanList != nullptr
                          ? m_beanList->AddBitmap(*bitmap)
                          : FirstNamedBeanImage + static_cast<int>(m_names.size());
    if (index < 0) {
        return DefaultBeanImage;
    }
    // The name is added only after its picture was accepted. Later calls compute the index from
    // the name's place, so a name without a picture would shift the icons loaded after it.
    m_names.emplace_back(name);
    return index;
}

void TBeanImages::LoadUserIcons() {
    const std::vector<std::string> icons =
        DataFiles().FindDataFiles(std::string(IconsFolder) + "*.bmp", 0, true);
    const auto listed = [&icons](std::string_view name) {
        for (const std::string& icon : icons) {
            if (SameText(icon, name)) {
                return true;
            }
        }
        return false;
    };
    // The list is walked from its end, which decides the index each new icon gets. "_X.bmp" is
    // skipped when "X.bmp" is listed in the same directory, because LoadIconFile picks that
    // variant itself; otherwise it would take a second index under the name "_X". A "_X.bmp" that
    // stands alone is loaded under its own name.
    for (auto it = icons.rbegin(); it != icons.rend(); ++it) {
        const TSplitFileName split = SplitFileName(*it);
        if (!split.name.empty() && split.name.front() == '_' &&
            listed(split.directory + split.name.substr(1))) {
            continue;
        }
        (void)GetBeanImageIndex(IconsFolder, FileNameNoExt(split.name));
    }
}

void TBeanImages::PreloadCatalogueIcons() {
    const auto preload = [this](const std::optional<TCatalogueList>& list, std::string_view dir) {
        if (!list) {
            return;
        }
        // As the first icon of a name wins, the entry nearest the end of the list supplies the
        // picture when several share an icon name. Entries without a description are passed over.
        // The folder is given without a closing separator, which GetBeanImageIndex adds.
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if (it->Descr) {
                (void)GetBeanImageIndex(std::string(dir) + it->Descr->DeviceName,
                                        it->Descr->IconName);
            }
        }
    };
    preload(Catalogue().InstalledBeans, "Beans\\");
    preload(Catalogue().InstalledCpus, "CPUs\\");
}

} // namespace ds
