// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace kel::test {

// A new empty folder under `parent` (the system's temporary folder unless
// given), named so that no other test, of this run or of another on the
// machine, has it; empty when none can be made. The caller removes it.
inline std::filesystem::path makeUniqueFolder(
    std::string_view prefix,
    const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    return ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

// As makeUniqueFolder, for a folder that will hold link sockets, a few levels
// down. The kernel keeps a socket's path in 108 bytes; when the temporary
// folder's own path leaves too little of them, the folder is made in /tmp.
inline std::filesystem::path makeSocketFolder(std::string_view prefix) {
    constexpr std::size_t kSocketPathRoom = 107;
    // The folder's unique part, and below it two folder names and a socket's
    // "xxxxxxxx.sock", with room to spare.
    constexpr std::size_t kBelowParent = 64;
    std::filesystem::path parent = std::filesystem::temp_directory_path();
    if (parent.native().size() + kBelowParent > kSocketPathRoom) {
        parent = "/tmp";
    }
    return makeUniqueFolder(prefix, parent);
}

class TempFolder {
public:
    // Asks for a folder whose sockets' paths fit (makeSocketFolder).
    struct ForSockets {};

    TempFolder() : path_(makeUniqueFolder("kel-test-")) {}
    explicit TempFolder(ForSockets) : path_(makeSocketFolder("kel-test-")) {}
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

    // Writes `text` to `relative` below the folder, creating folders on the way.
    std::filesystem::path write(const std::filesystem::path& relative,
                                std::string_view text = {}) const {
        std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace kel::test
