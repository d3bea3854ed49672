// The main of every test binary. The programs' default runtime folder (drive
// state files, link sockets, server logs) and every per-user folder they or Qt
// write in (home, configuration with the registry, data, cache) become this
// process's own, removed when its tests end, so that a test run leaves nothing
// behind, in the user's folders least of all, and no two binaries meet in a
// shared folder. A case that needs a folder of its own still sets the
// variable; when it unsets it, the default leads here again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kOwnerVariable = "KEL_TEST_RUNTIME_OWNER";

constexpr std::pair<const char*, const char*> kUserFolders[] = {
    {"HOME", "home"},
    {"XDG_CONFIG_HOME", "config"},
    {"XDG_DATA_HOME", "data"},
    {"XDG_CACHE_HOME", "cache"},
    {"XDG_STATE_HOME", "state"},
    {"KEL_REGISTRY_DIR", "registry"},
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Windows are shown on no screen, whether CTest or a person starts the
    // binary; a person who wants to watch them sets another platform.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A death test's child runs this main again: it keeps its parent's folder.
    std::filesystem::path owned;
    if (std::getenv(kOwnerVariable) == nullptr) {
        owned = kel::test::makeSocketFolder("kel-run-");
        if (owned.empty()) {
            std::fprintf(stderr, "cannot make a runtime folder for the tests\n");
            return 1;
        }
        ::setenv(kOwnerVariable, owned.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", owned.c_str(), 1);
        ::setenv("KEL_RUNTIME_DIR", (owned / "kel").c_str(), 1);
        for (const auto& [variable, folder] : kUserFolders) {
            ::setenv(variable, (owned / folder).c_str(), 1);
        }
    }
    const int result = RUN_ALL_TESTS();
    if (!owned.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(owned, ignored);
    }
    return result;
}
