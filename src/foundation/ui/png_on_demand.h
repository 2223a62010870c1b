#pragma once
// A built-in PNG picture checked when read and decoded when first drawn: reading is cheap, and
// most of the program's small pictures are never drawn, or not before the window shows.

#include "foundation/message_box.h"

#include <QByteArray>
#include <QPixmap>

#include <optional>
#include <string>
#include <string_view>

namespace ds {

class TPngOnDemand final {
public:
    // The picture of the bytes, drawn size × size, when they pass LooksLikePng; nullopt when
    // they do not (such a file never decodes). message is shown with flags, once, should the
    // picture fail to decode all the same.
    [[nodiscard]] static std::optional<TPngOnDemand> Checked(std::string_view bytes, int size,
                                                             TMsgFlags flags, std::string message);

    // The picture, decoded on the first call and scaled to the size when it has another. One
    // that does not decode stays empty, is not decoded again, and has its message shown once
    // the event loop runs again (the picture is often asked for while painting).
    [[nodiscard]] const QPixmap& Pixmap();

private:
    TPngOnDemand(QByteArray png, int size, TMsgFlags flags, std::string message)
        : m_png(std::move(png)), m_size(size), m_flags(flags), m_message(std::move(message)) {}

    // The file's bytes until decoded.
    QByteArray m_png;
    QPixmap m_pixmap;
    int m_size;
    TMsgFlags m_flags;
    std::string m_message;
};

} // namespace ds
