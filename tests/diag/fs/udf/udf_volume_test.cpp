// ReadUdfVolume over hand-built volumes: the standard path, the fallbacks
// for missing structures, and damaged descriptors that must end in a
// finding rather than a crash or an endless read.
#include <gtest/gtest.h>

#include "diag/fs/udf/udf_reader.h"
#include "tests/diag/fs/udf/udf_fixture.h"

namespace kel::diag::testing {
namespace {

using UdfVolume = UdfFixture;

TEST_F(UdfVolume, ReadsTheTreeOfAReadOnlyVolume) {
    udf_.standardVolume();
    ASSERT_TRUE(read());
    // Masks both file-system bits at once, so the test fails when the ISO-9660 bit is also set,
    // not only when the UDF bit is missing.
    EXPECT_EQ(track_.flags & (track_flags::kUdf | track_flags::kIso9660), track_flags::kUdf);
    // The partition starts at 300, so each logical block n lands at 300 + n: the root's
    // identifiers at logical 1 sit at 301 and README.TXT's data at logical 10 sits at 310.
    EXPECT_EQ(track_.partitionStart, 300);
    const FileNode* root = track_.root;
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->name, "\\ KELUDF (Session 1)");
    EXPECT_EQ(root->startBlock, 301);
    EXPECT_EQ(root->count, 3u) << "README.TXT, SUB and A.BIN";
    EXPECT_EQ(root->recordingDate[0], 126);

    const FileNode* readme = child(root, "README.TXT");
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(readme->startBlock, 310);
    EXPECT_EQ(readme->size, 100u);
    EXPECT_EQ(readme->reserved1, 303u) << "the file entry's block";
    EXPECT_EQ(readme->flags, 0);
    EXPECT_EQ(readme->recordingDate[0], 125);
    EXPECT_EQ(readme->recordingDate[1], 7);

    const FileNode* sub = child(root, "SUB");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->flags, node_flags::kDirectory);
    EXPECT_EQ(sub->startBlock, 305);
    const FileNode* data = child(sub, "A.BIN");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->startBlock, 320);
    EXPECT_EQ(data->size, 5000u);
    EXPECT_EQ(data->parent, sub);
    EXPECT_EQ(data->track, &track_);

    std::string implementation;
    ASSERT_TRUE(UdfImplementationId(track_, implementation));
    EXPECT_EQ(implementation, "Kel Test Writer");
    // A clean volume raises no message; any finding would land in messages_.
    EXPECT_TRUE(messages_.empty());
    // Each file's full path, start block and size are logged as the tree is read.
    EXPECT_NE(log().find("UDF File: \\SUB\\A.BIN at 320 for 5000"), std::string::npos);
}

TEST_F(UdfVolume, ExtendedFileEntriesReadAsPlainOnes) {
    udf_.standardVolume();
    // Logical blocks 1, 4 and 6 hold the file entries of the root, SUB and A.BIN, so both folder
    // levels and one file are switched to the extended form.
    for (const std::int32_t entry : {1, 4, 6}) {
        udf_.makeExtended(entry);
    }
    ASSERT_TRUE(read());
    EXPECT_EQ(track_.root->count, 3u);
    const FileNode* sub = child(track_.root, "SUB");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->startBlock, 305);
    const FileNode* data = child(sub, "A.BIN");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->startBlock, 320);
    EXPECT_EQ(data->size, 5000u);
    EXPECT_EQ(data->recordingDate[0], 125);
    EXPECT_EQ(data->recordingDate[1], 7);
    EXPECT_FALSE(track_.flags & track_flags::kUdfAllocationNotFound);

    // A damaged tag stays damaged once the entry is made plain.
    ++udf_.logical(6)[4];
    // The first tree is freed and the flags cleared so that the second read starts from the state
    // the first one had, not from its results.
    FreeFileTree(track_.root);
    track_.root = nullptr;
    track_.flags = 0;
    ASSERT_TRUE(read());
    EXPECT_NE(child(child(track_.root, "SUB"), "A.BIN")->flags & udf_node_flags::kBadEntry, 0);
}

TEST_F(UdfVolume, OverwritablePartitionWithoutVatIsReadPlain) {
    udf_.standardVolume();
    // Writes the descriptor sequence at 32 again with a different last argument; the volume must
    // still read in full, with no allocation finding and a zero status.
    udf_.sequence(32, "KELUDF", 0, 4);
    ASSERT_TRUE(read());
    EXPECT_FALSE(track_.flags & track_flags::kUdfAllocationNotFound);
    EXPECT_EQ(track_.root->count, 3u);
    EXPECT_NE(child(child(track_.root, "SUB"), "A.BIN"), nullptr);
    EXPECT_EQ(track_.udfStatus, 0);
}

TEST_F(UdfVolume, IsoTrackWithoutAnchorAtBlock256IsLeftToTheIsoReader) {
    udf_.standardVolume();
    // The track already carries the ISO-9660 flag, so when the anchor at 256 fails the reader
    // stops with status 'i', builds no tree and leaves the track to the ISO reader.
    track_.flags = track_flags::kIso9660;
    // Flipping one bit of byte 0 spoils the anchor tag's identifier.
    device_.block(256)[0] ^= 1;
    EXPECT_FALSE(read());
    EXPECT_EQ(track_.udfStatus, 'i');
    EXPECT_EQ(track_.root, nullptr);
}

TEST_F(UdfVolume, WithoutAnyAnchorTheTrackIsNotUdf) {
    // Nothing is built, so no block holds an anchor; status 'j' marks a track that is not UDF at
    // all.
    EXPECT_FALSE(read());
    EXPECT_EQ(track_.udfStatus, 'j');
}

TEST_F(UdfVolume, ReserveSequenceStandsInForADamagedMainOne) {
    udf_.standardVolume();
    // The anchor now names a main sequence at 32 and a reserve at 64, and the reserve carries its
    // own volume name so the root's name shows which one was read.
    udf_.anchor(256, 32, 64);
    udf_.sequence(64, "RESERVE", 0);
    // Block 33 of the main sequence cannot be read, which forces the switch to the reserve.
    device_.failing = {33};
    ASSERT_TRUE(read());
    EXPECT_STREQ(track_.root->name, "\\ RESERVE (Session 1)");
    EXPECT_NE(log().find("Switching to reserve VRS at 64 for 16"), std::string::npos);
}

TEST_F(UdfVolume, ChecksumErrorsWithNoFileReadLeadToASecondPass) {
    udf_.standardVolume();
    // README.TXT's and SUB's file entries get bad checksums, so the first pass reads no file and
    // the reader tries again with checksums ignored.
    ++udf_.logical(3)[4];
    ++udf_.logical(4)[4];
    ASSERT_TRUE(read());
    EXPECT_NE(track_.flags & track_flags::kUdfChecksumsIgnored, 0u);
    const FileNode* readme = child(track_.root, "README.TXT");
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(readme->startBlock, 310) << "read with checksums ignored";
    EXPECT_NE(child(child(track_.root, "SUB"), "A.BIN"), nullptr);
    // Three children, not six, shows that the first pass's nodes were freed before the second pass
    // built its tree.
    EXPECT_EQ(track_.root->count, 3u) << "the first pass's nodes are gone";
}

TEST_F(UdfVolume, SelfReferenceIsFlaggedAndNotDescended) {
    udf_.standardVolume();
    // SUB's identifiers: the parent (0x0A sets the directory and parent bits), A.BIN, and a folder
    // ME that points back at SUB's own entry at logical 4.
    udf_.directory(4, 5, {Fid("", 1, 0x0A), Fid("A.BIN", 6), Fid("ME", 4, 0x02)});
    ASSERT_TRUE(read());
    const FileNode* sub = child(track_.root, "SUB");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->flags, node_flags::kDirectory | udf_node_flags::kSelfReference);
    // Only A.BIN is listed: ME is not added, and SUB carries the self-reference flag instead.
    EXPECT_EQ(children(sub).size(), 1u);
}

TEST_F(UdfVolume, DirectoryLoopsEndWithAFinding) {
    udf_.standardVolume();
    // SUB holds two identifiers of a directory that holds two of SUB: read
    // naively that is a tree of 2^20 nodes.
    udf_.directory(4, 5, {Fid("", 1, 0x0A), Fid("X1", 7, 0x02), Fid("X2", 7, 0x02)});
    // Block 7's directory points twice at SUB's entry at 4 and once at the root, closing both
    // loops.
    udf_.directory(7, 8,
                   {Fid("", 4, 0x0A), Fid("S1", 4, 0x02), Fid("S2", 4, 0x02), Fid("UP", 1, 0x02)});
    ASSERT_TRUE(read());
    const FileNode* sub = child(track_.root, "SUB");
    ASSERT_NE(sub, nullptr);
    const FileNode* x1 = child(sub, "X1");
    const FileNode* x2 = child(sub, "X2");
    ASSERT_NE(x1, nullptr);
    ASSERT_NE(x2, nullptr);
    // X1 is read and lists S1, S2 and UP, but none of those is entered, since the directories they
    // name were already read.
    EXPECT_EQ(children(x1).size(), 3u);
    EXPECT_TRUE(children(x2).empty()) << "the same directory is not read twice";
    for (const FileNode* node : children(x1)) {
        EXPECT_EQ(node->firstChild, nullptr) << node->name;
    }
    // The bound on read calls shows the loop ended early instead of walking the repeated tree.
    EXPECT_LT(device_.readCalls, 1000);
}

TEST_F(UdfVolume, DeepTreesAreReadAndTheFoldersPastTheLimitReported) {
    // Rebuilds with a larger partition and a track ending at 1200, leaving room for the chain of
    // entries at 50, 52, 54 and on.
    udf_ = UdfBuilder(device_, 300, 800);
    track_.end = 1200;
    leadOut_.start = 1200;
    udf_.standardVolume();
    // SUB (level 1) holds D2, which holds D3, ... each with its file entry
    // at 50 + 2k and its identifiers in the block after: two levels more
    // than the reader goes into.
    const auto entryOf = [](int level) { return 46 + 2 * level; };
    udf_.directory(4, 5, {Fid("", 1, 0x0A), Fid("A.BIN", 6), Fid("D2", entryOf(2), 0x02)});
    // Builds levels 2 to kMaxDirectoryDepth + 2, each with a parent identifier to the level above
    // and one folder to the level below.
    for (int level = 2; level <= kMaxDirectoryDepth + 2; ++level) {
        udf_.directory(entryOf(level), entryOf(level) + 1,
                       {Fid("", entryOf(level - 1), 0x0A),
                        Fid("D" + std::to_string(level + 1), entryOf(level + 1), 0x02)});
    }
    ASSERT_TRUE(read());
    const FileNode* node = child(track_.root, "SUB");
    // Walks down from SUB to D<kMaxDirectoryDepth>, checking that each level on the way was read.
    for (int level = 2; level <= kMaxDirectoryDepth; ++level) {
        ASSERT_NE(node->firstChild, nullptr) << "level " << level - 1 << " is read";
        node = child(node, "D" + std::to_string(level));
        ASSERT_NE(node, nullptr) << "level " << level;
    }
    EXPECT_EQ(node->firstChild, nullptr) << "the deepest folder is listed, not read";
    // Message 10029 is raised once for the volume, not once for each folder past the limit.
    EXPECT_EQ(messages_, std::vector<int>{10029});
}

TEST_F(UdfVolume, ExtentsOutsideTheVolumeAreMarkedBad) {
    udf_.standardVolume();
    // README.TXT's only extent starts at logical 5000, which the test expects to lie outside the
    // volume.
    udf_.fileEntry(3, 5, 100, {{5000, 100}});
    // A.BIN gets one extent of 5000 bytes at logical 0.
    udf_.fileEntry(6, 5, 5000, {{0, 5000}});
    ASSERT_TRUE(read());
    const FileNode* readme = child(track_.root, "README.TXT");
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(readme->startBlock, -1);
    EXPECT_EQ(readme->flags, udf_node_flags::kBadEntry);
    const FileNode* data = child(child(track_.root, "SUB"), "A.BIN");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->startBlock, -1) << "the partition's own first block";

    // With errors accepted, the same extent is kept and mapped: 5000 plus the partition start 300
    // gives 5300.
    Options().acceptErrors = 1;
    FreeFileTree(track_.root);
    track_.root = nullptr;
    ASSERT_TRUE(read());
    EXPECT_EQ(child(track_.root, "README.TXT")->startBlock, 5300);
}

TEST_F(UdfVolume, EntriesPastBlock340000AreReadOnALongDisc) {
    // A 93-minute disc whose partition fills it.
    track_.end = 418500;
    leadOut_.start = 418500;
    udf_ = UdfBuilder(device_, 300, 418000);
    udf_.standardVolume();
    // README.TXT's and SUB's entries lie above logical 340000, so no block cap at that number may
    // stop the read.
    udf_.directory(1, 2, {Fid("", 1, 0x0A), Fid("README.TXT", 345000), Fid("SUB", 346000, 0x02)});
    udf_.fileEntry(345000, 5, 100, {{345010, 100}});
    udf_.directory(346000, 346001, {Fid("", 1, 0x0A), Fid("A.BIN", 6)});
    ASSERT_TRUE(read());
    const FileNode* readme = child(track_.root, "README.TXT");
    ASSERT_NE(readme, nullptr);
    // 345010 + 300 = 345310.
    EXPECT_EQ(readme->startBlock, 345310);
    EXPECT_EQ(readme->flags, 0);
    EXPECT_NE(child(child(track_.root, "SUB"), "A.BIN"), nullptr);
}

TEST_F(UdfVolume, AbsurdLengthsAreCutToTheBlock) {
    udf_.standardVolume();
    // Directory: a length of 4 GiB and descriptors past the block's end.
    auto root = udf_.logical(1);
    // In an ECMA-167 file entry, offset 56 holds the information length, 64 the recorded block
    // count, 172 the allocation descriptors' length and 176 the first short descriptor's extent
    // length.
    Put32(root, 56, 0xFFFFFFF0);
    Put32(root, 64, 0xFFFFFFFF);
    Put32(root, 172, 0xFFFFFFFF);
    Put32(root, 176, 0x3FFFFFFF);
    // Resealing keeps the tag valid, so only the lengths are wrong.
    Checksum(root);
    ASSERT_TRUE(read());
    // The bound on read calls shows the huge lengths were cut to the block instead of driving
    // reads.
    EXPECT_LT(device_.readCalls, 2000);
    FreeFileTree(track_.root);
    track_.root = nullptr;

    // A file identifier whose implementation use runs past the data is
    // damage: it is skipped and counted, the identifiers after it are read,
    // and the block scan looks for what it named.
    udf_.standardVolume();
    Bytes fid = Fid("BIG", 3);
    // Offset 36 of a file identifier is its implementation-use length; 0xFFFF runs far past the
    // identifier.
    Put16(fid, 36, 0xFFFF);
    Checksum(fid);
    udf_.directory(1, 2, {Fid("", 1, 0x0A), Fid("README.TXT", 3), fid, Fid("SUB", 4, 0x02)});
    ASSERT_TRUE(read());
    EXPECT_NE(child(track_.root, "README.TXT"), nullptr);
    EXPECT_NE(child(child(track_.root, "SUB"), "A.BIN"), nullptr);
    EXPECT_EQ(child(track_.root, "BIG"), nullptr);
    EXPECT_NE(log().find("Intensive scan completed"), std::string::npos);
    // The skipped identifier raises message 10023 and nothing else.
    EXPECT_EQ(messages_, std::vector<int>{10023});
}

TEST_F(UdfVolume, UnreadableFileEntriesAreCountedAndFoldersStayFolders) {
    // README.TXT's and SUB's file entries lie past the disc's end; SUB's
    // identifier still says it names a folder.
    udf_.standardVolume();
    // Entries at 400000 and 400001 lie past the disc, so both reads fail, yet SUB keeps the folder
    // flag that its identifier gives.
    udf_.directory(1, 2, {Fid("", 1, 0x0A), Fid("README.TXT", 400001), Fid("SUB", 400000, 0x02)});
    std::vector<std::string> texts;
    // Records the text shown to the user, so the counted wording can be checked.
    SetMessageResponder([&texts](int, std::uint16_t, const std::string& shown) {
        texts.push_back(shown);
        return answer::kOk;
    });
    ASSERT_TRUE(read());
    const FileNode* sub = child(track_.root, "SUB");
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(IsDirectory(*sub));
    EXPECT_EQ(sub->startBlock, -1);
    EXPECT_FALSE(IsDirectory(*child(track_.root, "README.TXT")));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0],
              "2 file entries named in the folders of track 1 could not be read; the first is "
              "that of \"\\README.TXT\".\nThese entries are listed without their size, date "
              "and place, and what such folders hold is missing, unless the block scan lists it "
              "under Unattached Items.");

    // One alone is told in the form for one; a deleted identifier's entry
    // is no loss.
    FreeFileTree(track_.root);
    track_.root = nullptr;
    texts.clear();
    udf_.standardVolume();
    // README.TXT's entry tag is damaged, so it is the only loss; OLD.TXT has flag 0x04, deleted,
    // and its entry past the disc is not counted.
    udf_.logical(3)[4] ^= 0xFF;
    udf_.directory(1, 2,
                   {Fid("", 1, 0x0A), Fid("README.TXT", 3), Fid("SUB", 4, 0x02),
                    Fid("OLD.TXT", 400002, 0x04)});
    ASSERT_TRUE(read());
    ASSERT_EQ(texts.size(), 1u);
    // rfind at position 0 checks that the text starts with the one-entry form.
    EXPECT_EQ(texts[0].rfind("1 file entry named in the folders of track 1 could not be read: "
                             "that of \"\\README.TXT\".",
                             0),
              0u);
}

TEST_F(UdfVolume, DamagedIdentifiersAreSkippedAndCounted) {
    // SUB's first identifier has a damaged tag, and a later one is no
    // identifier at all: the ones after each are still read.
    udf_.standardVolume();
    Bytes parent = Fid("", 1, 0x0A);
    // Damages the parent identifier's tag checksum.
    parent[4] ^= 0xFF;
    Bytes broken = Fid("LOST.TXT", 7);
    // Clearing byte 0 changes the tag identifier, so this is no file identifier at all.
    broken[0] = 0;
    udf_.directory(4, 5, {parent, Fid("A.BIN", 6), broken, Fid("B.BIN", 8), Fid("C.BIN", 8)});
    // B.BIN and C.BIN share one entry at logical 8, with 10 bytes at logical 30.
    udf_.fileEntry(8, 5, 10, {{30, 10}});
    ASSERT_TRUE(read());
    const FileNode* sub = child(track_.root, "SUB");
    std::vector<std::string> names;
    for (const FileNode* entry : children(sub)) {
        names.emplace_back(entry->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A.BIN", "B.BIN", "C.BIN"}));
    // Message 279 is raised once for both damaged identifiers.
    ASSERT_EQ(messages_, std::vector<int>{279});
    std::string text;
    SetMessageResponder([&text](int, std::uint16_t, const std::string& shown) {
        text = shown;
        return answer::kOk;
    });
    FreeFileTree(track_.root);
    track_.root = nullptr;
    ASSERT_TRUE(read());
    EXPECT_EQ(text,
              "2 damaged file identifiers were found in the folders of track 1 and skipped; the "
              "first lies in \"\\SUB\".\nThe files and folders they name are missing, unless "
              "the block scan lists them under Unattached Items.");

    // Identifiers in a block the scan reads run on into the next block, and
    // the directory parts that are no identifiers end them unreported.
    FreeFileTree(track_.root);
    track_.root = nullptr;
    text.clear();
    udf_.standardVolume();
    // With the intensive scan on, block 50, which no folder names, is read as identifiers; its
    // 0xEE fill after LOST.TXT must end the run without a report.
    Options().intensiveUdfScan = 1;
    udf_.data(50, [] {
        Bytes bytes = Fid("", 1, 0x0A);
        const Bytes lost = Fid("LOST.TXT", 51);
        bytes.insert(bytes.end(), lost.begin(), lost.end());
        bytes.resize(2048, 0xEE);
        return bytes;
    }());
    udf_.fileEntry(51, 5, 10, {{52, 10}});
    ASSERT_TRUE(read());
    // The scan's finds go into the root's last child.
    EXPECT_NE(child(children(track_.root).back(), "LOST.TXT"), nullptr);
    EXPECT_TRUE(text.empty()) << text;
}

TEST_F(UdfVolume, UnreadableFileEntryIsABadNodeAndStartsTheScan) {
    udf_.standardVolume();
    // An identifier block no directory reaches, with an entry of its own.
    udf_.data(50, [] {
        Bytes bytes = Fid("", 1, 0x0A);
        const Bytes lost = Fid("LOST.TXT", 51);
        bytes.insert(bytes.end(), lost.begin(), lost.end());
        return bytes;
    }());
    udf_.fileEntry(51, 5, 10, {{52, 10}});
    // Block 303 is README.TXT's file entry at logical 3, so reading it fails.
    device_.failing = {303};
    ASSERT_TRUE(read());
    const FileNode* readme = child(track_.root, "README.TXT");
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(readme->flags, udf_node_flags::kBadEntry);
    EXPECT_EQ(readme->startBlock, -1);

    const std::vector<const FileNode*> top = children(track_.root);
    ASSERT_FALSE(top.empty());
    const FileNode* unattached = top.back();
    EXPECT_STREQ(unattached->name, "Unattached Items");
    EXPECT_EQ(unattached->flags, node_flags::kDirectory | udf_node_flags::kFoundByScan);
    // Unattached Items starts at the partition's first block, 300.
    EXPECT_EQ(unattached->startBlock, 300);
    const FileNode* lost = child(unattached, "LOST.TXT");
    ASSERT_NE(lost, nullptr);
    // 52 + 300 = 352.
    EXPECT_EQ(lost->startBlock, 352);
    EXPECT_NE(log().find("Intensive scan completed"), std::string::npos);
}

TEST_F(UdfVolume, ScanNamesEntriesFoundWithoutIdentifier) {
    udf_.standardVolume();
    // An entry at logical 60 that no identifier names, so the scan has to give it a name of its
    // own.
    udf_.fileEntry(60, 5, 10, {{61, 10}});
    Options().intensiveUdfScan = 1;
    ASSERT_TRUE(read());
    const FileNode* unattached = children(track_.root).back();
    ASSERT_STREQ(unattached->name, "Unattached Items");
    ASSERT_EQ(children(unattached).size(), 1u);
    const FileNode* found = unattached->firstChild;
    EXPECT_EQ(std::string(found->name).rfind("Unnamed_", 0), 0u) << found->name;
    EXPECT_EQ(found->flags, udf_node_flags::kFoundByScan);
    // 61 + 300 = 361.
    EXPECT_EQ(found->startBlock, 361);
}

TEST_F(UdfVolume, BrokenContinuationOfLongDescriptorsIsFlagged) {
    udf_.standardVolume();
    // The second long descriptor's top two length bits are 3, marking a next extent of
    // descriptors; the file is flagged yet keeps 320 from its first extent at logical 20.
    udf_.fileEntry(6, 5, 5000, {{20, 2048}, {30, 0xC0000000u | 2048}}, 1);
    ASSERT_TRUE(read());
    const FileNode* data = child(child(track_.root, "SUB"), "A.BIN");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->flags, udf_node_flags::kBrokenChain);
    EXPECT_EQ(data->startBlock, 320);
}

TEST_F(UdfVolume, DataStartsAtTheFirstExtentThatHasAPlace) {
    udf_.standardVolume();
    // A sparse start: neither recorded nor allocated, at position 0.
    udf_.fileEntry(6, 5, 5000, {{0, 0x80000000u | 2048}, {20, 2952}});
    ASSERT_TRUE(read());
    const FileNode* data = child(child(track_.root, "SUB"), "A.BIN");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->startBlock, 320);
}

TEST_F(UdfVolume, FileSetWithCompressionIdentifierIsNoted) {
    udf_.standardVolume();
    // The file set carries a compression identifier; the track is flagged and the tree is still
    // read.
    udf_.fileSet(0, 1, 392);
    ASSERT_TRUE(read());
    EXPECT_NE(track_.flags & udf_track_flags::kCompressedFileSet, 0u);
    EXPECT_NE(child(track_.root, "README.TXT"), nullptr);
}

TEST_F(UdfVolume, LostFileSetIsSearchedFor) {
    udf_.standardVolume();
    // The sequence gives the file set a wrong location, so the reader must search for it; the log
    // shows it found at 300.
    udf_.sequence(32, "KELUDF", 77);
    ASSERT_TRUE(read());
    EXPECT_NE(child(track_.root, "SUB"), nullptr);
    EXPECT_NE(log().find("Found FSD at 300, partition start at 300"), std::string::npos);
}

TEST_F(UdfVolume, SparingTableRedirectsLogicalBlocks) {
    udf_.standardVolume();
    auto lvd = device_.block(33);
    // The logical volume descriptor's first partition map begins at 440: type 2, length 64; byte
    // 42 of the map gives one sparing table and byte 48 its block, 250.
    lvd[440] = 2;
    lvd[441] = 64;
    lvd[440 + 42] = 1;
    Put32(lvd, 440 + 48, 250);
    Checksum(lvd);
    auto table = device_.block(250);
    const std::string identifier = "*UDF Sparing Table";
    // A sparing table's identifier begins at byte 17, after its entity's flags byte; offset 48
    // holds the entry count, and each entry pairs an original block with its replacement.
    std::copy(identifier.begin(), identifier.end(), table.begin() + 17);
    Put16(table, 48, 1);
    Put32(table, 56, 0);   // the file set's block
    Put32(table, 60, 40);  // spared to 40
    Seal(table, 0, 250);
    // The file set is found only where the table sends it.
    std::copy(udf_.logical(0).begin(), udf_.logical(0).end(), udf_.logical(40).begin());
    // Clearing byte 1 spoils logical 0's tag identifier, so only the spared copy at 40 works.
    udf_.logical(0)[1] = 0;
    ASSERT_TRUE(read());
    EXPECT_NE(child(track_.root, "README.TXT"), nullptr);
    EXPECT_NE(track_.flags & udf_track_flags::kSparableMap, 0u);
    EXPECT_EQ(track_.flags & track_flags::kUdfSparableWithoutTable, 0u);
}

TEST_F(UdfVolume, SparableMapWithoutTableIsAFinding) {
    udf_.standardVolume();
    auto lvd = device_.block(33);
    lvd[440] = 2;
    // The same map with one table at 250, but nothing written there.
    lvd[440 + 42] = 1;
    Put32(lvd, 440 + 48, 250);
    Checksum(lvd);
    ASSERT_TRUE(read());
    EXPECT_NE(track_.flags & track_flags::kUdfSparableWithoutTable, 0u);
}

}  // namespace
}  // namespace kel::diag::testing
