// The disc classes worked out from scripted tables of contents, volume
// descriptors and disc folders.
#include "frontend/common/disc_classification.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/common/kel_cd_data.h"
#include "scripted_client.h"
#include "server/request_codes.h"

namespace kel::frontend {
namespace {

using testing::BytesReply;
using testing::Record;
using testing::ScriptedClient;
using testing::TextReply;
using Lines = std::vector<std::string>;

// The device number every classification here asks for; SetUp maps letter index kLetter to it, and
// the folder probe in classify() answers only for that letter.
constexpr int kDevice = 1;
constexpr int kLetter = 4;  // E:

// One track of the scripted disc: its start block, whether toc() reports it as data (control 4) or
// audio (control 0), and the label sector() writes into its volume descriptor.
struct Track {
    std::int32_t start;
    bool data;
    std::string volumeId = "";
};

// A disc as the server would describe it.
struct ScriptedDisc {
    int firstTrack = 1;
    std::vector<Track> tracks;
    std::int32_t leadOut = 0;
    bool tocFails = false;
    std::set<std::int32_t> badBlocks;
    std::set<DiscDirectory> folders;

    // Serves the two requests classification makes: a volume info request gets the TOC as text, a
    // data read gets the sector whose block number is the request's third line, and any other code
    // gets no record.
    std::optional<Record> answer(const Lines& request) const {
        if (request[0] == std::to_string(kDiscVolumeInfo)) {
            return TextReply(toc());
        }
        if (request[0] == std::to_string(kDiscReadData)) {
            return sector(std::stoi(request[2]));
        }
        return std::nullopt;
    }

    Lines toc() const {
        if (tocFails) {
            return {"8490", "0", "0", "0", "2", "2", "6"};
        }
        // The last track number is counted from 1 when the TOC starts at track 170, so two tracks
        // give a last track of 2 whether the first is 1 or 170.
        int last = firstTrack == 170 ? static_cast<int>(tracks.size())
                                     : firstTrack + static_cast<int>(tracks.size()) - 1;
        // After the leading code come the first and last track, the track count and the lead-out,
        // followed by four lines per track.
        Lines lines{"8490", std::to_string(firstTrack), std::to_string(last),
                    std::to_string(tracks.size()), std::to_string(leadOut)};
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            // Each track adds its 1-based number, its start block, its control value and a 1.
            for (int value :
                 {static_cast<int>(i) + 1, tracks[i].start, tracks[i].data ? 4 : 0, 1}) {
                lines.push_back(std::to_string(value));
            }
        }
        // The closing line is the count of lines including itself: two tracks give 5 header lines
        // plus 8 track lines, so 14 is appended.
        lines.push_back(std::to_string(lines.size() + 1));
        return lines;
    }

    // A block in badBlocks answers with an error reply instead of data. Any other block is a
    // zeroed raw sector whose header mode byte is 1; the block 16 past a track's start also
    // carries that track's label at offset 40 of the user data that begins at byte 16, where an
    // ISO 9660 volume descriptor keeps its volume identifier.
    Record sector(std::int32_t lba) const {
        if (badBlocks.contains(lba)) {
            return TextReply({"9226", "MEDIUM ERROR", "1283", "2"});
        }
        std::vector<std::uint8_t> raw(kRawSectorSize, 0);
        raw[15] = 1;
        for (const Track& track : tracks) {
            if (track.start + 16 == lba) {
                std::string id = track.volumeId;
                // Shorter labels are padded with spaces and longer ones cut, so each fills the
                // 32-byte identifier field exactly.
                id.resize(32, ' ');
                std::copy(id.begin(), id.end(), raw.begin() + 16 + 40);
            }
        }
        return BytesReply(raw);
    }
};

// Each test fills `disc` and may call classify() repeatedly; the client's answerer reads `disc` at
// call time, so changes between calls take effect, and `result` is the same object across calls.
class ClassifyDiscTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ResetKelCdData();
        KelCdData.DriveLetterMap[kLetter] = kDevice;
        client.answer = [this](const Lines& request) { return disc.answer(request); };
    }
    // Resetting again keeps the global table a test leaves behind from reaching the next test.
    void TearDown() override { testing::ResetKelCdData(); }

    // The probe reports a folder only for letter E and only when the scripted disc lists it.
    std::int16_t classify() {
        return ClassifyDisc(client, kDevice, result, [this](int letter, DiscDirectory folder) {
            return letter == kLetter && disc.folders.contains(folder);
        });
    }

    ScriptedDisc disc;
    ScriptedClient client;
    DiscClassification result;
};

// Two audio tracks ending at lead-out 30000 give an audio extent of 30000; the stale label
// "previous" is replaced by the fixed audio label.
TEST_F(ClassifyDiscTest, AudioDisc) {
    disc.tracks = {{0, false}, {15000, false}};
    disc.leadOut = 30000;
    result.VolumeLabel = "previous";
    EXPECT_EQ(classify(), kClassAudio);
    EXPECT_EQ(result.TypeText, "Audio");
    EXPECT_EQ(result.VolumeLabel, "Audio CD");
    EXPECT_EQ(result.AudioTracks, 2);
    EXPECT_EQ(result.DataTracks, 0);
    EXPECT_EQ(result.AudioExtent, 30000);
    EXPECT_EQ(KelCdData.TrackTable[1].Label.str(), "Audio");
    EXPECT_EQ(KelCdData.DriveNumber, kDevice);
    // The first request carries the device number, here 1, after the request code.
    EXPECT_EQ(client.requests[0], (Lines{"8490", "1"}));
}

// The tracks of AudioDisc, but a TOC whose first track is 170 turns the class to Enhanced, and the
// extent 123 left from an earlier disc is overwritten with the lead-out.
TEST_F(ClassifyDiscTest, AudioDiscWhoseTocStartsAtTrack170IsEnhanced) {
    disc.firstTrack = 170;
    disc.tracks = {{0, false}, {15000, false}};
    disc.leadOut = 30000;
    result.AudioExtent = 123;  // the previous disc's
    EXPECT_EQ(classify(), kClassEnhanced);
    EXPECT_EQ(result.TypeText, "Enhanced");
    EXPECT_EQ(result.AudioExtent, 30000);
    EXPECT_EQ(result.AudioTracks, 2);
}

// The descriptor holds "  MASTER", a control character and space padding, and the label comes out
// as MASTER. A lone data track from block 0 to lead-out 20000 has a data size of 20000, and the
// stale audio extent is cleared to 0.
TEST_F(ClassifyDiscTest, DataDiscHasItsTrimmedVolumeLabelAndDataSize) {
    disc.tracks = {{0, true, "  MASTER\x01"}};
    disc.leadOut = 20000;
    result.AudioExtent = 123;
    EXPECT_EQ(classify(), kClassCdRom);
    EXPECT_EQ(result.TypeText, "CD-ROM");
    EXPECT_EQ(result.VolumeLabel, "MASTER");
    EXPECT_EQ(result.DataSize, 20000);
    EXPECT_EQ(result.DataTracks, 1);
    EXPECT_EQ(result.AudioExtent, 0);
    EXPECT_EQ(KelCdData.TrackTable[0].Label.str(), "MASTER");
}

// A 32-character identifier passes whole into the volume label, but the track table keeps only its
// first 30 characters, ending in _123.
TEST_F(ClassifyDiscTest, TrackLabelIsCutToThirtyCharacters) {
    disc.tracks = {{0, true, "ABCDEFGHIJKLMNOPQRSTUVWXYZ_12345"}};
    disc.leadOut = 1000;
    classify();
    EXPECT_EQ(result.VolumeLabel, "ABCDEFGHIJKLMNOPQRSTUVWXYZ_12345");
    EXPECT_EQ(KelCdData.TrackTable[0].Label.str(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ_123");
}

// The data track ends 150 blocks before the audio track at 10000, so its size is 10000 - 150 - 0 =
// 9850, while the audio runs on to the lead-out at 25000.
TEST_F(ClassifyDiscTest, DataThenAudioIsMixedModeUpToTheLeadOut) {
    disc.tracks = {{0, true, "MIXED"}, {10000, false}};
    disc.leadOut = 25000;
    EXPECT_EQ(classify(), kClassMixedMode);
    EXPECT_EQ(result.TypeText, "Mixed Mode");
    EXPECT_EQ(result.AudioExtent, 25000);
    EXPECT_EQ(result.VolumeLabel, "MIXED");
    EXPECT_EQ(result.DataSize, 9850);
}

// The mixed-mode layout again, now with the cdi and PhotoCd folders: the folders decide the class,
// and the audio extent drops to 0.
TEST_F(ClassifyDiscTest, MixedModeDiscWithPhotoFoldersIsPhoto) {
    disc.tracks = {{0, true, "PHOTO"}, {10000, false}};
    disc.leadOut = 25000;
    disc.folders = {DiscDirectory::Cdi, DiscDirectory::PhotoCd};
    EXPECT_EQ(classify(), kClassPhoto);
    EXPECT_EQ(result.TypeText, "Photo");
    EXPECT_EQ(result.AudioExtent, 0);
}

// Two audio tracks and then a data track at 30000: the extent expected is 30000 - 11400 = 18600
// rather than the lead-out 40000.
TEST_F(ClassifyDiscTest, AudioThenDataIsCdExtraPlayingUpToTheFirstSessionsEnd) {
    disc.tracks = {{0, false}, {12000, false}, {30000, true, "EXTRA"}};
    disc.leadOut = 40000;
    EXPECT_EQ(classify(), kClassCdExtra);
    EXPECT_EQ(result.TypeText, "CD Extra");
    // The first session's lead-out, before the gap to the data session.
    EXPECT_EQ(result.AudioExtent, 30000 - 11400);
    EXPECT_EQ(result.VolumeLabel, "EXTRA");
    EXPECT_EQ(result.AudioTracks, 2);
    EXPECT_EQ(result.DataTracks, 1);
}

// The folder sets are tried in turn on one data disc, each classify() writing into the same
// result.
TEST_F(ClassifyDiscTest, FoldersDecideBetweenPhotoKaraokeAndVideo) {
    disc.tracks = {{0, true, "CDI"}};
    disc.leadOut = 5000;
    disc.folders = {DiscDirectory::Cdi, DiscDirectory::PhotoCd};
    EXPECT_EQ(classify(), kClassPhoto);

    disc.folders = {DiscDirectory::Cdi, DiscDirectory::PhotoCd, DiscDirectory::Mpegav,
                    DiscDirectory::Karaoke};
    EXPECT_EQ(classify(), kClassKaraoke);
    EXPECT_EQ(result.TypeText, "Karaoke");

    disc.folders.insert(DiscDirectory::Vcd);
    EXPECT_EQ(classify(), kClassVideo);
    EXPECT_EQ(result.TypeText, "Video");
    EXPECT_EQ(result.AudioExtent, 0);

    // Without cdi the other folders mean nothing.
    disc.folders.erase(DiscDirectory::Cdi);
    EXPECT_EQ(classify(), kClassCdRom);
    // Karaoke and vcd need Mpegav.
    disc.folders = {DiscDirectory::Cdi, DiscDirectory::Karaoke, DiscDirectory::Vcd};
    EXPECT_EQ(classify(), kClassCdRom);
}

// Audio, data, audio gets no class and an empty type text, yet the middle track's label is still
// read and the stale extent is cleared.
TEST_F(ClassifyDiscTest, AudioBetweenDataTracksIsNotClassified) {
    disc.tracks = {{0, false}, {10000, true, "MIDDLE"}, {20000, false}};
    disc.leadOut = 30000;
    result.AudioExtent = 123;
    EXPECT_EQ(classify(), kClassNone);
    EXPECT_EQ(result.TypeText, "");
    EXPECT_EQ(result.AudioExtent, 0);
    EXPECT_EQ(result.VolumeLabel, "MIDDLE");
}

// Three routes to no disc: a failing TOC reply, a blank disc, and a client with no answerer.
TEST_F(ClassifyDiscTest, NoDiscOrNoServerGivesNoDiscInDrive) {
    disc.tocFails = true;
    EXPECT_EQ(classify(), kClassNone);
    EXPECT_EQ(result.TypeText, "No disc in drive");

    // A blank disc: its TOC names track 1 but lists no track.
    KelCdData.TrackTable[0].DataTrack = 1;  // from an earlier disc
    // First and last track are both 1, but the track count is 0.
    client.answer = [](const Lines&) { return TextReply({"8490", "1", "1", "0", "359849", "6"}); };
    EXPECT_EQ(classify(), kClassNone);
    EXPECT_EQ(result.TypeText, "");
    EXPECT_EQ(result.DataTracks, 0);

    client.answer = nullptr;
    KelCdData.TocLastTrack = 3;  // from an earlier disc
    EXPECT_EQ(classify(), kClassNone);
    EXPECT_EQ(result.TypeText, "No disc in drive");
    // Three classify calls made three requests in all, so none of the failed TOCs led on to a
    // sector read.
    EXPECT_EQ(client.requests.size(), 3u);
}

// Block 16 is the descriptor of the track at 0; its failed read gives the blank label " " and an
// empty track table label.
TEST_F(ClassifyDiscTest, FailedDescriptorReadGivesABlankLabelAndTheNextDataTrackIsTried) {
    disc.tracks = {{0, true, "FIRST"}};
    disc.leadOut = 5000;
    disc.badBlocks = {16};
    result.VolumeLabel = "previous";
    EXPECT_EQ(classify(), kClassCdRom);
    EXPECT_EQ(result.VolumeLabel, " ");
    EXPECT_EQ(KelCdData.TrackTable[0].Label.str(), "");

    // With the second data track's descriptor at 9016 unreadable, the label read from the first
    // data track is kept.
    disc.tracks = {{0, true, "FIRST"}, {5000, false}, {9000, true, "SECOND"}};
    disc.leadOut = 12000;
    disc.badBlocks = {9016};
    EXPECT_EQ(classify(), kClassNone);
    EXPECT_EQ(result.VolumeLabel, "FIRST");
}

// The second data track starts at 11700, before lead-out 12000; the volume label comes from its
// descriptor, while the track table keeps BACKUP_1 for track 1.
TEST_F(ClassifyDiscTest, MultiSessionDiscIsNamedByItsLastSession) {
    disc.tracks = {{0, true, "BACKUP_1"}, {11700, true, "BACKUP_2"}};
    disc.leadOut = 12000;
    EXPECT_EQ(classify(), kClassCdRom);
    EXPECT_EQ(result.VolumeLabel, "BACKUP_2");
    EXPECT_EQ(KelCdData.TrackTable[0].Label.str(), "BACKUP_1");
}

// A selected track of 2 survives classification; a selected track of 0 does not, and ends up as 1.
TEST_F(ClassifyDiscTest, SelectedTrackIsRestoredWhenItWasSet) {
    disc.tracks = {{0, true, "A"}, {5000, false}};
    disc.leadOut = 9000;
    KelCdData.SelectedTrack = 2;
    classify();
    EXPECT_EQ(KelCdData.SelectedTrack, 2);

    KelCdData.SelectedTrack = 0;
    classify();
    EXPECT_EQ(KelCdData.SelectedTrack, 1);  // left at the last track read
}

// Tracks at 5000 and 100 with a lead-out of 200; only the sign of DataSize is checked, not its
// value.
TEST_F(ClassifyDiscTest, NegativeTrackLengthsNeverMakeANegativeDataSize) {
    // The second data track starts before the first: its length is negative.
    disc.tracks = {{5000, true, "A"}, {100, true, "B"}};
    disc.leadOut = 200;
    classify();
    EXPECT_GE(result.DataSize, 0);
}

}  // namespace
}  // namespace kel::frontend
