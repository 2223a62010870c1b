/*
 * Turns the XML text of a block diagram into a flat, layer-ordered list of elements that refer to
 * one another by index. ReadBlockDiagram makes one TReader, which walks the tags once; its tag
 * handlers build an element, settle its parent, then its position, and hand it to Insert, which
 * keeps the stacking order. Pictures are loaded along the way into a cache shared by the whole
 * process, and elements hold only cache indexes. An exception during reading drops the partial
 * diagram and yields one with just an error label. The extent is computed last, when all positions
 * are known.
 */
#include "cpuviews/block_diagram.h"

#include "foundation/ascii.h"
#include "foundation/number_conv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_reader.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace ds {

IBlockDiagramCpu::~IBlockDiagramCpu() = default;

namespace {

constexpr int ExtentMargin = 10;
// The skin, which ends in a backslash, and then the picture's file name are appended to this.
constexpr std::string_view PictureFolder = "Config\\KS\\BlckDiag\\";

struct TPictureCache {
    // Entries are only ever appended, so an index handed out stays good for the life of the
    // process.
    std::vector<TBlockDiagPicture> pictures;
    std::map<std::string, int> index; // upper-cased file name -> picture
    // Counts attempts to read a file, so one that turns out not to be a bitmap is counted too.
    int loads = 0;
};

TPictureCache& Pictures() {
    static TPictureCache cache;
    return cache;
}

// The attributes of one tag, looked up ignoring case.
class TAttributes {
public:
    // Parallel lists: values[i] belongs to names[i]. ReadXmlTagEnd fills both.
    std::vector<std::string> names;
    std::vector<std::string> values;

    // The first match wins when a tag repeats an attribute.
    [[nodiscard]] std::optional<std::string> Get(std::string_view name) const {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (SameText(names[i], name)) {
                return values[i];
            }
        }
        return std::nullopt;
    }
    // The fallback stands in only for an absent attribute; one that is present but empty gives the
    // empty string.
    [[nodiscard]] std::string Text(std::string_view name, std::string_view fallback) const {
        return Get(name).value_or(std::string(fallback));
    }
    // A whole-number attribute in the standard integer form of data files; the default when
    // absent or not such a number.
    [[nodiscard]] std::int64_t Int(std::string_view name, std::int64_t fallback) const {
        const auto text = Get(name);
        return text ? TryStrToInt64(*text).value_or(fallback) : fallback;
    }
    // Clamps before narrowing, so a huge number in the file becomes 1000000 or -1000000 instead of
    // wrapping when cast to int.
    [[nodiscard]] int Int32(std::string_view name, int fallback) const {
        return static_cast<int>(std::clamp<std::int64_t>(Int(name, fallback), -1000000, 1000000));
    }
    // A real in the float form of data files ("." as the point whatever the locale); the
    // default when absent or not such a number.
    [[nodiscard]] double Real(std::string_view name, double fallback) const {
        const auto text = Get(name);
        const auto value = text ? TryStrToFloat(*text) : std::nullopt;
        return value ? static_cast<double>(*value) : fallback;
    }
};

// Spaces around an item are trimmed and empty items dropped: "A, ,B," gives "A" and "B", and an
// empty text gives no items.
std::vector<std::string> SplitCommas(std::string_view text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        std::string_view item = text.substr(start, end - start);
        while (!item.empty() && item.front() == ' ') {
            item.remove_prefix(1);
        }
        while (!item.empty() && item.back() == ' ') {
            item.remove_suffix(1);
        }
        if (!item.empty()) {
            items.emplace_back(item);
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return items;
}

// Good for a single Read, which moves the diagram out. The CPU model and the install root are held
// by reference and must outlive the reader.
class TReader {
public:
    TReader(std::string_view text, const IBlockDiagramCpu& cpu, const std::string& installRoot)
        : m_cursor{text}, m_cpu(cpu), m_installRoot(installRoot) {}

    TBlockDiagram Read() {
        try {
            ReadAll();
        } catch (const std::exception& e) {
            // The number is the count of line feeds before the cursor, so it starts at 0: an error
            // on the third line reads "at line:2". The position is capped at the text's size to
            // keep the iterator in range.
            const auto lineFeeds = std::count(
                m_cursor.text.begin(),
                m_cursor.text.begin() +
                    static_cast<std::ptrdiff_t>(std::min(m_cursor.pos, m_cursor.text.size())),
                '\n');
            return BlockDiagramError("at line:" + std::to_string(lineFeeds) + " " + e.what());
        }
        ComputeExtent();
        return std::move(m_diagram);
    }

private:
    void ReadAll() {
        SkipXmlText(m_cursor);
        // A self-closed root is treated like a foreign one: the diagram stays empty, without an
        // error and with its extent width at -1.
        if (!SameText(ReadXmlTagName(m_cursor), "blockdiagram") || ReadXmlTagEnd(m_cursor)) {
            return; // not a diagram: nothing is drawn
        }
        SkipXmlText(m_cursor);
        // Options are recognized only as the first element. Their skin and coordinate mode must be
        // known before any picture path or position is worked out.
        const std::size_t beforeOptions = m_cursor.pos;
        if (SameText(ReadXmlTagName(m_cursor), "Options")) {
            TAttributes options;
            if (!ReadXmlTagEnd(m_cursor, &options.names, &options.values)) {
                SkipXmlElement(m_cursor, "Options", true);
            }
            std::string skin = options.Text("skin", "default");
            if (!skin.ends_with('\\')) {
                skin += '\\';
            }
            m_diagram.skin = skin;
            // Whatever value is not "false" switches relative coordinates on.
            m_diagram.relativeCoords =
                !SameText(options.Text("UseRelativeCoords", "false"), "false");
        } else {
            // The tag just read was a normal element, so the cursor goes back for the loop below
            // to read it again with its attributes.
            m_cursor.pos = beforeOptions;
        }
        while (true) {
            SkipXmlText(m_cursor);
            // A text that ends without the closing root tag is accepted as complete.
            if (m_cursor.AtEnd()) {
                return;
            }
            const std::string tag = ReadXmlTagName(m_cursor);
            if (tag.empty()) {
                throw std::runtime_error("Error in XML format, tag name not found");
            }
            TAttributes attributes;
            const bool selfClosed = ReadXmlTagEnd(m_cursor, &attributes.names, &attributes.values);
            if (SameText(tag, "/blockdiagram")) {
                return;
            }
            if (SameText(tag, "i")) {
                ReadImage(attributes, selfClosed);
            } else if (SameText(tag, "d")) {
                ReadLabel(attributes);
            } else if (SameText(tag, "c")) {
                ReadBeanPosition(attributes);
            } else if (SameText(tag, "l")) {
                ReadLine(attributes);
            } else if (SameText(tag, "/i")) {
                // Leaving an image makes its parent the scope again. An unmatched "/i" at top
                // level has nothing to leave and is ignored.
                if (m_scope >= 0) {
                    m_scope = m_diagram.elements[static_cast<std::size_t>(m_scope)].parent;
                }
            } else if (!tag.starts_with('/') && !selfClosed) {
                SkipXmlElement(m_cursor, tag, true);
            }
        }
    }

    TBlockDiagElement& At(int index) { return m_diagram.elements[static_cast<std::size_t>(index)]; }

    // A new element named prefix + v, checked as the component library checks control names.
    TBlockDiagElement NewElement(std::string_view prefix, const TAttributes& attributes) {
        TBlockDiagElement element;
        element.name = std::string(prefix) + attributes.Text("v", "@");
        if (!IsIdentifier(element.name)) {
            throw std::runtime_error("'" + element.name + "' is not a valid component name");
        }
        if (m_diagram.Find(element.name) >= 0) {
            throw std::runtime_error("A component named " + element.name + " already exists");
        }
        element.visible = !SameText(attributes.Text("vis", "true"), "false");
        return element;
    }

    // The parent named by "b", else the enclosing "i" element.
    int ParentOf(const TAttributes& attributes) const {
        if (const auto b = attributes.Get("b")) {
            const int found = m_diagram.Find("I_" + *b);
            if (found >= 0) {
                return found;
            }
        }
        return m_scope;
    }

    // Needs element.parent to be set already. The parent's own position is absolute by now, so
    // adding it once is enough at any depth: a parent at 100 and x="5" give 105.
    void Place(TBlockDiagElement& element, const TAttributes& attributes) {
        element.left = attributes.Int32("x", 0);
        element.top = attributes.Int32("y", 0);
        if (m_diagram.relativeCoords && element.parent >= 0) {
            element.left += At(element.parent).left;
            element.top += At(element.parent).top;
        }
    }

    std::string PicturePath(std::string_view name) const {
        return ResolveUnderRoot(m_installRoot,
                                std::string(PictureFolder) + m_diagram.skin + std::string(name));
    }

    // The normal picture must exist, else loading throws and ends the reading. The highlighted
    // "_h" one is optional, and without it the index stays -1.
    void LoadPictures(TBlockDiagElement& element, std::string_view name) {
        element.pictureIndex = LoadBlockDiagBitmap(PicturePath(std::string(name) + ".bmp"));
        const std::string highlight = PicturePath(std::string(name) + "_h.bmp");
        if (FileExists(highlight)) {
            element.highlightPictureIndex = LoadBlockDiagBitmap(highlight);
        }
    }

    // Resolves the comma-separated devices; the hint collects one line per known device.
    std::string CollectDevices(TBlockDiagElement& element, std::string_view list,
                               bool unknownIsError) {
        const std::vector<std::string> items = SplitCommas(list);
        std::string hint;
        for (const std::string& item : items) {
            const std::string device = m_cpu.ResolveDeviceName(item);
            if (!m_cpu.IsDevice(device)) {
                if (unknownIsError) {
                    throw std::runtime_error("Unknown peripheral name: " + item);
                }
                continue;
            }
            element.devices.push_back(device);
            hint += device + ": " + m_cpu.DeviceHint(device) + "\r\n";
        }
        if (hint.ends_with("\r\n")) {
            hint.resize(hint.size() - 2);
        }
        // The heading depends on how many names were listed, not on how many were known.
        if (!hint.empty() && items.size() > 1) {
            hint = "Device operates in the following modes:\r\n" + hint;
        }
        return hint;
    }

    void ReadImage(const TAttributes& attributes, bool selfClosed) {
        TBlockDiagElement element = NewElement("I_", attributes);
        // The mode is decided by "v" as written, while the devices come from "mn" after resolving;
        // without "mn" the "v" serves as the only device list.
        const std::string v = attributes.Text("v", "@");
        element.mode =
            m_cpu.IsDevice(v) ? TBlockDiagImageMode::ImagePrph : TBlockDiagImageMode::Image;
        const std::string hint = CollectDevices(element, attributes.Text("mn", v), false);
        if (!hint.empty()) {
            element.hint = hint;
            // Kept apart from the shown hint so that SetBlockDiagUsageHint can bring it back when
            // no bean uses the element.
            element.originalHint = hint;
        }
        element.group = attributes.Text("g", "");
        element.layer = attributes.Int("l", ImageLayer);
        const std::string picture = attributes.Text("i", "");
        // A frame records no image name, but its picture file is still loaded below and supplies
        // the default size.
        if (StartsText("rect", picture)) {
            element.drawFrame = true;
        } else {
            element.imageName = picture;
        }
        element.parent = ParentOf(attributes);
        static constexpr std::string_view BlockParts[] = {"blockLeftUp", "blockUp", "blockRightUp",
                                                          "blockRight", "blockRightDown"};
        // These parts of a block carry their owner's "v" in the group attribute. They become
        // children of that image, so relative coordinates count from it, and the group is cleared
        // even when no owner is found. The names are matched with exact case.
        if (std::find(std::begin(BlockParts), std::end(BlockParts), picture) !=
            std::end(BlockParts)) {
            const int owner = m_diagram.Find("I_" + element.group);
            if (owner >= 0) {
                element.parent = owner;
            }
            element.group.clear();
        }
        // Without a picture the size stays 0 by 0 and "w" and "h" are not looked at.
        if (!picture.empty()) {
            LoadPictures(element, picture);
            // The reference is taken after both pictures are loaded, since a further load may
            // reallocate the cache's vector and leave it dangling.
            const TBitmap& bitmap = GetBlockDiagPicture(element.pictureIndex).bitmap;
            element.width = attributes.Int32("w", bitmap.Width);
            element.height = attributes.Int32("h", bitmap.Height);
        }
        Place(element, attributes);
        const int index = Insert(std::move(element));
        // An image with content becomes the default parent of what follows, until its closing tag.
        if (!selfClosed) {
            m_scope = index;
        }
    }

    void ReadLabel(const TAttributes& attributes) {
        // A hidden label is left out altogether, before its name is checked, so it neither takes
        // the name nor raises an error.
        if (SameText(attributes.Text("vis", "true"), "false")) {
            return;
        }
        TBlockDiagElement element = NewElement("L_", attributes);
        element.isLabel = true;
        element.parent = ParentOf(attributes);
        // Copies the hint as it stands now; later changes to the parent's hint do not reach the
        // label through this code.
        if (element.parent >= 0) {
            element.hint = At(element.parent).hint;
        }
        Place(element, attributes);
        // Without "te" the label shows its full name, "L_" prefix included.
        element.text = attributes.Text("te", element.name);
        const std::int64_t size = attributes.Int("s", DefaultBlockDiagFontIndex);
        // Guards the table lookup below, where index 1 is the first entry; the default 2 gives 8
        // points.
        if (size < 1 || size > 7) {
            throw std::runtime_error("Invalid font size index " + attributes.Text("s", "") +
                                     " of label " + element.name);
        }
        element.fontSize = BlockDiagFontSizes[size - 1];
        element.bold = attributes.Text("bo", "") == "1";
        element.fontColor = static_cast<std::uint32_t>(attributes.Int("c", 0)) & 0xFFFFFFU;
        element.layer = attributes.Int("l", LabelLayer);
        // A label's size is its text's, which only the window can measure.
        element.width = static_cast<int>(element.text.size()) * element.fontSize * 2 / 3;
        element.height = element.fontSize * 3 / 2;
        const bool percent = element.text == "%";
        if (percent) {
            element.rightJustified = true;
            // A "%" label belongs to a peripheral, so a parent without devices counts as an error
            // in the file.
            if (element.parent < 0 || At(element.parent).devices.empty()) {
                throw std::runtime_error(
                    "Label " + element.name +
                    " does not contain proper link to existing parent peripheral");
            }
        }
        const int index = Insert(std::move(element));
        // Recorded only now because Insert decides the index; later insertions move it along.
        if (percent) {
            m_diagram.percentLabels.push_back(index);
        }
    }

    // A marker needs a picture and at least one device, and each device it lists must be known;
    // otherwise the whole diagram becomes an error. Its size is that of the bitmap, with no "w" or
    // "h" to change it.
    void ReadBeanPosition(const TAttributes& attributes) {
        TBlockDiagElement element = NewElement("C_", attributes);
        element.mode = TBlockDiagImageMode::BeanPos;
        const std::string picture = attributes.Text("i", "");
        if (picture.empty()) {
            throw std::runtime_error("No image defined:");
        }
        element.imageName = picture;
        LoadPictures(element, picture);
        const TBitmap& bitmap = GetBlockDiagPicture(element.pictureIndex).bitmap;
        element.width = bitmap.Width;
        element.height = bitmap.Height;
        element.parent = ParentOf(attributes);
        Place(element, attributes);
        element.layer = attributes.Int("l", BeanPosLayer);
        const std::string list = attributes.Text("mn", "");
        const std::string hint = CollectDevices(element, list, true);
        element.originalHint = hint;
        element.hint = hint;
        if (element.devices.empty()) {
            throw std::runtime_error("Unknown peripheral: \"" + list + "\" in " + element.name);
        }
        // Copied because the element, with its list, is moved away before the index for the map is
        // known.
        const std::vector<std::string> devices = element.devices;
        const int index = Insert(std::move(element));
        for (const std::string& device : devices) {
            m_diagram.deviceMap.emplace_back(device, index);
        }
        m_diagram.beanPositionsPresent = true;
    }

    // Stores a line as its bounding box plus two direction flags, as a box alone cannot tell which
    // diagonal is meant. With r="180" and s="10", dx is -10 and dy rounds to 0: the box moves 10
    // to the left, is 10 by 1, and is marked leftward.
    void ReadLine(const TAttributes& attributes) {
        TBlockDiagElement element = NewElement("X_", attributes);
        element.mode = TBlockDiagImageMode::Line;
        element.isLine = true;
        element.parent = ParentOf(attributes);
        if (element.parent >= 0) {
            element.hint = At(element.parent).hint;
        }
        Place(element, attributes);
        element.angle = attributes.Real("r", 0);
        element.length = attributes.Real("s", 10);
        const double radians = element.angle * std::numbers::pi / 180.0;
        // Halves go to the even neighbour (the default rounding mode); a length beyond the
        // plane is cut rather than overflowing an integer.
        const auto nearest = [](double v) {
            return static_cast<int>(std::nearbyint(std::clamp(v, -1.0e6, 1.0e6)));
        };
        const int dx = nearest(std::cos(radians) * element.length);
        const int dy = nearest(std::sin(radians) * element.length);
        if (dx < 0) {
            element.left += dx;
            element.lineLeftward = true;
        }
        if (dy < 0) {
            element.top += dy;
            element.lineUpward = true;
        }
        // At least 1, so horizontal and vertical lines keep a box with an area.
        element.width = std::max(1, std::abs(dx));
        element.height = std::max(1, std::abs(dy));
        element.lineColor = static_cast<std::uint32_t>(attributes.Int("c", 0)) & 0xFFFFFFU;
        element.layer = attributes.Int("l", LineLayer);
        Insert(std::move(element));
    }

    // Inserts keeping the list ordered by ascending layer, later ones of equal layer above;
    // returns the new index and moves the indexes that pointed past it.
    int Insert(TBlockDiagElement element) {
        auto& elements = m_diagram.elements;
        // Searches from the top and stops at the first layer that is not greater: with layers 0,
        // 0, 1, a new element of layer 0 goes to index 2, and the old index 2 becomes 3.
        std::size_t at = elements.size();
        while (at > 0 && elements[at - 1].layer > element.layer) {
            --at;
        }
        const int index = static_cast<int>(at);
        // An index of -1, meaning none, is below every position and so stays as it is.
        const auto shift = [index](int& i) {
            if (i >= index) {
                ++i;
            }
        };
        for (TBlockDiagElement& e : elements) {
            shift(e.parent);
        }
        for (int& label : m_diagram.percentLabels) {
            shift(label);
        }
        for (auto& entry : m_diagram.deviceMap) {
            shift(entry.second);
        }
        shift(m_scope);
        elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(at), std::move(element));
        return index;
    }

    // Invisible elements count too. A single element at 20, 30 of size 100 by 50 gives an origin
    // of 10, 20 and an extent of 120 by 70. An empty diagram keeps the defaults.
    void ComputeExtent() {
        if (m_diagram.elements.empty()) {
            return;
        }
        int left = 65535;
        int top = 65535;
        int right = 0;
        int bottom = 0;
        for (const TBlockDiagElement& e : m_diagram.elements) {
            left = std::min(left, e.left);
            top = std::min(top, e.top);
            right = std::max(right, e.Right());
            bottom = std::max(bottom, e.Bottom());
        }
        m_diagram.extentLeft = left - ExtentMargin;
        m_diagram.extentTop = top - ExtentMargin;
        m_diagram.extentWidth = right - left + 2 * ExtentMargin;
        m_diagram.extentHeight = bottom - top + 2 * ExtentMargin;
    }

    TXmlCursor m_cursor;
    const IBlockDiagramCpu& m_cpu;
    const std::string& m_installRoot;
    TBlockDiagram m_diagram;
    // Index of the image whose content is being read, or -1 at top level. Insert shifts it like
    // the other stored indexes.
    int m_scope = -1;
};

} // namespace

// Compares names ignoring case and returns -1 when there is none. While a diagram is being read,
// the index holds only until the next insertion.
int TBlockDiagram::Find(std::string_view name) const {
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (SameText(elements[i].name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The first line names a corner, left or right and then up or down, whose pixel gives the
// transparent color. Other text, or a bitmap without pixels, leaves the picture opaque.
void SetBlockDiagTransparency(TBlockDiagPicture& picture, std::string_view trnText) {
    const std::size_t end = trnText.find_first_of("\r\n");
    const std::string_view first = trnText.substr(0, end);
    const TBitmap& b = picture.bitmap;
    picture.transparent = false;
    if (b.Width <= 0 || b.Height <= 0) {
        return;
    }
    int x = -1;
    int y = -1;
    if (SameText(first, "LU")) {
        x = 0;
        y = 0;
    } else if (SameText(first, "RU")) {
        x = b.Width - 1;
        y = 0;
    } else if (SameText(first, "LD")) {
        x = 0;
        y = b.Height - 1;
    } else if (SameText(first, "RD")) {
        x = b.Width - 1;
        y = b.Height - 1;
    } else {
        return;
    }
    picture.transparent = true;
    picture.transparentColor = b.Pixel(x, y);
}

int LoadBlockDiagBitmap(const std::string& file) {
    TPictureCache& cache = Pictures();
    const std::string key = UpperCase(file);
    // A hit returns without touching the disk, so a file changed after its first load is not read
    // again.
    if (const auto found = cache.index.find(key); found != cache.index.end()) {
        return found->second;
    }
    if (!FileExists(file)) {
        // Failures are not remembered; the next request for the same file tries again.
        throw std::runtime_error("File not found: " + file);
    }
    ++cache.loads;
    auto bitmap = LoadBitmapFromFile(file);
    if (!bitmap) {
        throw std::runtime_error("Invalid bitmap file: " + file);
    }
    TBlockDiagPicture picture;
    picture.bitmap = std::move(*bitmap);
    std::string trn = file;
    // Swaps the extension, so "a.bmp" looks for "a.trn" and a highlighted "a_h.bmp" has a
    // companion of its own, "a_h.trn".
    if (const std::size_t dot = trn.rfind('.'); dot != std::string::npos) {
        trn.resize(dot);
    }
    trn += ".trn";
    try {
        if (FileExists(trn)) {
            SetBlockDiagTransparency(picture, ReadFileBytes(trn));
        }
    } catch (const std::exception&) {
        picture.transparent = false; // an unreadable companion counts as none
    }
    cache.pictures.push_back(std::move(picture));
    const int index = static_cast<int>(cache.pictures.size()) - 1;
    cache.index.emplace(key, index);
    return index;
}

// Throws std::out_of_range for an unknown index, including the -1 of an element without a picture.
// Do not keep the reference across a load, which may move the pictures.
const TBlockDiagPicture& GetBlockDiagPicture(int index) {
    return Pictures().pictures.at(static_cast<std::size_t>(index));
}

int BlockDiagPictureCount() {
    return static_cast<int>(Pictures().pictures.size());
}

int BlockDiagPictureLoads() {
    return Pictures().loads;
}

TBlockDiagram ReadBlockDiagram(std::string_view text, const IBlockDiagramCpu& cpu,
                               const std::string& installRoot) {
    return TReader(text, cpu, installRoot).Read();
}

// The label sits at 0, 0 and the extent is exactly its estimated size, without the margin that
// ComputeExtent adds.
TBlockDiagram BlockDiagramError(const std::string& message) {
    TBlockDiagram diagram;
    TBlockDiagElement label;
    label.isLabel = true;
    label.name = "ErrorLabel";
    label.text = "ERROR: " + message;
    label.bold = true;
    label.fontSize = ErrorLabelFontSize;
    label.width = static_cast<int>(label.text.size()) * ErrorLabelFontSize * 2 / 3;
    label.height = ErrorLabelFontSize * 3 / 2;
    diagram.elements.push_back(std::move(label));
    diagram.extentWidth = diagram.elements.front().width;
    diagram.extentHeight = diagram.elements.front().height;
    diagram.error = message;
    return diagram;
}

// The variant follows directly, with no separator, and an empty one gives the plain name.
std::string BlockDiagramFileName(std::string_view cpu, std::string_view variant) {
    return "CPUs\\" + std::string(cpu) + "\\" + std::string(cpu) + "_BlockDiagram" +
           std::string(variant) + ".xml";
}

// In use, the hint is the text plus the devices in reverse order: text "T" with devices A and B
// gives "T", then "Peripherals: B, A." on a new line. Not in use, a non-empty text replaces the
// original hint for good, and an empty one just restores it.
void SetBlockDiagUsageHint(TBlockDiagElement& element, bool used, const std::string& text) {
    if (used) {
        element.hint = text;
        if (!element.devices.empty()) {
            element.hint += "\r\nPeripheral";
            if (element.devices.size() > 1) {
                element.hint += "s";
            }
            element.hint += ": ";
            for (auto it = element.devices.rbegin(); it != element.devices.rend(); ++it) {
                if (it != element.devices.rbegin()) {
                    element.hint += ", ";
                }
                element.hint += *it;
            }
            element.hint += ".";
        }
        return;
    }
    if (!text.empty()) {
        element.originalHint = text;
    }
    element.hint = element.originalHint;
}

} // namespace ds
