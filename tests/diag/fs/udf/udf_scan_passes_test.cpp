// The block scan of a UDF volume ends with the duplicate and overlap passes
// over its track: what the scan found again is dropped, and extents are
// compared at their disc blocks, partition start included.
#include <gtest/gtest.h>

#include <filesystem>

#include "diag/fs/duplicates/extent_overlaps.h"
#include "diag/services/tracked_alloc.h"
#include "tests/diag/fs/udf/udf_fixture.h"

namespace kel::diag::testing {
namespace {

class UdfScanPasses : public UdfFixture {
protected:
    UdfScanPasses() {
        std::filesystem::create_directories(folder_ / "temp");
        Options().tempPath = (folder_ / "temp").string() + "/";
        Options().intensiveUdfScan = 1;
        Tracks() = TrackList{&track_, &leadOut_};
        udf_.standardVolume();
    }
    ~UdfScanPasses() override {
        TrackedFree(track_.extentTable, __FILE__, __LINE__);
        track_.extentTable = nullptr;
        Tracks() = TrackList{};
    }
};

TEST_F(UdfScanPasses, AnEntryTheScanFoundAgainIsRemoved) {
    // A second file entry for README.TXT's data, reached by no directory.
    udf_.fileEntry(60, 5, 100, {{10, 100}});
    ASSERT_TRUE(read());
    // The collection held the copy: it stays, emptied, as a folder that
    // held something always does.
    const FileNode* unattached = child(track_.root, "Unattached Items");
    ASSERT_NE(unattached, nullptr);
    EXPECT_EQ(unattached->firstChild, nullptr);
    EXPECT_NE(child(track_.root, "README.TXT"), nullptr);
    EXPECT_EQ(track_.root->count, 4u);
}

TEST_F(UdfScanPasses, ARecoveredFolderKeepsItsEmptyAndDamagedFiles) {
    // The root's identifier of SUB runs far past its block: the scan finds
    // SUB's entry, and SUB's identifiers name an empty file and one whose
    // entry's tag is damaged, neither of which has data to compare.
    Bytes lost = Fid("SUB", 4, 0x02);
    Put16(lost, 36, 0x07F0);
    Checksum(lost);
    udf_.directory(1, 2, {Fid("", 1, 0x0A), Fid("README.TXT", 3), lost});
    // An identifier of the recovered folder is damaged too: what follows
    // it is still read.
    Bytes broken = Fid("GONE.TXT", 9);
    broken[0] = 0;
    udf_.directory(
        4, 5, {Fid("", 1, 0x0A), Fid("A.BIN", 6), broken, Fid("EMPTY.TXT", 7), Fid("BAD.TXT", 8)});
    udf_.fileEntry(7, 5, 0, {});
    udf_.fileEntry(8, 5, 10, {{30, 10}});
    udf_.logical(8)[4] ^= 0xFF;
    ASSERT_TRUE(read());
    const FileNode* unattached = child(track_.root, "Unattached Items");
    ASSERT_NE(unattached, nullptr);
    ASSERT_EQ(children(unattached).size(), 1u);
    const FileNode* folder = unattached->firstChild;
    ASSERT_TRUE(IsDirectory(*folder));
    std::vector<std::string> names;
    for (const FileNode* entry : children(folder)) {
        names.emplace_back(entry->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A.BIN", "EMPTY.TXT", "BAD.TXT"}));
    EXPECT_EQ(child(folder, "BAD.TXT")->startBlock, -1);
    EXPECT_EQ(messages_, (std::vector<int>{279, 10024}));
}

TEST_F(UdfScanPasses, OverlapsAreFoundAtDiscBlocks) {
    // A.BIN in three extents, the second of which README.TXT's data shares.
    udf_.fileEntry(6, 5, 5000, {{20, 2048}, {21, 2048}, {22, 904}});
    udf_.fileEntry(3, 5, 100, {{21, 100}});
    ASSERT_TRUE(read());
    ASSERT_EQ(track_.partitionStart, 300);
    const FileNode* readme = child(track_.root, "README.TXT");
    const FileNode* data = child(child(track_.root, "SUB"), "A.BIN");
    ASSERT_NE(readme, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(readme->flags & kOverlapsAnotherFile, 0);
    EXPECT_NE(data->flags & kOverlapsAnotherFile, 0);
    EXPECT_NE(track_.extentTable, nullptr) << "the track keeps its sorted extents";
    EXPECT_TRUE(std::filesystem::is_empty(folder_ / "temp")) << "the work file is gone";
}

}  // namespace
}  // namespace kel::diag::testing
