#pragma once
// Records the files the program asks the desktop to open (help pages, documents) instead of
// starting a browser or a viewer, for as long as the recorder lives.

#include <QDesktopServices>
#include <QObject>
#include <QString>
#include <QUrl>

#include <string>
#include <vector>

namespace ds::test {

class TOpenedFiles final : public QObject {
    Q_OBJECT

public:
    TOpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~TOpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    TOpenedFiles(const TOpenedFiles&) = delete;
    TOpenedFiles& operator=(const TOpenedFiles&) = delete;

    std::vector<std::string> files;

public Q_SLOTS:
    void Open(const QUrl& url) { files.push_back(url.toLocalFile().toStdString()); }
};

} // namespace ds::test
