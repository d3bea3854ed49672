// The volume checks of data tracks over hand-built descriptors and trees:
// descriptor fields, names, the post-gap, linked files and UDF overlaps.
#include <gtest/gtest.h>

#include <cstring>

#include "analysis_fixture.h"
#include "diag/disc/analysis/track_checks.h"

namespace kel::diag::testing {
namespace {

// Calls the single volume checks directly on hand-built track records, file trees and an in-memory
// drive from AnalysisTest, and checks which numbered lines they add and whether AnalysisPassed
// still holds. The fixtures build one small layout each in SetUp: an ISO track with a valid
// primary descriptor, a track before a post-gap, a session-2 track with files in session 1, or a
// UDF track. Tests change one thing and call one check. Where a test runs a check twice,
// StartAnalysisLines is called in between so the later assertions see only the second run. The
// character classifier and the tree walk are tested on their own.
TEST(ClassifyIsoChars, NamesAndIdentifiers) {
    // The arguments are the text, the most characters to look at, and whether it is a file name. A
    // name in upper case with a ";1" version is d-characters.
    EXPECT_EQ(ClassifyIsoChars("README.TXT;1", 256, true), iso_chars::kDCharacters);
    EXPECT_EQ(ClassifyIsoChars("readme.txt", 256, true), iso_chars::kNotForDos);
    EXPECT_EQ(ClassifyIsoChars("A.B.C", 256, true), iso_chars::kNotForDos) << "second dot";
    EXPECT_EQ(ClassifyIsoChars(".PROFILE", 256, true), iso_chars::kNotForDos);
    EXPECT_EQ(ClassifyIsoChars("A-B", 256, true), iso_chars::kOther);
    // The hyphen alone gives kOther, but a lowercase letter anywhere gives kNotForDos instead.
    EXPECT_EQ(ClassifyIsoChars("A-b", 256, true), iso_chars::kNotForDos);
    EXPECT_EQ(ClassifyIsoChars("    ", 256, false), iso_chars::kBlank);
    EXPECT_EQ(ClassifyIsoChars("", 256, true), iso_chars::kBlank);
    // Trailing padding spaces of an identifier are ignored, so this is still d-characters. An
    // inner space or parentheses in 352-353 give a-characters.
    EXPECT_EQ(ClassifyIsoChars("MY_DISC   ", 32, false), iso_chars::kDCharacters);
    EXPECT_EQ(ClassifyIsoChars("MY DISC", 32, false), iso_chars::kACharacters);
    EXPECT_EQ(ClassifyIsoChars("MY DISC (1)", 32, false), iso_chars::kACharacters);
    EXPECT_EQ(ClassifyIsoChars("My Disc", 32, false), iso_chars::kNotForDos);
    EXPECT_EQ(ClassifyIsoChars("DISC#", 32, false), iso_chars::kOther);
    // Only the first 3 characters, "ABC", are checked, so the lowercase tail is never seen.
    EXPECT_EQ(ClassifyIsoChars("ABCdef", 3, false), iso_chars::kDCharacters) << "maximum";
    // Checking stops at the NUL; the lowercase "cd" after it would otherwise give kNotForDos.
    EXPECT_EQ(ClassifyIsoChars(std::string_view("AB\0cd", 5), 5, false), iso_chars::kDCharacters);
}

TEST(WalkFileTree, VisitsEveryChildInOrderWithItsIndex) {
    FileNode root{}, a{}, b{}, c{}, d{};
    // Writable arrays, because FileNode::name is a mutable char pointer.
    char names[][2] = {"a", "b", "c", "d"};
    a.name = names[0];
    b.name = names[1];
    c.name = names[2];
    d.name = names[3];
    root.firstChild = &a;
    a.next = &b;
    a.firstChild = &c;
    c.next = &d;
    std::string order;
    WalkFileTree(root, [&order](const FileNode& node, int index) {
        order += node.name;
        order += std::to_string(index);
    });
    // Depth-first, each node before its children, and the root itself is not visited. The index is
    // the position among siblings: a0, then its children c0 and d1, then b1.
    EXPECT_EQ(order, "a0c0d1b1");
}

// An ISO 9660 track at block 0 whose primary volume descriptor is sound;
// tests spoil what they check.
class IsoTrack : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        // Track 1 covers blocks 0–1000. The lead-out record at 1200 sets the track size the volume
        // size is compared with.
        track_ = add(1, kData, 0, 1000);
        track_->flags = track_flags::kIso9660;
        track_->depth = 2;
        add(kLeadOutTrack, kData, 1200);
        setVolumeSize(1000);
        setBlockSize(2048, 2048);
        // The standard primary-descriptor fields: volume id at 40, system id at 8, and publisher,
        // preparer and application at 318, 446 and 574. The test's expected line confirms 574 as
        // the application identifier.
        text(40, "VOLUME_1", 32);
        text(8, "SYSTEM", 32);
        text(318, "PUBLISHER", 128);
        text(446, "PREPARER", 128);
        text(574, "WRITER 1.0", 128);
        pvd()[166] = 34;
        // A post-gap of 150 zero blocks in front of the lead-out: the
        // drive's blocks read as zeros.
        root_ = node(*track_, nullptr, "\\ VOLUME_1 (Session 1)", 20, true);
        // dots adds the "." and ".." entries first, so a directory's real children start as its
        // third child.
        dots(*track_, root_);
        node(*track_, root_, "README.TXT;1", 30);
        FileNode* docs = node(*track_, root_, "DOCS", 21, true);
        dots(*track_, docs);
        node(*track_, docs, "A.TXT;1", 31);
    }

    // Block 16 holds the primary descriptor. Writes through the returned block change what the
    // checks read, and every helper below relies on that.
    MemoryDevice::Block pvd() { return drive_.block(16); }
    void text(std::size_t at, const std::string& value, std::size_t length) {
        // Fills with spaces first because the fields are space-padded; an empty value leaves the
        // field all blanks.
        std::fill_n(pvd().begin() + at, length, ' ');
        std::copy(value.begin(), value.end(), pvd().begin() + at);
    }
    // Little-endian at 80–83, big-endian written from 87 downward. For 1000 = 0x3E8: byte 80 is
    // E8, 81 is 03, 87 is E8 and 86 is 03.
    void setVolumeSize(std::uint32_t little, std::uint32_t big) {
        for (int i = 0; i < 4; ++i) {
            pvd()[80 + i] = static_cast<std::uint8_t>(little >> (8 * i));
            pvd()[87 - i] = static_cast<std::uint8_t>(big >> (8 * i));
        }
    }
    void setVolumeSize(std::uint32_t size) { setVolumeSize(size, size); }
    // Little-endian at 128–129, big-endian at 130–131. For 2048 = 0x0800, bytes 129 and 130 are
    // 0x08 and the others are 0.
    void setBlockSize(std::uint16_t little, std::uint16_t big) {
        pvd()[128] = static_cast<std::uint8_t>(little);
        pvd()[129] = static_cast<std::uint8_t>(little >> 8);
        pvd()[130] = static_cast<std::uint8_t>(big >> 8);
        pvd()[131] = static_cast<std::uint8_t>(big);
    }

    TrackInfo* track_ = nullptr;
    FileNode* root_ = nullptr;
};

TEST_F(IsoTrack, ASoundTrackPasses) {
    AnalyzeIsoTrack(*track_);
    // A sound track gives exactly these lines in this order.
    EXPECT_EQ(lineIds(), (std::vector<int>{15032, 15015, 15027, 15022, 15067}));
    EXPECT_EQ(lineText(15032), "\bData track 1 recorded as part of session 1.");
    EXPECT_EQ(lineText(15015), "This track has an application identifier of \"WRITER 1.0\".");
    EXPECT_EQ(lineText(15027),
              "There are 2 accessible files and 1 directory contained in this track.");
    EXPECT_EQ(lineText(15022),
              "The directory in this track qualifies as using the ISO-9660 character set.");
    EXPECT_TRUE(AnalysisPassed());
}

TEST_F(IsoTrack, UnreadableDescriptorEndsTheCheck) {
    drive_.failing.insert(16);
    AnalyzeIsoTrack(*track_);
    EXPECT_EQ(lineIds(), (std::vector<int>{15032, 15008}));
    // A failed read of block 16 stops the check right after the headline 15032.
    EXPECT_EQ(lineText(15008), "Error reading sector 16 in track 1, analysis of track skipped.");
}

TEST_F(IsoTrack, VolumeSizeSlackIs26000Blocks) {
    // The track size is taken from the next record's start: 27000 blocks against a volume of 1000
    // is just within the 26000-block slack.
    Tracks().last->start = 1000 + 26000;
    AnalyzeIsoTrack(*track_);
    EXPECT_FALSE(hasLine(15009));
    EXPECT_TRUE(AnalysisPassed()) << "the post-gap is read before the lead-out";

    StartAnalysisLines();
    Tracks().last->start = 1000 + 26001;
    AnalyzeIsoTrack(*track_);
    // 27001 − 1000 = 26001, one block over, so 15009 appears and the verdict fails.
    EXPECT_EQ(lineText(15009),
              "Volume size appears suspicious, header says 1000 while track is 27001 blocks.");
    EXPECT_FALSE(AnalysisPassed());

    StartAnalysisLines();
    // A volume larger than its track is suspicious as well. With a size of 1 the text uses the
    // singular "block".
    Tracks().last->start = 999;
    AnalyzeIsoTrack(*track_);
    EXPECT_TRUE(hasLine(15009)) << "a volume larger than its track";
    StartAnalysisLines();
    Tracks().last->start = 1;
    AnalyzeIsoTrack(*track_);
    EXPECT_EQ(lineText(15009),
              "Volume size appears suspicious, header says 1000 while track is 1 block.");
}

TEST_F(IsoTrack, DescriptorFieldFaults) {
    // Each half of the volume size and the block size is set differently. The lines report both
    // values, and the little-endian block size is the one compared with 2048.
    setVolumeSize(1000, 1001);
    setBlockSize(512, 2048);
    pvd()[166] = 0;
    text(40, "", 32);
    // A control character in the system id, and blank volume, publisher and preparer fields.
    text(8, "SYS\x01", 32);
    text(318, "", 128);
    text(446, "", 128);
    AnalyzeIsoTrack(*track_);
    EXPECT_EQ(lineText(15010),
              "Little-endian volume size (1000) not equal to big-endian volume size (1001).");
    EXPECT_EQ(lineText(15011),
              "Little-endian block size (512) not equal to big-endian block size (2048).");
    EXPECT_EQ(lineText(15013), "The block size is 512, not 2048 as would be expected.");
    EXPECT_TRUE(hasLine(15071));
    EXPECT_TRUE(hasLine(15012));
    EXPECT_FALSE(hasLine(15017)) << "a blank identifier has no wrong characters";
    EXPECT_TRUE(hasLine(15018));
    EXPECT_TRUE(hasLine(15014));
    EXPECT_FALSE(AnalysisPassed());
}

TEST_F(IsoTrack, IdentifierCharacterSets) {
    text(40, "My Volume", 32);
    text(318, "pub", 128);
    AnalyzeIsoTrack(*track_);
    EXPECT_TRUE(hasLine(15017));
    EXPECT_TRUE(hasLine(15019));
    EXPECT_FALSE(AnalysisPassed());

    StartAnalysisLines();
    track_->flags |= track_flags::kJoliet;
    AnalyzeIsoTrack(*track_);
    EXPECT_FALSE(hasLine(15017)) << "Joliet carries the real name";
}

TEST_F(IsoTrack, XaModeOfDiscAndTrack) {
    // The XA flag alone gives 15034 and 15054 and fails. With the CD-i bridge flag, 15055 appears
    // in place of 15054.
    track_->flags |= track_flags::kCdRomXa;
    AnalyzeIsoTrack(*track_);
    EXPECT_TRUE(hasLine(15034));
    EXPECT_TRUE(hasLine(15054));
    EXPECT_FALSE(AnalysisPassed());

    StartAnalysisLines();
    track_->flags = track_flags::kIso9660 | track_flags::kCdiBridge;
    AnalyzeIsoTrack(*track_);
    EXPECT_TRUE(hasLine(15034));
    EXPECT_TRUE(hasLine(15055));
}

TEST_F(IsoTrack, DirectoryEntryFaults) {
    // The fourth child, after ".", ".." and README.TXT.
    FileNode* docs = root_->firstChild->next->next->next;
    ASSERT_STREQ(docs->name, "DOCS");
    // A directory without its "." entry; a file without a version and a
    // lowercase name; a directory with a dot; an entry not recorded.
    FileNode* noDot = node(*track_, root_, "NODOT", 23, true);
    // "\1" is the ".." entry, so NODOT has a parent entry but no "." entry.
    node(*track_, noDot, "\1", 23, true);
    node(*track_, docs, "b.txt", 32);
    node(*track_, root_, "SUB.DIR", 22, true);
    // A start block of −1 marks an entry that is not recorded in the track.
    node(*track_, root_, "GONE.TXT;1", -1);
    AnalyzeIsoTrack(*track_);
    EXPECT_TRUE(hasLine(15021));
    EXPECT_FALSE(hasLine(15020));
    EXPECT_TRUE(hasLine(15023));
    EXPECT_EQ(lineText(15024),
              "There is 1 file in the directory which is not recorded in this track.");
    EXPECT_TRUE(hasLine(15026));
    EXPECT_FALSE(hasLine(15043)) << "file detail is off";
    EXPECT_FALSE(AnalysisPassed());

    StartAnalysisLines();
    // With file detail on, each unrecorded entry also gets 15043, naming it by its full path.
    Options().fileDetail = 1;
    AnalyzeIsoTrack(*track_);
    EXPECT_EQ(lineText(15043),
              "The file \"\\GONE.TXT;1\" appears in the directory but is not present.");
}

TEST_F(IsoTrack, NamesWithoutVersionsAnywhereAndDeepTrees) {
    // A NUL at index 10 cuts "README.TXT;1" to "README.TXT". The next line cuts DOCS's "A.TXT;1"
    // at index 5 to "A.TXT".
    root_->firstChild->next->next->name[10] = '\0';  // README.TXT
    root_->firstChild->next->next->next->firstChild->next->next->name[5] = '\0';
    node(*track_, root_, "A.B", 22, true);
    track_->depth = 9;
    AnalyzeIsoTrack(*track_);
    EXPECT_TRUE(hasLine(15028));
    EXPECT_FALSE(hasLine(15026));
    // The dotted directory A.B takes the track from the ISO-9660 to the MS-DOS character set.
    EXPECT_EQ(lineText(15022),
              "The directory in this track qualifies as using the MS-DOS character set.");
    EXPECT_EQ(lineText(15030),
              "Note: directory depth of 9 may cause problems on some MSCDEX versions.");
    EXPECT_FALSE(AnalysisPassed());
}

TEST_F(IsoTrack, JolietTreesSkipTheNameRules) {
    track_->flags |= track_flags::kJoliet;
    // This lowercase name would break the ISO name rules, but it is still counted: 3 files.
    node(*track_, root_, "lower case name.txt", 33);
    track_->depth = 9;
    AnalyzeIsoTrack(*track_);
    EXPECT_FALSE(hasLine(15022));
    EXPECT_FALSE(hasLine(15023));
    EXPECT_FALSE(hasLine(15029));
    EXPECT_FALSE(hasLine(15030));
    EXPECT_EQ(lineText(15027),
              "There are 3 accessible files and 1 directory contained in this track.");
}

TEST_F(IsoTrack, NoTreeIsQuestionable) {
    // With the tree freed, the report ends at 15016 and the verdict fails.
    FreeFileTree(track_->root);
    track_->root = nullptr;
    AnalyzeIsoTrack(*track_);
    EXPECT_EQ(lineIds().back(), 15016);
    EXPECT_FALSE(AnalysisPassed());
}

TEST_F(IsoTrack, PacketWrittenTrackIsNamed) {
    track_->flags |= track_flags::kPacket;
    AnalyzeIsoTrack(*track_);
    EXPECT_TRUE(hasLine(15066));
}

TEST_F(IsoTrack, HighSierraFindingsNeverChangeTheVerdict) {
    // The descriptor is zeroed, so every identifier is blank (15012).
    track_->flags = track_flags::kHighSierra;
    std::fill(pvd().begin(), pvd().end(), 0);
    for (int i = 0; i < 4; ++i) {
        // The volume size of 1000 goes at 88–95.
        pvd()[88 + i] = static_cast<std::uint8_t>(1000 >> (8 * i));
        pvd()[95 - i] = static_cast<std::uint8_t>(1000 >> (8 * i));
    }
    // Bytes 137 and 138 are the high bytes of the little- and big-endian block size, giving 2048
    // in both.
    pvd()[137] = 0x08;
    pvd()[138] = 0x08;
    // Block 900 lies in the post-gap read of 850–999, so the post-gap fails (15068), yet
    // AnalysisPassed stays true.
    drive_.failing.insert(900);
    AnalyzeHighSierraTrack(*track_);
    EXPECT_TRUE(hasLine(15012));
    EXPECT_TRUE(hasLine(15068));
    EXPECT_FALSE(hasLine(15010));
    EXPECT_FALSE(hasLine(15011));
    EXPECT_FALSE(hasLine(15015)) << "no application identifier in High Sierra";
    EXPECT_TRUE(AnalysisPassed());
}

class PostGap : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        // Track 0–1150, so the post-gap read starts at 1150 − 150 = 1000.
        track_ = add(1, kData, 0, 1150);
        add(kLeadOutTrack, kData, 1150);
    }
    TrackInfo* track_ = nullptr;
};

TEST_F(PostGap, NeedsAtLeast120ZeroBlocks) {
    // Blocks 1000–1119 are zero, which is 120 blocks. The read stops at the first nonzero block,
    // 1120, and the check passes with 15067.
    drive_.block(1000 + 120)[5] = 1;
    CheckPostGap(*track_, nullptr);
    EXPECT_EQ(lineIds(), std::vector<int>{15067});
    EXPECT_EQ(drive_.reads.front(), 1000u);
    EXPECT_EQ(drive_.reads.back(), 1120u);
    // The drive's quiet mode must be switched off again when the check returns.
    EXPECT_EQ(drive_.quiet, 0);

    StartAnalysisLines();
    // Now only 1000–1118 are zero, 119 blocks, which is one short.
    drive_.block(1000 + 119)[5] = 1;
    CheckPostGap(*track_, nullptr);
    EXPECT_EQ(lineIds(), std::vector<int>{15068});
    EXPECT_FALSE(AnalysisPassed());
}

TEST_F(PostGap, ReadErrorAtTheFirstBlockFails) {
    // A read error at the first block fails the check, and that read is made in quiet mode.
    drive_.failing.insert(1000);
    CheckPostGap(*track_, nullptr);
    EXPECT_EQ(lineIds(), std::vector<int>{15068});
    EXPECT_TRUE(drive_.quietReads.front());
}

TEST_F(PostGap, ReadsAtMost150Blocks) {
    CheckPostGap(*track_, nullptr);
    // With all blocks zero it reads the full 150 and no more.
    EXPECT_EQ(drive_.reads.size(), 150u);
}

// The track's own last blocks, whatever follows: another session, or an
// audio track whose pregap lies between the two; a track-at-once track's
// run-out, which the drive reports as unwritten, is no part of them.
TEST_F(PostGap, IsTheTracksOwnLastWrittenBlocks) {
    FreeTrackRecords();
    track_ = add(1, kData, 0, 600);
    // The next record is in session 2, far away, yet the reads still start at 600 − 150 = 450.
    add(2, kData, 12000, 13000, 2);
    CheckPostGap(*track_, nullptr);
    EXPECT_EQ(drive_.reads.front(), 450u);

    FreeTrackRecords();
    drive_.reads.clear();
    track_ = add(1, kData, 0, 600);
    add(2, kAudio, 750, 2000);
    CheckPostGap(*track_, nullptr);
    EXPECT_EQ(drive_.reads.front(), 450u) << "not the audio track's pregap";

    FreeTrackRecords();
    drive_.reads.clear();
    track_ = add(1, kData, 0, 602);
    // writtenEnd (600) takes the place of end (602), so the run-out is not read: reads go from 450
    // to 599.
    track_->writtenEnd = 600;
    add(kLeadOutTrack, kData, 602);
    CheckPostGap(*track_, nullptr);
    EXPECT_EQ(drive_.reads.front(), 450u);
    EXPECT_EQ(drive_.reads.back(), 599u);
}

TEST_F(PostGap, LastTrackHasNone) {
    FreeTrackRecords();
    track_ = add(1, kData, 0, 600);
    // No record follows the track, so it fails without reading.
    CheckPostGap(*track_, nullptr);
    EXPECT_EQ(lineIds(), std::vector<int>{15068});
    EXPECT_TRUE(drive_.reads.empty());
}

// A session-2 track with files in its own blocks and in session 1's.
class LinkedFiles : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        first_ = add(1, kData, 0, 1000, 1);
        second_ = add(2, kData, 12400, 13000, 2);
        root_ = node(*second_, nullptr, "\\ V (Session 2)", 12420, true);
        // OLD1 at 100 and OLD2 at 200 lie in track 1 (0–1000); NEW lies in this track.
        node(*second_, root_, "OLD1.TXT;1", 100);
        node(*second_, root_, "NEW.TXT;1", 12430);
        FileNode* sub = node(*second_, root_, "SUB", 12421, true);
        node(*second_, sub, "OLD2.TXT;1", 200);
    }
    TrackInfo* first_ = nullptr;
    TrackInfo* second_ = nullptr;
    FileNode* root_ = nullptr;
};

TEST_F(LinkedFiles, AllFromOneTrack) {
    ReportLinkedFiles(*second_);
    EXPECT_EQ(lineIds(), std::vector<int>{15037});
    // Both linked files come from one session, so a single summary line counts them; with one file
    // it takes the singular.
    EXPECT_EQ(lineText(15037), "All linked files (2) in this session came from session 1.");

    StartAnalysisLines();
    root_->firstChild->startBlock = 12431;  // OLD1.TXT now in this session
    ReportLinkedFiles(*second_);
    EXPECT_EQ(lineText(15037), "The linked file (1) in this session came from session 1.");
}

TEST_F(LinkedFiles, FromSeveralTracksOrNowhere) {
    // Block 5000 lies in no track, so the sources are mixed and one 15039 line is given per
    // session.
    node(*second_, root_, "LOST.TXT;1", 5000);
    ReportLinkedFiles(*second_);
    EXPECT_EQ(lineTexts(15039),
              (std::vector<std::string>{"There are 2 files linked from session 1.",
                                        "There are 0 files linked from session 2."}));

    StartAnalysisLines();
    root_->firstChild->startBlock = 12431;
    ReportLinkedFiles(*second_);
    EXPECT_EQ(lineTexts(15039),
              (std::vector<std::string>{"There is 1 file linked from session 1.",
                                        "There are 0 files linked from session 2."}));
}

TEST_F(LinkedFiles, EachFileWithFileDetail) {
    Options().fileDetail = 1;
    node(*second_, root_, "LOST.TXT;1", 5000);
    ReportLinkedFiles(*second_);
    EXPECT_EQ(lineTexts(15038), (std::vector<std::string>{
                                    "File \"\\OLD1.TXT;1\" is linked to track 1, session 1.",
                                    "File \"\\SUB\\OLD2.TXT;1\" is linked to track 1, session 1.",
                                    "File \"\\LOST.TXT;1\" is linked to track 0, session 0."}));
}

TEST_F(LinkedFiles, NoneLinked) {
    root_->firstChild->startBlock = 12431;
    // Start block 0 is not counted as linked, so no file is linked now and only 15036 remains.
    root_->firstChild->next->next->firstChild->startBlock = 0;
    ReportLinkedFiles(*second_);
    EXPECT_EQ(lineIds(), std::vector<int>{15036});
}

class UdfTrack : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        track_ = add(1, kData, 0, 5000);
        track_->flags = track_flags::kUdf;
        add(kLeadOutTrack, kData, 5000);
        root_ = node(*track_, nullptr, "\\ UDFVOL (Session 1)", 300, true);
        a_ = node(*track_, root_, "A", 400);
        b_ = node(*track_, root_, "B", 410);
        c_ = node(*track_, root_, "C", 420);
        d_ = node(*track_, root_, "D", 430);
        node(*track_, root_, "DIR", 310, true);
    }
    // Only stores the entries; the track's pointer stays null until analyze.
    void extents(std::vector<ExtentEntry> entries) {
        table_ = std::move(entries);
        track_->extentTable = nullptr;
        track_->extentCount = static_cast<std::int32_t>(table_.size());
    }
    void TearDown() override {
        // Nulled so AnalysisTest::TearDown never finds a pointer into table_.
        track_->extentTable = nullptr;
        AnalysisTest::TearDown();
    }
    void analyze() {
        // The track holds a pointer into table_ only for the length of the call, and nothing after
        // it.
        track_->extentTable = table_.empty() ? nullptr : table_.data();
        AnalyzeUdfTrack(*track_);
        track_->extentTable = nullptr;
    }

    TrackInfo* track_ = nullptr;
    FileNode* root_ = nullptr;
    FileNode *a_ = nullptr, *b_ = nullptr, *c_ = nullptr, *d_ = nullptr;
    std::vector<ExtentEntry> table_;
};

TEST_F(UdfTrack, CountsAndReaderFindings) {
    track_->flags |= track_flags::kUdfAllocationNotFound | track_flags::kUdfSparableWithoutTable;
    // 'j' is 106, which has the text "AVDP not found".
    track_->udfStatus = 'j';
    analyze();
    EXPECT_EQ(lineText(15027),
              "There are 4 accessible files and 1 directory contained in this track.");
    EXPECT_TRUE(hasLine(15059));
    EXPECT_TRUE(hasLine(15169));
    EXPECT_FALSE(hasLine(15060));
    EXPECT_EQ(lineText(15061), "UDF scan error: AVDP not found");
    EXPECT_FALSE(AnalysisPassed());
}

// A count of one takes the singular, none and more the plural, each count
// of a line on its own.
TEST_F(UdfTrack, CountsOfOneAreSingular) {
    const struct {
        int files;
        int directories;
        int missing;
        const char* counts;
        const char* notRecorded;
    } trees[] = {
        {0, 0, 0, "There are 0 accessible files and 0 directories contained in this track.", ""},
        {1, 0, 1, "There is 1 accessible file and 0 directories contained in this track.",
         "There is 1 file in the directory which is not recorded in this track."},
        {0, 1, 2, "There are 0 accessible files and 1 directory contained in this track.",
         "There are 2 files in the directory which are not recorded in this track."},
        {1, 1, 0, "There is 1 accessible file and 1 directory contained in this track.", ""},
        {2, 1, 0, "There are 2 accessible files and 1 directory contained in this track.", ""},
        {1, 2, 0, "There is 1 accessible file and 2 directories contained in this track.", ""},
        {2, 2, 0, "There are 2 accessible files and 2 directories contained in this track.", ""},
    };
    for (const auto& tree : trees) {
        SCOPED_TRACE(tree.counts);
        FreeFileTree(track_->root);
        track_->root = nullptr;
        root_ = node(*track_, nullptr, "\\ UDFVOL (Session 1)", 300, true);
        for (int i = 0; i < tree.files; ++i) {
            node(*track_, root_, "F" + std::to_string(i), 400 + i);
        }
        for (int i = 0; i < tree.directories; ++i) {
            node(*track_, root_, "D" + std::to_string(i), 310 + i, true);
        }
        for (int i = 0; i < tree.missing; ++i) {
            // Entries at −1 are left out of the accessible count and counted in 15024 instead.
            node(*track_, root_, "M" + std::to_string(i), -1);
        }
        StartAnalysisLines();
        analyze();
        EXPECT_EQ(lineText(15027), tree.counts);
        // A missing 15024 is compared as "", which is what the cases with nothing missing expect.
        EXPECT_EQ(hasLine(15024) ? lineText(15024) : "", tree.notRecorded);
    }
}

// A tree file may carry any status byte; only 101-106 have a text.
TEST_F(UdfTrack, StatusWithoutATextIsShownByItsNumber) {
    const std::pair<std::uint8_t, const char*> cases[] = {
        {'e', "UDF scan error: No file entry found for VAT"},
        {100, "UDF scan error: 100"},
        {107, "UDF scan error: 107"},
        {255, "UDF scan error: 255"},
        {1, "UDF scan error: 1"}};
    for (const auto& [status, line] : cases) {
        SCOPED_TRACE(int{status});
        StartAnalysisLines();
        track_->udfStatus = status;
        analyze();
        EXPECT_EQ(lineText(15061), line);
    }
}

TEST_F(UdfTrack, OverlappingExtentsAreReportedInGroups) {
    // A covers B and D; C lies inside B too; the last entry is reached.
    extents({{400, 40, a_}, {410, 15, b_}, {420, 5, c_}, {430, 2, d_}});
    analyze();
    EXPECT_EQ(
        lineTexts(15063),
        (std::vector<std::string>{"The files \\A and \\B overlap and one or both are destroyed",
                                  "The files \\A and \\C overlap and one or both are destroyed",
                                  "The files \\A and \\D overlap and one or both are destroyed",
                                  "The files \\B and \\C overlap and one or both are destroyed"}));
    EXPECT_FALSE(AnalysisPassed());
}

TEST_F(UdfTrack, AdjacentExtentsDontOverlap) {
    // A ends at 409 and B starts at 410: extents that only touch do not overlap.
    extents({{400, 10, a_}, {410, 10, b_}, {420, 10, c_}});
    analyze();
    EXPECT_FALSE(hasLine(15063));
    EXPECT_TRUE(AnalysisPassed());
}

TEST_F(UdfTrack, PacketWrittenHereOrContinuedBehind) {
    track_->flags |= track_flags::kPacket;
    analyze();
    EXPECT_TRUE(hasLine(15065));

    StartAnalysisLines();
    track_->flags &= ~track_flags::kPacket;
    // The packet flag on a continuation record that follows the track counts as well, and fails
    // the verdict.
    Tracks().last->flags = track_flags::kPacket | track_flags::kContinuation;
    analyze();
    EXPECT_TRUE(hasLine(15065));
    EXPECT_FALSE(AnalysisPassed());
}

TEST_F(UdfTrack, WithoutTreeOnlyTheHeadline) {
    FreeFileTree(track_->root);
    track_->root = nullptr;
    analyze();
    // Without a tree, only the headline and 15016 are emitted.
    EXPECT_EQ(lineIds(), (std::vector<int>{15032, 15016}));
}

}  // namespace
}  // namespace kel::diag::testing
