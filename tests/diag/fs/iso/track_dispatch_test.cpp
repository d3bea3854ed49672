// Which volume of a track is read: UDF first on packet-written tracks, High
// Sierra, Joliet before ISO 9660, then UDF and HFS; and what happens around
// the volume: tracks taken into it, a root found by scanning, stop requests.
#include <algorithm>

#include "tests/diag/fs/iso/reader_fixture.h"

namespace kel::diag::testing {
namespace {

using TrackDispatch = ReaderFixture;

// BasicImage with a Joliet tree: supplementary descriptor at `at`, its root
// at 24 ("Readme file.txt" and "Sub dir/Grüße.txt").
ImageBuilder JolietImage(std::uint32_t at = 17, const std::string& escape = "%/E") {
    // BasicImage's terminator moves off the Joliet block: with the supplementary descriptor at 17
    // the terminator takes block 19, and at any other block it takes 17.
    ImageBuilder image = BasicImage();
    image.terminator(at == 17 ? 19 : 17);
    // The escape argument is what the reader checks before it takes the descriptor as Joliet.
    // "%/E" is the default, and other tests pass other sequences to see them passed over.
    image.descriptor(at, Ucs2(u"JOLIETVOL"), 40, 24, 2048, 18, escape);
    // The root's . and .. both name block 24, since a root is its own parent; the subdirectory at
    // 25 points its .. back to 24.
    std::vector<Entry> records = DotEntries(24, 24);
    records.push_back(Entry{Ucs2(u"Readme file.txt"), 30, 6});
    records.push_back(Entry{Ucs2(u"Sub dir"), 25, 2048, kDirectory});
    image.directory(24, records);
    std::vector<Entry> sub = DotEntries(25, 24);
    // The ü and ß held as UCS-2 must come out as their UTF-8 forms in the loaded name.
    sub.push_back(Entry{Ucs2(u"Gr\u00FC\u00DFe.txt"), 31, 100});
    image.directory(25, sub);
    return image;
}

TEST_F(TrackDispatch, JolietTreeIsPreferred) {
    ASSERT_TRUE(read(JolietImage()));
    // Both bits are set: the volume is ISO 9660, and its names came from the Joliet tree.
    EXPECT_EQ(track_.flags, track_flags::kIso9660 | track_flags::kJoliet);
    EXPECT_STREQ(root()->name, "\\ JOLIETVOL (Session 1)");
    // The . and .. records appear under the names "" and "\1".
    EXPECT_EQ(names(root()), (std::vector<std::string>{"", "\1", "Readme file.txt", "Sub dir"}));
    EXPECT_EQ(names(child(root(), "Sub dir")),
              (std::vector<std::string>{"", "\1", "Gr\u00FC\u00DFe.txt"}));
    EXPECT_EQ(root()->count, 3u);
    // One status line for the one tree scanned, naming the kind of tree, the track and the volume.
    EXPECT_EQ(status_,
              (std::vector<std::string>{"Scanning Joliet directory for track 1 (JOLIETVOL)"}));
    // Two pane insertions, matching the only two directories, the root and "Sub dir".
    EXPECT_EQ(inserted_.size(), 2u);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(TrackDispatch, OtherEscapeSequencesAreIgnoredUpToBlock31) {
    // Block 31 is the last block the descriptor search looks at, and the "%/F" descriptor at 17
    // must be passed over on the way there.
    ImageBuilder image = JolietImage(31);
    image.descriptor(17, Ucs2(u"OTHER"), 40, 24, 2048, 18, "%/F");
    ASSERT_TRUE(read(image));
    EXPECT_TRUE(track_.flags & track_flags::kJoliet);
    EXPECT_NE(child(root(), "Readme file.txt"), nullptr);

    // One block further is no longer part of the search.
    ImageBuilder late = JolietImage(32);
    // The fixture is reused for a second read, so the tree, the flags and the read log are reset.
    // The log must be empty for the count of block 32 to cover only this read.
    FreeFileTree(track_.root);
    track_.root = nullptr;
    track_.flags = 0;
    device_.reads.clear();
    ASSERT_TRUE(read(late));
    EXPECT_FALSE(track_.flags & track_flags::kJoliet);
    // Without Joliet, the uppercase ISO 9660 name with its version suffix is what shows.
    EXPECT_NE(child(root(), "README.TXT;1"), nullptr);
    // The search never even reads block 32.
    EXPECT_EQ(std::count(device_.reads.begin(), device_.reads.end(), 32u), 0);
}

TEST_F(TrackDispatch, JolietWithoutATreeGivesWayToTheIsoTree) {
    // Block 24, the Joliet root, fails to read, so the Joliet tree cannot be built.
    device_.failing = {24};
    ASSERT_TRUE(read(JolietImage()));
    // Only the ISO 9660 bit stays.
    EXPECT_EQ(track_.flags, track_flags::kIso9660);
    EXPECT_STREQ(root()->name, "\\ TESTVOL (Session 1)");
    EXPECT_NE(child(root(), "README.TXT;1"), nullptr);
    // One root in the tree pane, and no read error of the abandoned tree.
    EXPECT_EQ(std::count_if(inserted_.begin(), inserted_.end(),
                            [](const FileNode* node) { return node->parent == nullptr; }),
              1);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(TrackDispatch, UnconvertibleJolietNameIsReported) {
    ImageBuilder image = JolietImage();
    std::vector<Entry> records = DotEntries(24, 24);
    // 110 characters of three UTF-8 bytes each do not fit in 255 bytes.
    records.push_back(Entry{Ucs2(std::u16string(110, u'\u6587')), 30, 6});
    image.directory(24, records);
    ASSERT_TRUE(read(image));
    const std::vector<FileNode*> list = children(root());
    ASSERT_EQ(list.size(), 3u);
    // Cut at the last whole character that fits.
    std::string expected;
    // 85 characters of three bytes make exactly 255 bytes; an 86th would need 258.
    for (int i = 0; i < 85; ++i) {
        expected += "\u6587";
    }
    EXPECT_EQ(list[2]->name, expected);
    // The cut name is still loaded, and message 128 is reported once for it.
    EXPECT_EQ(messageIds(), std::vector<int>{128});
}

TEST_F(TrackDispatch, IgnoreJolietReadsTheIsoTreeAndNeverTriesUdf) {
    // The packet flag would send the track to UDF first; ignoreJoliet overrides that here.
    Options().ignoreJoliet = 1;
    track_.flags = track_flags::kPacket;
    ASSERT_TRUE(read(JolietImage()));
    EXPECT_EQ(readerCalls().udf, 0);
    EXPECT_EQ(track_.flags, track_flags::kPacket | track_flags::kIso9660);
    EXPECT_NE(child(root(), "README.TXT;1"), nullptr);
}

TEST_F(TrackDispatch, IgnoreJolietTakesTheIsoPathWithoutADescriptor) {
    Options().ignoreJoliet = 1;
    ImageBuilder image(40);
    // The result of read is not checked; only which readers ran and the flag matter.
    read(image);
    EXPECT_EQ(readerCalls().udf, 0);
    EXPECT_EQ(readerCalls().hfs, 0);
    EXPECT_TRUE(track_.flags & track_flags::kIso9660);
}

TEST_F(TrackDispatch, UnknownTrackIsOfferedToUdfThenHfs) {
    // A blank 40-block image holds no volume descriptor of any kind.
    ImageBuilder image(40);
    EXPECT_FALSE(read(image));
    EXPECT_EQ(readerCalls().udf, 1);
    EXPECT_EQ(readerCalls().hfs, 1);
    // With every reader failing, the track gets no flag and no root.
    EXPECT_EQ(track_.flags, 0u);
    EXPECT_EQ(root(), nullptr);
}

TEST_F(TrackDispatch, PacketTrackTriesUdfBeforeAnything) {
    // The current track itself is not marked, yet the following entry's packet flag alone starts
    // the UDF attempt.
    leadOut_.flags = track_flags::kPacket;  // the next track counts too
    ASSERT_TRUE(read(BasicImage()));
    // Once for the packet track, once for a UDF bridge volume.
    EXPECT_EQ(readerCalls().udf, 2);
    // The first block read from the device is 16, where the descriptor search begins.
    EXPECT_EQ(device_.reads.front(), 16u);
}

TEST_F(TrackDispatch, HighSierraVolume) {
    ImageBuilder image(40);
    // A High Sierra volume of 40 blocks whose root directory starts at block 20.
    image.highSierraDescriptor(16, "HSVOL", 40, 20, 2048);
    std::vector<Entry> records = DotEntries(20, 20);
    // This date on the root's . record becomes the root node's recordingDate.
    records[0].date = {88, 7, 14, 9, 30, 0, 0};
    records.push_back(Entry{"README.TXT;1", 30, 6});
    // SUB spans two blocks, 21 and 22, so the reader goes on into block 22.
    records.push_back(Entry{"SUB", 21, 2 * 2048, kDirectory});
    image.directory(20, records, true);
    std::vector<Entry> sub = DotEntries(21, 20);
    sub.push_back(Entry{"A.TXT;1", 31, 100});
    image.directory(21, sub, true);
    // Every block's first record is held to the volume, not only a . record.
    image.directory(22, {Entry{"FAR.TXT;1", 99999, 1}, Entry{"B.TXT;1", 32, 1}}, true);
    ASSERT_TRUE(read(image));

    EXPECT_EQ(track_.flags, track_flags::kHighSierra);
    EXPECT_STREQ(root()->name, "\\ HSVOL (Session 1)");
    // Six date bytes, the seventh the flags byte after them.
    EXPECT_EQ(root()->recordingDate,
              (std::array<std::uint8_t, 7>{88, 7, 14, 9, 30, 0, kDirectory}));
    EXPECT_EQ(names(root()), (std::vector<std::string>{"", "\1", "README.TXT;1", "SUB"}));
    EXPECT_EQ(names(child(root(), "SUB")), (std::vector<std::string>{"", "\1", "A.TXT;1"}));
    EXPECT_EQ(child(root(), "README.TXT;1")->startBlock, 30);
    EXPECT_EQ(status_, (std::vector<std::string>{"Scanning HSG directory for track 1 (HSVOL)"}));
    // A High Sierra volume is read without any UDF attempt.
    EXPECT_EQ(readerCalls().udf, 0);
}

// Also when the root's . record carries system-use entries, as Rock Ridge
// writers record it (an "SP" indicator here).
TEST_F(TrackDispatch, UnreadableDescriptorFindsTheRootByScanning) {
    // Two passes: first a plain . record, then one with system-use bytes.
    for (const std::vector<std::uint8_t>& systemUse :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{'S', 'P', 7, 1, 0xBE, 0xEF, 0}}) {
        ImageBuilder image = BasicImage();
        std::vector<Entry> records = DotEntries(20, 20);
        records[0].systemUse = systemUse;
        records.push_back(Entry{"SUB", 21, 2048, kDirectory});
        image.directory(20, records);
        // Block 16, the primary descriptor, fails to read, so the root at 20 has to be found by
        // scanning blocks.
        device_.failing = {16};
        messages_.clear();
        ASSERT_TRUE(read(image));
        // The root found by scanning is reported as message 156, whose text names its block.
        ASSERT_EQ(messageIds(), std::vector<int>{156});
        EXPECT_NE(messages_[0].text.find("block 20 on the disc"), std::string::npos);
        EXPECT_TRUE(track_.flags & track_flags::kIso9660);
        EXPECT_NE(child(child(root(), "SUB"), "A.TXT;1"), nullptr);
        // The tree is freed between passes, so the second read starts with no root.
        FreeFileTree(track_.root);
        track_.root = nullptr;
    }
}

TEST_F(TrackDispatch, UnreadableDescriptorWithoutARootGivesNothing) {
    device_.failing = {16};
    // A blank 60-block image with an unreadable descriptor: nothing is found, and the failure
    // stays silent.
    EXPECT_FALSE(read(ImageBuilder(60)));
    EXPECT_TRUE(messages_.empty());
    // The scan stops at block 39 and leaves the rest of the 60 blocks unread.
    EXPECT_EQ(*std::max_element(device_.reads.begin(), device_.reads.end()), 39u);
}

// Track 1 [0, 30) holds a volume of 60 blocks; track 2 [30, 60) follows it
// in the same session.
class VolumeOverTracks : public ReaderFixture {
protected:
    // Links track 1, this second track and the lead-out into one list, with the lead-out moved to
    // 60 behind track 2.
    void SetUp() override {
        ReaderFixture::SetUp();
        second_.prev = &track_;
        second_.next = &leadOut_;
        track_.next = &second_;
        leadOut_.prev = &second_;
        second_.track = 2;
        second_.session = 1;
        // 0x14 is the control value the fixtures give data tracks; 0x10 further below makes track
        // 2 an audio track.
        second_.control = 0x14;
        second_.start = 30;
        second_.end = 60;
        leadOut_.start = 60;
    }
    bool readTrack1(ImageBuilder& image) {
        // The volume claims 60 blocks though track 1 ends at 30, so it reaches into track 2.
        image.descriptor(16, "TWOTRACKS", 60, 20, 2048, 18);
        std::vector<Entry> records = DotEntries(20, 20);
        // LATE.DAT;1 starts at block 50, inside track 2.
        records.push_back(Entry{"LATE.DAT;1", 50, 2048});
        image.directory(20, records);
        device_.setImage(image.bytes);
        // Track 1's end is set after the image is loaded and just before the read, so the volume
        // always overhangs the track.
        track_.end = 30;
        return ReadTrackFileSystem(track_);
    }

    TrackInfo second_;
};

TEST_F(VolumeOverTracks, FollowingDataTrackJoinsTheVolume) {
    ImageBuilder image(60);
    ASSERT_TRUE(readTrack1(image));
    // Track 1 grows to the volume's end and track 2 is marked as its continuation, so the file at
    // 50 keeps its block.
    EXPECT_EQ(track_.end, 60);
    EXPECT_TRUE(second_.flags & track_flags::kContinuation);
    EXPECT_EQ(child(root(), "LATE.DAT;1")->startBlock, 50);
}

TEST_F(VolumeOverTracks, TrackWithItsOwnVolumeStaysApart) {
    ImageBuilder image(60);
    // A descriptor at 46, 16 blocks into track 2, gives that track a volume of its own.
    image.descriptor(46, "SECOND", 30, 50, 2048, 48);
    ASSERT_TRUE(readTrack1(image));
    EXPECT_EQ(track_.end, 30);
    EXPECT_FALSE(second_.flags & track_flags::kContinuation);
    // Block 50 now lies outside track 1, and the file's start becomes -1.
    EXPECT_EQ(child(root(), "LATE.DAT;1")->startBlock, -1);
}

TEST_F(VolumeOverTracks, AudioTrackOrNextSessionStaysApart) {
    ImageBuilder image(60);
    // Audio control on track 2.
    second_.control = 0x10;
    ASSERT_TRUE(readTrack1(image));
    EXPECT_EQ(track_.end, 30);
    second_.control = 0x14;
    // A data track again, but in the next session.
    second_.session = 2;
    // The first pass's tree is freed before reading again.
    FreeFileTree(track_.root);
    track_.root = nullptr;
    ASSERT_TRUE(readTrack1(image));
    EXPECT_EQ(track_.end, 30);
    EXPECT_FALSE(second_.flags & track_flags::kContinuation);
}

TEST_F(TrackDispatch, StopFlagEndsTheIsoPathWithMessage155) {
    // A stop request set before the read makes the ISO path fail with message 155.
    StopScan() = true;
    EXPECT_FALSE(read(BasicImage()));
    ASSERT_EQ(messageIds(), std::vector<int>{155});
    EXPECT_EQ(messages_[0].text, "The file directory for track 1 is not readable.");
}

TEST_F(TrackDispatch, CloseRequestEndsTheIsoPathQuietly) {
    // A close request also fails the read, but it reports nothing and leaves no root.
    CloseRequested() = true;
    EXPECT_FALSE(read(BasicImage()));
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(root(), nullptr);
}

}  // namespace
}  // namespace kel::diag::testing
