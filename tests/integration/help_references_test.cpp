// Every help topic and every page of the help book that the program's sources name is a page of
// the shipped book (data/DOCs/), or one the program writes itself (the beans' and CPUs' index
// pages): a help button never leads to a page that is not there.

#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ds {
namespace {

const std::string& SourceRoot() {
    static const std::string root = std::string(DS_FIXTURES_DIR) + "/../../src";
    return root;
}

// The .h and .cpp files under the folder, recursively.
void CollectSources(const std::string& folder, std::vector<std::string>& files) {
    for (const TDirEntry& entry : ListDirectory(folder)) {
        const std::string path = JoinPath(folder, entry.name);
        if (entry.isDirectory) {
            CollectSources(path, files);
        } else if (entry.name.ends_with(".cpp") || entry.name.ends_with(".h")) {
            files.push_back(path);
        }
    }
}

// The names the sources give as help topics ("DOCs\" + topic + ".html" is shown), as help pages
// of the book ("DOCs\\NAME", with or without ".html") and as pages the program writes itself.
struct THelpReferences {
    std::set<std::string> topics;
    std::set<std::string> pages;
    std::set<std::string> written;
};

THelpReferences ReadHelpReferences() {
    std::vector<std::string> files;
    CollectSources(SourceRoot(), files);
    // A topic is a plain name in a literal on a line that passes a help topic on or names one;
    // a page, a literal of the book's folder on a line that shows a help page or writes one.
    const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    const std::regex topicName(R"([A-Za-z][A-Za-z0-9_]*)");
    const std::regex bookPage(R"(DOCs\\\\([A-Za-z0-9_]+)(?:\.html)?)");
    THelpReferences found;
    for (const std::string& file : files) {
        const std::string text = ReadFileBytes(file);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end;
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            const auto holds = [&line](std::string_view part) {
                return line.find(part) != std::string::npos;
            };
            const bool topics = holds("Topic") || holds("ConnectHelpAction(");
            const bool pages = holds("HelpPage") || holds("OpenDocPage") || holds("MakePage(");
            if (!topics && !pages) {
                continue;
            }
            const bool writes = holds("MakePage(");
            for (auto it = std::sregex_iterator(line.begin(), line.end(), literal);
                 it != std::sregex_iterator(); ++it) {
                const std::string value = (*it)[1];
                std::smatch page;
                if (pages && std::regex_match(value, page, bookPage)) {
                    (writes ? found.written : found.pages).insert(page[1]);
                } else if (topics && std::regex_match(value, topicName)) {
                    found.topics.insert(value);
                }
            }
        }
    }
    return found;
}

TEST(HelpReferences, EveryTopicAndPageTheSourcesNameIsInTheBook) {
    const THelpReferences references = ReadHelpReferences();
    // The reading finds what it is for.
    for (const char* topic : {"CPURegisters", "Watches", "ResourceMeter", "DMemoryMap2",
                              "EnvironmentOptions", "ErrorWindow", "ProjectPanel"}) {
        EXPECT_TRUE(references.topics.contains(topic)) << topic;
    }
    EXPECT_TRUE(references.pages.contains("BeanTiming"));
    EXPECT_TRUE(references.written.contains("BEANindex"));

    const std::string book = std::string(DS_FIXTURES_DIR) + "/../../data/DOCs/";
    for (const std::string& topic : references.topics) {
        EXPECT_TRUE(FileExists(book + topic + ".html")) << "topic " << topic;
    }
    for (const std::string& page : references.pages) {
        EXPECT_TRUE(references.written.contains(page) || FileExists(book + page + ".html"))
            << "page DOCs\\" << page;
    }
}

} // namespace
} // namespace ds
