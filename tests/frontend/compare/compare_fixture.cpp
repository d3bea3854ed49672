/*
 * Sets up each live compare case: one process-wide temporary folder holds the link and runtime
 * folders, named to the server side through environment variables, and a discs folder for mkdisc
 * images. SetUp skips the case when no live server is available and resets the shared drive data.
 * build and buildData record each disc's lead-out and mode, which copyOf reuses to write a
 * one-track cue sheet and descriptor for a patched copy. Patches go into the BIN before start
 * connects a client over the chosen letters; TearDown disconnects and resets again.
 */
#include "compare_fixture.h"

#include <cstdlib>
#include <fstream>

#include "qt_application.h"
#include "tests/frontend/common/link_environment.h"
#include "tests/frontend/common/live_server.h"
#include "tests/frontend/common/scripted_client.h"

namespace kel::compare::testing {
namespace {

// One set of link and runtime folders for the whole process, made before
// the first link window.
const fs::path& processFolder() {
    static frontend::testing::TempFolder folder{frontend::testing::TempFolder::ForSockets{}};
    // The lambda-initialised static runs once per process, so the variables are set only on the
    // first call, before any link window exists.
    static bool once = [] {
        ::setenv("KEL_LINK_DIR", (folder.path() / "link").c_str(), 1);
        ::setenv("KEL_RUNTIME_DIR", (folder.path() / "run").c_str(), 1);
        return true;
    }();
    (void)once;
    return folder.path();
}

}  // namespace

void LiveCompare::SetUp() {
    if (const std::string missing = kel::test::LiveServerMissing(); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    discs_ = processFolder() / "discs";
    fs::create_directories(discs_);
    EnsureApplication();
    frontend::testing::ResetKelCdData();
    case_.emplace();
}

void LiveCompare::TearDown() {
    // client_ exists only after start, so a case that never started skips the disconnect.
    if (client_) {
        kel::test::DisconnectFromServer(*client_);
    }
    client_.reset();
    frontend::testing::ResetKelCdData();
}

std::optional<mkdisc::BuiltDisc> LiveCompare::build(const std::string& name,
                                                    const std::string& recipe) {
    auto built = kel::test::BuildNamedDisc(discs_, name, recipe);
    if (built) {
        leadOuts_[name] = built->plan.leadOut;
    }
    return built;
}

fs::path LiveCompare::buildData(const std::string& name, int mode, const std::string& volumeId) {
    const auto built =
        build(name, "layout = cd-rom\n[data]\nmode = " + std::to_string(mode) +
                        "\nvolume-id = " + volumeId +
                        "\nfile = README.TXT text=compare me\nfile = DATA.BIN size=200000\n");
    if (!built) {
        return {};
    }
    modes_[name] = mode;
    return built->descriptor;
}

void LiveCompare::patch(const std::string& name, const std::vector<Patch>& patches) {
    std::fstream bin(discs_ / (name + ".bin"), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(bin.good()) << name;
    for (const Patch& p : patches) {
        // Raw 2352-byte sectors: LBA 16, offset 1 gives byte 37633.
        auto at = static_cast<std::streamoff>(p.lba) * 2352 + static_cast<std::streamoff>(p.offset);
        bin.seekg(at);
        char byte = 0;
        bin.get(byte);
        // The put position is moved back separately, so the XORed byte lands on the byte just
        // read.
        bin.seekp(at);
        bin.put(static_cast<char>(static_cast<std::uint8_t>(byte) ^ p.mask));
    }
    ASSERT_TRUE(bin.good()) << name;
}

fs::path LiveCompare::copyOf(const std::string& from, const std::string& name,
                             const std::vector<Patch>& patches, const std::string& faults) {
    fs::copy_file(discs_ / (from + ".bin"), discs_ / (name + ".bin"),
                  fs::copy_options::overwrite_existing);
    patch(name, patches);
    // at() throws unless `from` was built first through build or buildData.
    leadOuts_[name] = leadOuts_.at(from);
    modes_[name] = modes_.at(from);
    std::ofstream(discs_ / (name + ".cue"))
        << "FILE \"" << name << ".bin\" BINARY\n  TRACK 01 "
        << (modes_[name] == 2 ? "MODE2/2352" : "MODE1/2352") << "\n    INDEX 01 00:00:00\n";
    fs::path descriptor = discs_ / (name + ".emu");
    std::ofstream out(descriptor);
    out << "[disc]\nimage = " << name << ".cue\n";
    if (!faults.empty()) {
        out << "[faults]\n" << faults << "\n";
    }
    return descriptor;
}

bool LiveCompare::start(const std::map<char, fs::path>& letters) {
    kel::test::UseDrives(letters);
    client_ = std::make_unique<frontend::Tkelcd>();
    kel::test::ConnectToServer(*client_);
    // A fatal failure raised inside ConnectToServer turns into false here.
    return !HasFatalFailure();
}

bool LiveCompare::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return frontend::testing::processEventsUntil(done, timeout);
}

}  // namespace kel::compare::testing
