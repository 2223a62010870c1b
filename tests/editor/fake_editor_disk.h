#pragma once
// A disk of the editor's tests: files with scripted bytes and modification times, writes that
// can be made to fail, and a log of renames and removals.

#include "editor/i_editor_disk.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds::test {

class TFakeEditorDisk final : public IEditorDisk {
public:
    struct TFile {
        std::string bytes;
        std::int64_t age = 0;
    };
    bool Exists(std::string_view path) const override { return files.count(std::string(path)) > 0; }
    std::optional<std::int64_t> Age(std::string_view path) const override {
        const auto it = files.find(std::string(path));
        return it == files.end() ? std::nullopt : std::optional<std::int64_t>(it->second.age);
    }
    std::string Read(std::string_view path) const override {
        const auto it = files.find(std::string(path));
        if (it == files.end()) {
            throw std::runtime_error("Cannot open file \"" + std::string(path) + "\"");
        }
        return it->second.bytes;
    }
    // A failed write stands for one the user gave up after the question to repeat it.
    std::optional<std::string> WriteBeside(std::string_view path, std::string_view bytes) override {
        if (failWrites) {
            log.push_back("write failed " + std::string(path));
            return std::nullopt;
        }
        const std::string temp = std::string(path) + ".~new";
        files[temp] = {std::string(bytes), ++clock};
        return temp;
    }
    void KeepCopy(std::string_view path, std::string_view copy) override {
        log.push_back("copy " + std::string(path) + " " + std::string(copy));
        files[std::string(copy)] = files.at(std::string(path));
    }
    void Replace(std::string_view temp, std::string_view path) override { Rename(temp, path); }
    void Rename(std::string_view from, std::string_view to) override {
        log.push_back("rename " + std::string(from) + " " + std::string(to));
        files[std::string(to)] = files.at(std::string(from));
        files.erase(std::string(from));
    }
    bool Remove(std::string_view path) override {
        log.push_back("remove " + std::string(path));
        return files.erase(std::string(path)) > 0;
    }
    // Writes a file from outside the editor at a new time (or the given one).
    void Put(const std::string& path, std::string bytes, std::int64_t age = 0) {
        files[path] = {std::move(bytes), age != 0 ? age : ++clock};
    }

    std::map<std::string, TFile> files;
    std::vector<std::string> log;
    bool failWrites = false;
    std::int64_t clock = 1000;
};

} // namespace ds::test
