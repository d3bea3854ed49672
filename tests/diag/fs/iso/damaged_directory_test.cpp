// Directories that a damaged or hostile disc holds: every one ends in a
// tree of what could be read, never in a read outside a block or a record.
#include <algorithm>
#include <optional>

#include "tests/diag/fs/iso/reader_fixture.h"

namespace kel::diag::testing {
namespace {

using DamagedDirectory = ReaderFixture;

// Root entries of 42 bytes each after the dots, filling the block to 1832.
std::vector<Entry> FullRoot() {
    std::vector<Entry> records = DotEntries(20, 20);
    for (int i = 0; i < 42; ++i) {
        records.push_back(Entry{"F" + std::to_string(100 + i) + ".TXT;1", 30, 1});
    }
    return records;
}

TEST_F(DamagedDirectory, RecordRunningPastTheBlockEndsItAndIsReported) {
    ImageBuilder image = BasicImage();
    std::vector<Entry> records = FullRoot();
    Entry tail{"TAIL.TXT;1", 30, 1};
    tail.recordLength = 250;  // from offset 1832: past 2048
    records.push_back(tail);
    image.directory(20, records);
    ASSERT_TRUE(read(image));
    EXPECT_EQ(children(root()).size(), 44u);
    EXPECT_EQ(child(root(), "TAIL.TXT;1"), nullptr);
    EXPECT_EQ(messageIds(), std::vector<int>{10025});
}

// A record that cannot hold its identifier is skipped by its length when
// that leads to a sound record, and ends its block when it does not; either
// way it is reported.
TEST_F(DamagedDirectory, RecordTooShortForItsIdentifier) {
    struct Case {
        std::optional<std::uint8_t> recordLength;
        std::uint8_t identifierLength;
    };
    const Case cases[] = {
        {40, 14},
        {20, 14},
        {1, 14},
        {std::nullopt, 200},
    };
    for (const Case& c : cases) {
        ImageBuilder image = BasicImage();
        std::vector<Entry> records = DotEntries(20, 20);
        records.push_back(Entry{"FIRST.TXT;1", 30, 1});
        Entry bad{"LONGNAME.TXT;1", 30, 1};
        bad.recordLength = c.recordLength;
        records.push_back(bad);
        records.push_back(Entry{"AFTER.TXT;1", 30, 1});
        image.directory(20, records);
        std::size_t at = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            at += RecordBytes(records[i]).size();
        }
        image.block(20)[at + 32] = c.identifierLength;
        messages_.clear();
        ASSERT_TRUE(read(image));
        // Whether or not the bad record's length can be trusted, the
        // records after it are found.
        const std::vector<std::string> expected{"", "\1", "FIRST.TXT;1", "AFTER.TXT;1"};
        EXPECT_EQ(names(root()), expected) << "record length " << int{c.recordLength.value_or(0)};
        ASSERT_EQ(messageIds(), std::vector<int>{10025});
        EXPECT_NE(messages_[0].text.find("1 damaged directory record was found on track 1 and "
                                         "skipped; it lies in block 20."),
                  std::string::npos);
        FreeFileTree(track_.root);
        track_.root = nullptr;
    }
}

TEST_F(DamagedDirectory, EntriesBeyondTheVolumeAreMissingAndNotDescended) {
    ImageBuilder image = BasicImage();
    std::vector<Entry> records = DotEntries(20, 20);
    records.push_back(Entry{"GONE.TXT;1", 5000, 10});
    records.push_back(Entry{"GONEDIR", 6000, 2048, kDirectory});
    records.push_back(Entry{"HUGE.TXT;1", 0xFFFFFFF0u, 10});
    // Recorded with no size, it still had a block.
    records.push_back(Entry{"GONEEMPTY", 7000, 0, kDirectory});
    image.directory(20, records);
    ASSERT_TRUE(read(image));
    EXPECT_EQ(child(root(), "GONE.TXT;1")->startBlock, -1);
    const FileNode* gone = child(root(), "GONEDIR");
    EXPECT_EQ(gone->startBlock, -1);
    EXPECT_TRUE(IsDirectory(*gone));
    EXPECT_EQ(child(root(), "HUGE.TXT;1")->startBlock, -1);
    EXPECT_EQ(std::count(device_.reads.begin(), device_.reads.end(), 6000u), 0);
    EXPECT_EQ(root()->count, 4u) << "missing entries stay in the tree";
    ASSERT_EQ(messageIds(), std::vector<int>{282});
    EXPECT_EQ(messages_[0].text,
              "2 blocks of directory information of track 1 lie beyond the end of the track or "
              "the volume and were not read.\nThe first folder cut off is \"\\GONEDIR\".");
}

TEST_F(DamagedDirectory, ShowAllKeepsTheRecordedBlockButStillDoesNotDescend) {
    Options().showAll = 1;
    ImageBuilder image = BasicImage();
    std::vector<Entry> records = DotEntries(20, 20);
    records.push_back(Entry{"GONE.TXT;1", 5000, 10});
    records.push_back(Entry{"GONEDIR", 6000, 2048, kDirectory});
    image.directory(20, records);
    ASSERT_TRUE(read(image));
    EXPECT_EQ(child(root(), "GONE.TXT;1")->startBlock, 5000);
    EXPECT_EQ(child(root(), "GONEDIR")->startBlock, 6000);
    EXPECT_EQ(std::count(device_.reads.begin(), device_.reads.end(), 6000u), 0);
    EXPECT_EQ(messageIds(), std::vector<int>{10026});
}

// A root whose own . record agrees with its size, and whose blocks all look
// like more of it: it is read up to the end of the track or of the volume,
// whichever comes first, and the blocks beyond are counted.
TEST_F(DamagedDirectory, DirectoryEndsWithTheTrackAndTheVolume) {
    struct Case {
        std::uint32_t volumeBlocks;
        std::uint32_t rootSize;
        std::string lastListed;
        std::string cut;
    };
    const Case cases[] = {
        {40, 0xFFFFF800u, "X39.TXT;1", "2097131 blocks"},
        {30, 12 * 2048, "X29.TXT;1", "2 blocks"},
    };
    for (const Case& c : cases) {
        ImageBuilder image = BasicImage();
        image.descriptor(16, "TESTVOL", c.volumeBlocks, 20, c.rootSize, 18);
        std::vector<Entry> records = DotEntries(20, 20);
        records[0].size = c.rootSize;
        image.directory(20, records);
        for (std::uint32_t b = 21; b < 40; ++b) {
            image.directory(b, {Entry{"X" + std::to_string(b) + ".TXT;1", 30, 1}});
        }
        messages_.clear();
        device_.reads.clear();
        device_.quietReads.clear();
        ASSERT_TRUE(read(image));
        EXPECT_EQ(directoryReads(c.volumeBlocks), 0);
        EXPECT_NE(child(root(), c.lastListed), nullptr);
        ASSERT_EQ(messageIds(), std::vector<int>{282});
        EXPECT_EQ(messages_[0].text.rfind(c.cut + " of directory information of track 1", 0), 0u)
            << messages_[0].text;
        FreeFileTree(track_.root);
        track_.root = nullptr;
    }
}

// SUB's own . record, damaged: an impossible extent means the block is not
// the directory it should be; an impossible length is only not believed.
TEST_F(DamagedDirectory, DotRecordOfAFolder) {
    struct Case {
        std::uint32_t extent;
        std::uint32_t size;
        bool listed;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {99999, 2048, false, {10025}},
        {21, 900000000, true, {}},  // above 800 MiB
        // The bounds themselves are possible: the volume's end (block 40
        // here) and 800 MiB.
        {40, 838860800, true, {}},
    };
    for (const Case& c : cases) {
        ImageBuilder image = BasicImage();
        image.directory(21, {Entry{kDot, c.extent, c.size, kDirectory},
                             Entry{kDotDot, 20, 2048, kDirectory}, Entry{"A.TXT;1", 31, 100}});
        messages_.clear();
        ASSERT_TRUE(read(image));
        EXPECT_EQ(child(child(root(), "SUB"), "A.TXT;1") != nullptr, c.listed) << c.extent;
        EXPECT_EQ(messageIds(), c.messages) << c.extent;
        EXPECT_NE(child(root(), "README.TXT;1"), nullptr) << "what was read stays";
        FreeFileTree(track_.root);
        track_.root = nullptr;
    }
}

// SUB's record claims far more than SUB's own . record, and the blocks
// after SUB hold what looks like records (a disc image stored as a file):
// SUB is read as far as its . record says, and the claim is reported.
TEST_F(DamagedDirectory, FolderIsReadNoFurtherThanItsDotRecordSays) {
    ImageBuilder image = BasicImage();
    std::vector<Entry> records = DotEntries(20, 20);
    records.push_back(Entry{"SUB", 21, 0x7FFFFFFF, kDirectory});
    image.directory(20, records);
    image.directory(22, {Entry{"PHANTOM.TXT;1", 30, 1}});
    ASSERT_TRUE(read(image));
    EXPECT_EQ(names(child(root(), "SUB")), (std::vector<std::string>{"", "\1", "A.TXT;1"}));
    ASSERT_EQ(messageIds(), std::vector<int>{10027});
    EXPECT_NE(messages_[0].text.find("\"\\SUB\", which claims 2147483647 bytes"),
              std::string::npos);
}

// A root claiming two blocks, whose second block opens another directory:
// that directory's records are not the root's, and the claim is reported.
TEST_F(DamagedDirectory, DotRecordInALaterBlockEndsTheDirectory) {
    ImageBuilder image = BasicImage();
    image.descriptor(16, "TESTVOL", 40, 20, 2 * 2048, 18);
    std::vector<Entry> records = DotEntries(20, 20);
    records[0].size = 2 * 2048;
    records.push_back(Entry{"README.TXT;1", 30, 6});
    image.directory(20, records);
    image.directory(21, {Entry{kDot, 21, 2048, kDirectory}, Entry{"LATE.TXT;1", 30, 1}});
    ASSERT_TRUE(read(image));
    EXPECT_EQ(child(root(), "LATE.TXT;1"), nullptr);
    EXPECT_NE(child(root(), "README.TXT;1"), nullptr);
    ASSERT_EQ(messageIds(), std::vector<int>{10027});
    EXPECT_EQ(messages_[0].text,
              "1 folder of track 1 claims more blocks than it holds; it was read only as far "
              "as its own first entry, the track and the volume allow, or until another "
              "directory began.\nIt is \"\\\", which claims 4096 bytes.");
}

TEST_F(DamagedDirectory, DirectoryLinkedInTwiceIsReadOnce) {
    ImageBuilder image = BasicImage();
    std::vector<Entry> records = DotEntries(20, 20);
    records.push_back(Entry{"SUB", 21, 2048, kDirectory});
    records.push_back(Entry{"LOOP", 20, 2048, kDirectory});
    records.push_back(Entry{"AGAIN", 21, 2048, kDirectory});
    image.directory(20, records);
    ASSERT_TRUE(read(image));
    EXPECT_NE(child(root(), "SUB")->firstChild, nullptr);
    EXPECT_EQ(child(root(), "LOOP")->firstChild, nullptr);
    EXPECT_EQ(child(root(), "AGAIN")->firstChild, nullptr);
    EXPECT_EQ(directoryReads(21), 1);
    ASSERT_EQ(messageIds(), std::vector<int>{284});
    EXPECT_EQ(messages_[0].text,
              "2 folders of track 1 point to a directory that was already read, and were not read "
              "again: what they hold on the disc is not listed.\nThe first of them is "
              "\"\\LOOP\", pointing to block 20.");

    // One such folder alone is told in the form for one.
    FreeFileTree(track_.root);
    track_.root = nullptr;
    messages_.clear();
    records.pop_back();
    image.directory(20, records);
    ASSERT_TRUE(read(image));
    ASSERT_EQ(messageIds(), std::vector<int>{10028});
    EXPECT_EQ(messages_[0].text,
              "1 folder of track 1 points to a directory that was already read, and was not read "
              "again: what it holds on the disc is not listed.\nIt is \"\\LOOP\", pointing to "
              "block 20.");
}

}  // namespace
}  // namespace kel::diag::testing
