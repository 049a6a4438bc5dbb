// Whole files and folders as bytes, for comparing what two runs wrote.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace km::test {

inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

/// Every file below folder by its path relative to folder, with its bytes (none: no folder).
inline std::map<std::string, std::string> FilesBelow(const std::filesystem::path& folder) {
    std::map<std::string, std::string> contents;
    if (!std::filesystem::exists(folder)) return contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) contents[entry.path().lexically_relative(folder).string()] = FileBytes(entry.path());
    }
    return contents;
}

/// Every file and folder below root by its full path, folders with a trailing slash.
inline std::set<std::string> EntriesBelow(const std::filesystem::path& root) {
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        entries.insert(entry.path().string() + (entry.is_directory() ? "/" : ""));
    return entries;
}

}  // namespace km::test
