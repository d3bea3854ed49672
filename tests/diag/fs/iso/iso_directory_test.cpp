// ISO 9660 directories read from hand-built discs: the tree, multi-extent
// files, Rock Ridge names, the depth limit, shifted and offset images.
#include <algorithm>

#include "tests/diag/fs/iso/reader_fixture.h"

namespace kel::diag::testing {
namespace {

using IsoDirectory = ReaderFixture;

TEST_F(IsoDirectory, ReadsTreeWithCountsLinksAndDates) {
    ASSERT_TRUE(read(BasicImage()));
    // Only the ISO 9660 flag is set, since the basic image has no Rock Ridge entries and no
    // supplementary descriptor.
    EXPECT_EQ(track_.flags, track_flags::kIso9660);
    ASSERT_NE(root(), nullptr);
    // The root's name is built from the volume identifier and the track's session number.
    EXPECT_STREQ(root()->name, "\\ TESTVOL (Session 1)");
    EXPECT_EQ(root()->startBlock, 20);
    EXPECT_EQ(root()->size, 2048u);
    EXPECT_EQ(root()->track, &track_);
    // README, SUB and SUB's A.TXT; . and .. do not count.
    EXPECT_EQ(root()->count, 3u);
    // Children keep record order, with . and .. first, named by the C strings of their identifier
    // bytes 0 and 1.
    EXPECT_EQ(names(root()), (std::vector<std::string>{"", "\1", "README.TXT;1", "SUB"}));

    const FileNode* readme = child(root(), "README.TXT;1");
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(readme->startBlock, 30);
    EXPECT_EQ(readme->size, 6u);
    EXPECT_EQ(readme->parent, root());
    // Siblings are also linked backwards: README's previous node is the .. node.
    EXPECT_STREQ(readme->previous->name, "\1");
    // The recorded date bytes are kept exactly as stored, with the year counted from 1900.
    EXPECT_EQ(readme->recordingDate, (std::array<std::uint8_t, 7>{126, 12, 9, 7, 32, 34, 4}));
    EXPECT_FALSE(IsDirectory(*readme));

    const FileNode* sub = child(root(), "SUB");
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(IsDirectory(*sub));
    EXPECT_EQ(sub->count, 1u);
    EXPECT_EQ(names(sub), (std::vector<std::string>{"", "\1", "A.TXT;1"}));
    EXPECT_EQ(child(sub, "A.TXT;1")->startBlock, 31);

    // The tree hook gets each directory node once, the root first and then SUB.
    EXPECT_EQ(inserted_, (std::vector<FileNode*>{root(), child(root(), "SUB")}));
    EXPECT_EQ(status_,
              (std::vector<std::string>{"Scanning ISO-9660 directory for track 1 (TESTVOL)"}));
    EXPECT_TRUE(messages_.empty());
    // Directory reads are quiet; the drive is loud again afterwards.
    EXPECT_EQ(directoryReads(20), 1);
    EXPECT_EQ(directoryReads(21), 1);
    EXPECT_EQ(device_.quiet, 0);
}

// A damaged date is kept as none, as a record without one gives it, so that
// neither a listing nor a copy takes the 40th of month 13 for a date.
TEST_F(IsoDirectory, ImpossibleDatesAreKeptAsNone) {
    const std::array<std::uint8_t, 7> none{};
    const std::array<std::uint8_t, 7> good{126, 12, 9, 7, 32, 34, 4};
    // Each array fails in a different way: every field out of range; day 30 in February; hour 24.
    const std::array<std::uint8_t, 7> impossible[] = {
        {255, 13, 40, 25, 61, 61, 100}, {126, 2, 30, 7, 0, 0, 0}, {126, 12, 9, 24, 0, 0, 0}};
    for (const auto& date : impossible) {
        // A fresh image is built on each pass, so no date from an earlier pass stays behind.
        ImageBuilder image = BasicImage();
        std::vector<Entry> records = DotEntries(20, 20);
        // The . record gets the bad date too, so the root cannot take a date from either source.
        records[0].date = date;
        Entry bad{"BAD.TXT;1", 30, 6};
        bad.date = date;
        Entry fine{"GOOD.TXT;1", 30, 6};
        fine.date = good;
        records.push_back(bad);
        records.push_back(fine);
        image.directory(20, records);
        // The root's date, from its record in the volume descriptor.
        std::copy(date.begin(), date.end(), image.block(16).begin() + 156 + 18);
        ASSERT_TRUE(read(image));
        EXPECT_EQ(root()->recordingDate, none);
        EXPECT_EQ(child(root(), "BAD.TXT;1")->recordingDate, none);
        EXPECT_EQ(child(root(), "GOOD.TXT;1")->recordingDate, good);
        // Freed here because the next read replaces track_.root, and TearDown frees only the tree
        // left at the end.
        FreeFileTree(track_.root);
        track_.root = nullptr;
    }
}

TEST_F(IsoDirectory, MultiExtentFileKeepsOneNode) {
    ImageBuilder image = BasicImage();
    std::vector<Entry> records = DotEntries(20, 20);
    // Twelve pieces: more than the first extent list holds.
    for (std::uint32_t i = 0; i < 12; ++i) {
        // The pieces start at blocks 22 to 33 and are full except the last. Every piece but the
        // twelfth carries kMultiExtent.
        records.push_back(Entry{"BIG.DAT;1", 22 + i, i < 11 ? 2048u : 100u,
                                static_cast<std::uint8_t>(i < 11 ? kMultiExtent : 0)});
    }
    records.push_back(Entry{"Z.TXT;1", 34, 5});
    image.directory(20, records);
    ASSERT_TRUE(read(image));

    EXPECT_EQ(names(root()), (std::vector<std::string>{"", "\1", "BIG.DAT;1", "Z.TXT;1"}));
    const FileNode* big = child(root(), "BIG.DAT;1");
    EXPECT_EQ(big->flags, node_flags::kExtentList);
    // 11 full pieces plus one of 100 bytes: 22528 + 100 = 22628.
    EXPECT_EQ(big->size, 11u * 2048 + 100);
    ASSERT_EQ(big->count, 12u);
    for (std::uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(big->extents[i].start, static_cast<std::int32_t>(22 + i));
        EXPECT_EQ(big->extents[i].length, i < 11 ? 2048u : 100u);
    }
    EXPECT_EQ(child(root(), "Z.TXT;1")->startBlock, 34);
    // The pieces count as one file, so the root counts only BIG.DAT;1 and Z.TXT;1.
    EXPECT_EQ(root()->count, 2u);
}

TEST_F(IsoDirectory, MultiExtentFileOfFourGibibytesOrMoreKeepsItsSize) {
    ImageBuilder image = BasicImage();
    std::vector<Entry> records = DotEntries(20, 20);
    // Three pieces of almost 4 GiB each; the data need not be there.
    constexpr std::uint32_t kPiece = 0xFFFFF800;
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Every piece points at block 22, since only the sizes matter here.
        records.push_back(
            Entry{"HUGE.DAT;1", 22, kPiece, static_cast<std::uint8_t>(i < 2 ? kMultiExtent : 0)});
    }
    image.directory(20, records);
    ASSERT_TRUE(read(image));
    const FileNode* huge = child(root(), "HUGE.DAT;1");
    ASSERT_NE(huge, nullptr);
    // 3 × 4294965248 = 12884895744, which is past 32 bits, so the sizes must be summed in 64 bits.
    EXPECT_EQ(huge->size, 3 * std::uint64_t{kPiece});
    EXPECT_EQ(huge->count, 3u);
}

TEST_F(IsoDirectory, RockRidgeNameReplacesIdentifier) {
    ImageBuilder image = BasicImage();
    std::vector<Entry> records = DotEntries(20, 20);
    Entry named{"LONGNAME.TXT;1", 30, 6};
    // A PX-like entry first: the walk has to step over it.
    named.systemUse = {'P', 'X', 12, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    const auto name = NameEntry("Long name.txt");
    named.systemUse.insert(named.systemUse.end(), name.begin(), name.end());
    records.push_back(named);
    // An entry of length 0 would never move the walk on.
    Entry stuck{"STUCK.TXT;1", 31, 1};
    // The walk ends at the zero-length entry, so the NM entry after it is never seen and the
    // identifier stays.
    stuck.systemUse = {'X', 'X', 0, 1, 'N', 'M', 9, 1, 0, 'b', 'a', 'd'};
    records.push_back(stuck);
    // An NM entry longer than the record.
    Entry overlong{"OVER.TXT;1", 32, 1};
    // Length 200 exceeds the 7 bytes present, so the entry is dropped and the identifier is kept.
    overlong.systemUse = {'N', 'M', 200, 1, 0, 'x', 'y'};
    records.push_back(overlong);
    image.directory(20, records);
    ASSERT_TRUE(read(image));

    EXPECT_EQ(names(root()),
              (std::vector<std::string>{"", "\1", "Long name.txt", "STUCK.TXT;1", "OVER.TXT;1"}));
    EXPECT_TRUE(track_.flags & track_flags::kRockRidge);
}

TEST_F(IsoDirectory, LongRockRidgeNamesJoinContinuedEntriesAndAreas) {
    ImageBuilder image = BasicImage();
    std::vector<Entry> records = DotEntries(20, 20);
    const std::string head(100, 'a');
    const std::string middle(100, 'b');
    const std::string tail(55, 'c');
    auto put = [](Entry& entry, const std::vector<std::uint8_t>& bytes) {
        entry.systemUse.insert(entry.systemUse.end(), bytes.begin(), bytes.end());
    };
    // 255 characters: two NM entries in the record, the last part in a
    // continuation area (at offset 100 of block 35).
    Entry full{"LONG1.TXT;1", 30, 6};
    // Flag 1 on both in-record NM entries says the name goes on. The 5-byte empty NM entry follows
    // the CE entry.
    put(full, NameEntry(head, 1));
    put(full, ContinuationEntry(35, 100, 160));
    put(full, NameEntry("", 1));
    // The area entry is 5 + 155 = 160 bytes, the length the CE entry gives.
    const std::vector<std::uint8_t> area = NameEntry(middle + tail);
    records.push_back(full);
    // An area that names itself again, and one beyond the volume: the name
    // ends with what was read.
    Entry looping{"LOOP.TXT;1", 31, 1};
    put(looping, NameEntry("loop-", 1));
    put(looping, ContinuationEntry(36, 0, 40));
    records.push_back(looping);
    Entry outside{"OUT.TXT;1", 32, 1};
    put(outside, NameEntry("out-", 1));
    put(outside, ContinuationEntry(5000, 0, 40));
    records.push_back(outside);
    image.directory(20, records);
    std::copy(area.begin(), area.end(), image.block(35).begin() + 100);
    // Block 36 holds "again-" (an 11-byte entry) and a CE pointing back to block 36 (28 bytes).
    // Together that is 39 bytes, within the 40 the CE claims.
    std::vector<std::uint8_t> again = NameEntry("again-", 1);
    const std::vector<std::uint8_t> self = ContinuationEntry(36, 0, 40);
    again.insert(again.end(), self.begin(), self.end());
    std::copy(again.begin(), again.end(), image.block(36).begin());
    ASSERT_TRUE(read(image));

    // The looping name takes its area only once, and the out-of-volume name ends with what its
    // record gave.
    EXPECT_EQ(names(root()),
              (std::vector<std::string>{"", "\1", head + middle + tail, "loop-again-", "out-"}));
    // The node found by its 255-character name still has the extent from its record.
    EXPECT_EQ(child(root(), head + middle + tail)->startBlock, 30);
}

TEST_F(IsoDirectory, DeepTreesAreReadAndTheFoldersPastTheLimitReported) {
    // Root at 20, D1 at 21, ... each holding the next folder and a file:
    // three levels more than the reader goes into.
    constexpr std::uint32_t kLevels = kMaxDirectoryDepth + 2;
    // An image size of 30 + kLevels holds the directories at 20 through 20 + kLevels and the
    // shared file block at 25 + kLevels.
    ImageBuilder image(30 + kLevels);
    image.descriptor(16, "DEEP", 30 + kLevels, 20, 2048, 18);
    image.pathTable(18, 20);
    for (std::uint32_t level = 0; level <= kLevels; ++level) {
        // Level 0's .. points at itself, and every other level's .. points at the block before it.
        std::vector<Entry> entries = DotEntries(20 + level, level ? 19 + level : 20);
        entries.push_back(Entry{"D" + std::to_string(level + 1), 21 + level, 2048, kDirectory});
        entries.push_back(Entry{"F.TXT;1", 25 + kLevels, 10});
        image.directory(20 + level, entries);
    }
    ASSERT_TRUE(read(image));

    const FileNode* node = root();
    // Each of the first kMaxDirectoryDepth levels, from the root to D(kMaxDirectoryDepth − 1),
    // holds its file, and the walk ends at D<kMaxDirectoryDepth>.
    for (int level = 1; level <= kMaxDirectoryDepth; ++level) {
        ASSERT_NE(child(node, "F.TXT;1"), nullptr) << "level " << level - 1;
        node = child(node, "D" + std::to_string(level));
        ASSERT_NE(node, nullptr) << "level " << level;
    }
    EXPECT_EQ(node->firstChild, nullptr) << "the deepest folder is listed, not read";
    // Its block, 20 + kMaxDirectoryDepth, is never read.
    EXPECT_EQ(std::count(device_.reads.begin(), device_.reads.end(), 20u + kMaxDirectoryDepth), 0);
    // There are kMaxDirectoryDepth read directories, and each adds its D entry and its F.TXT;1.
    EXPECT_EQ(root()->count, 2u * kMaxDirectoryDepth);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].id, 10029);
    EXPECT_EQ(messages_[0].text,
              "The contents of 1 folder of track 1 were not read: it lies deeper than " +
                  std::to_string(kMaxDirectoryDepth) + " levels.\nIt is \"D" +
                  std::to_string(kMaxDirectoryDepth) + "\".");
}

// Every block lies 3 blocks after the number recorded for it.
TEST_F(IsoDirectory, PathTableFoundThreeBlocksLateShiftsEveryBlock) {
    ImageBuilder image(50);
    image.descriptor(16, "SHIFTED", 50, 20, 2048, 18);
    // The descriptor names path table 18 and root 20, but both lie 3 blocks later, at 21 and 23.
    image.pathTable(18 + 3, 20);
    std::vector<Entry> records = DotEntries(20, 20);
    records.push_back(Entry{"SUB", 21, 2048, kDirectory});
    records.push_back(Entry{"F.TXT;1", 30, 10});
    image.directory(20 + 3, records);
    std::vector<Entry> sub = DotEntries(21, 20);
    sub.push_back(Entry{"A.TXT;1", 31, 10});
    image.directory(21 + 3, sub);
    ASSERT_TRUE(read(image));

    EXPECT_EQ(root()->startBlock, 23);
    // F.TXT;1, recorded at 30, is reported at 33. SUB moves from 21 to 24, and its A.TXT;1 from 31
    // to 34.
    EXPECT_EQ(child(root(), "F.TXT;1")->startBlock, 33);
    const FileNode* shiftedSub = child(root(), "SUB");
    ASSERT_NE(shiftedSub, nullptr);
    EXPECT_EQ(shiftedSub->startBlock, 24);
    ASSERT_NE(child(shiftedSub, "A.TXT;1"), nullptr) << "the subdirectory is read where it lies";
    EXPECT_EQ(child(shiftedSub, "A.TXT;1")->startBlock, 34);
}

// An image mastered from block 0 and written at block 100.
ImageBuilder OffsetImage(bool joliet) {
    ImageBuilder image(150);
    const std::uint32_t at = 100;
    // Its block numbers count from the mastered block 0: a 40-block volume with its root at 20.
    image.descriptor(at + 16, "OFFSET", 40, 20, 2048, 18);
    if (joliet) {
        // The supplementary descriptor at 117 holds UCS-2 bytes and the escape "%/E", with its own
        // root at 22 listing a UCS-2 name.
        image.descriptor(at + 17, Ucs2(u"OFFSETJ"), 40, 22, 2048, 18, "%/E");
    }
    std::vector<Entry> records = DotEntries(20, 20);
    records.push_back(Entry{"SUB", 21, 2048, kDirectory});
    records.push_back(Entry{"F.TXT;1", 30, 10});
    image.directory(at + 20, records);
    std::vector<Entry> sub = DotEntries(21, 20);
    sub.push_back(Entry{"A.TXT;1", 31, 10});
    image.directory(at + 21, sub);
    std::vector<Entry> jolietRoot = DotEntries(22, 22);
    jolietRoot.push_back(Entry{Ucs2(u"file.txt"), 30, 10});
    image.directory(at + 22, jolietRoot);
    return image;
}

TEST_F(IsoDirectory, OffsetImageIsReadAtTheTrackStart) {
    track_.start = 100;
    ASSERT_TRUE(read(OffsetImage(false)));
    // Recorded numbers are shifted by the track start: 20 + 100 = 120, and the file at 30 moves to
    // 130.
    EXPECT_EQ(root()->startBlock, 120);
    EXPECT_EQ(child(root(), "F.TXT;1")->startBlock, 130);
    const FileNode* sub = child(root(), "SUB");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->startBlock, 121);
    ASSERT_NE(child(sub, "A.TXT;1"), nullptr);
    EXPECT_EQ(child(sub, "A.TXT;1")->startBlock, 131);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(IsoDirectory, OffsetJolietImageIsReadAtTheTrackStart) {
    track_.start = 100;
    ASSERT_TRUE(read(OffsetImage(true)));
    EXPECT_TRUE(track_.flags & track_flags::kJoliet);
    // The Joliet root, at 22 + 100, is the one read, and its name is decoded from UCS-2.
    EXPECT_EQ(root()->startBlock, 122);
    EXPECT_EQ(child(root(), "file.txt")->startBlock, 130);
}

TEST_F(IsoDirectory, RootBeforeTheTrackWithNothingThereIsReported) {
    ImageBuilder image = OffsetImage(false);
    // Clearing block 120 leaves no directory where the offset places the root.
    std::fill_n(image.block(120).begin(), 2048, 0);
    track_.start = 100;
    EXPECT_FALSE(read(image));
    ASSERT_EQ(messageIds(), std::vector<int>{204});
    EXPECT_EQ(messages_[0].text, "The file directory for track 1 is not contained in the track.");
    EXPECT_EQ(root(), nullptr);
}

TEST_F(IsoDirectory, ZeroLengthRootIsReadAsOneBlock) {
    ImageBuilder image = BasicImage();
    // The descriptor gives the root size 0, while the root's . record still says 2048.
    image.descriptor(16, "TESTVOL", 40, 20, 0, 18);
    ASSERT_TRUE(read(image));
    EXPECT_EQ(root()->size, 2048u);
    EXPECT_NE(child(root(), "README.TXT;1"), nullptr);
}

TEST_F(IsoDirectory, UnreadableDirectoryBlockIsSkippedAndReported) {
    ImageBuilder image = BasicImage();
    // The root spans three blocks, 20 to 22. Block 22 holds only LATE.TXT;1, without dot entries.
    image.descriptor(16, "TESTVOL", 40, 20, 3 * 2048, 18);
    std::vector<Entry> records = DotEntries(20, 20);
    records[0].size = 3 * 2048;
    records.push_back(Entry{"SUB", 21, 2048, kDirectory});
    image.directory(20, records);
    std::vector<Entry> more{Entry{"LATE.TXT;1", 32, 1}};
    image.directory(22, more);
    // Block 21 is both the root's middle block and SUB's only block, so both reads fail: these are
    // the 2 blocks in the message.
    device_.failing = {21};
    ASSERT_TRUE(read(image));
    EXPECT_NE(child(root(), "LATE.TXT;1"), nullptr) << "the block after the bad one is read";
    EXPECT_EQ(child(child(root(), "SUB"), "A.TXT;1"), nullptr);
    ASSERT_EQ(messageIds(), std::vector<int>{241});
    EXPECT_EQ(messages_[0].text,
              "2 blocks of directory information had read errors\n"
              "These were skipped over and not processed.");
}

}  // namespace
}  // namespace kel::diag::testing
