#include "shell/ui/tool_button_icon.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QList>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

namespace {

// One picture of the style's icon: its file and the size and state the style adds it with.
struct TIconPicture {
    QString file;
    int size = 0;
    QIcon::State state = QIcon::Off;
};

// The tool bar's icons the style makes of its own pictures, each with the name its files start
// with (and that of the files the "on" state shows, for the folder) and the sizes it adds in its
// order (a 0 ends them), each picture square at its size. The others the style draws or adds
// otherwise (the apply icon's pictures are narrower than their size, which the style's icon
// takes as it reads them), and in a right-to-left layout it may mirror them: there the style
// makes them.
struct TStylePictures {
    QStyle::StandardPixmap which;
    std::string_view off;
    std::string_view on;
    std::array<int, 3> sizes;
};

constexpr std::array<TStylePictures, 8> StyleIcons = {{
    {QStyle::SP_DialogOpenButton, "standardbutton-open", {}, {16, 32, 128}},
    {QStyle::SP_DialogSaveButton, "standardbutton-save", {}, {16, 32, 128}},
    {QStyle::SP_DirIcon, "dirclosed", "diropen", {16, 32, 128}},
    {QStyle::SP_FileIcon, "file", {}, {16, 32, 128}},
    {QStyle::SP_FileDialogDetailedView, "viewdetailed", {}, {16, 32, 128}},
    {QStyle::SP_FileDialogContentsView, "filecontents", {}, {16, 32, 128}},
    {QStyle::SP_MediaPlay, "media-play", {}, {16, 32, 0}},
    {QStyle::SP_BrowserReload, "refresh", {}, {24, 32, 0}},
}};

QString PictureFile(std::string_view name, int size) {
    return QStringLiteral(":/qt-project.org/styles/commonstyle/images/") +
           QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) +
           QLatin1Char('-') + QString::number(size) + QStringLiteral(".png");
}

// The pictures the style adds for which, in its order; none where the style's own icon is not
// made of them (an icon theme, another style, a Qt without these files).
std::vector<TIconPicture> StylePictures(const QStyle& style, QStyle::StandardPixmap which) {
    if (style.name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0 ||
        (QGuiApplication::desktopSettingsAware() && !QIcon::themeName().isEmpty()) ||
        QGuiApplication::layoutDirection() != Qt::LeftToRight) {
        return {};
    }
    const auto found =
        std::find_if(StyleIcons.begin(), StyleIcons.end(),
                     [which](const TStylePictures& icon) { return icon.which == which; });
    if (found == StyleIcons.end()) {
        return {};
    }
    std::vector<TIconPicture> pictures;
    for (const int size : found->sizes) {
        if (size == 0) {
            break;
        }
        pictures.push_back({PictureFile(found->off, size), size, QIcon::Off});
        if (!found->on.empty()) {
            pictures.push_back({PictureFile(found->on, size), size, QIcon::On});
        }
    }
    for (const TIconPicture& picture : pictures) {
        if (!QFile::exists(picture.file)) {
            return {};
        }
    }
    return pictures;
}

// Adds a picture to the icon drawn when a size is first asked: that size's best picture as the
// style's icon chooses it (the smallest at least as large, else the largest), in every state.
// The icon drawn then holds the picture the style's icon would draw, so it draws the same.
class TPicturesOnDemand final : public QIconEngine {
public:
    explicit TPicturesOnDemand(std::vector<TIconPicture> pictures)
        : m_pictures(std::move(pictures)), m_read(m_pictures.size(), false) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        ReadFor(size);
        return m_icon.pixmap(size, 1.0, mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        ReadFor(size);
        // At a ratio above 1 the icon would scale the size again.
        if (qApp->devicePixelRatio() > 1.0) {
            return m_icon.pixmap(size, 1.0, mode, state).size();
        }
        return m_icon.actualSize(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        QList<QSize> sizes;
        if (mode != QIcon::Normal) {
            return sizes;
        }
        for (const TIconPicture& picture : m_pictures) {
            if (picture.state == state) {
                sizes.push_back(QSize(picture.size, picture.size));
            }
        }
        return sizes;
    }

    bool isNull() override { return m_pictures.empty(); }

    QIconEngine* clone() const override { return new TPicturesOnDemand(*this); }

private:
    TPicturesOnDemand(const TPicturesOnDemand&) = default;

    void ReadFor(const QSize& size) {
        const qint64 wanted = qint64(size.width()) * size.height();
        int best = 0;
        for (const TIconPicture& picture : m_pictures) {
            const qint64 area = qint64(picture.size) * picture.size;
            const qint64 bestArea = qint64(best) * best;
            const bool better = best == 0 ||
                                (area >= wanted && (bestArea < wanted || area < bestArea)) ||
                                (bestArea < wanted && area > bestArea);
            if (better) {
                best = picture.size;
            }
        }
        for (std::size_t i = 0; i < m_pictures.size(); ++i) {
            if (m_pictures[i].size == best && !m_read[i]) {
                m_read[i] = true;
                const TIconPicture& picture = m_pictures[i];
                m_icon.addFile(picture.file, QSize(picture.size, picture.size), QIcon::Normal,
                               picture.state);
            }
        }
    }

    std::vector<TIconPicture> m_pictures;
    std::vector<bool> m_read;
    // The pictures read so far, as the style's icon holds them.
    QIcon m_icon;
};

} // namespace

QIcon ToolButtonIcon(const QStyle& style, QStyle::StandardPixmap which) {
    std::vector<TIconPicture> pictures = StylePictures(style, which);
    if (pictures.empty()) {
        return style.standardIcon(which);
    }
    return QIcon(new TPicturesOnDemand(std::move(pictures)));
}

bool ToolButtonIconReadOnDemand(const QStyle& style, QStyle::StandardPixmap which) {
    return !StylePictures(style, which).empty();
}

} // namespace ds
