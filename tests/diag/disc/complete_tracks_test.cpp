// Refining a TOC-built list with track information, standard and older
// layout, against scripted replies: what each reply field changes, the
// track being written, the lead-out of an open disc, the drive that is
// remembered as having no track information, and the run-outs found by
// reading on a drive without it.
#include <cerrno>
#include <map>

#include "diag/disc/scan/scan_steps.h"
#include "track_list_fixture.h"

namespace kel::diag::testing {
namespace {

using CompleteTracks = TrackListTest;

// Takes the block address from bytes 2 to 5 of the command descriptor block, where READ(10) holds
// it, most significant byte first; Swap32 turns it into host order, so bytes 00 00 75 2F give
// 29999.
std::int32_t readBlock(const scsi::RecordedCommand& command) {
    return static_cast<std::int32_t>(Swap32(std::span(command.cdb).subspan<2, 4>()));
}

// Track 1's reply shortens its end from 20000 to 19000, and its last recorded block 18997 gives a
// written end one past it, 18998. Track 2's size of 12000 would reach 32000, yet an audio track
// keeps the TOC's end.
TEST_F(CompleteTracks, MmcRepliesRefineEachTrack) {
    useMmc();
    add(1, kData, 0, 20000);
    add(2, kAudio, 20000, 30000);
    add(0xAA, kData, 30000);
    // Disc status 2 is a complete disc in the READ DISC INFORMATION layout; the second argument
    // set here is what the erasable flag on track 1 comes from.
    reply(discInfo(2, true, 1, 1));
    reply(trackInfo({.track = 1,
                     .trackMode = 0x07,
                     .start = 0,
                     .size = 19000,
                     .freeBlocks = 3,
                     .lastRecorded = 18997}));
    // The audio track's size includes what the TOC leaves to the gap. A
    // reply too short to hold the last recorded block leaves it untold.
    reply(trackInfo({.track = 2,
                     .trackMode = 0x00,
                     .start = 20000,
                     .size = 12000,
                     .lastRecorded = 29000,
                     .lengthDelta = -6}));
    // Tracks are asked up to one past the last TOC track and then by 255; refusals for those two
    // still let the call return true.
    refuse();  // track 3
    refuse();  // track 255
    ASSERT_TRUE(CompleteTracksMmc(buffer_));
    EXPECT_EQ(askedTracks(), (std::vector<int>{1, 2, 3, 255}));
    const auto list = records();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->end, 19000);
    EXPECT_EQ(list[0]->writtenEnd, 18998) << "behind the last recorded block";
    EXPECT_EQ(WrittenEnd(*list[0]), 18998);
    EXPECT_EQ(list[1]->writtenEnd, 0);
    EXPECT_EQ(WrittenEnd(*list[1]), 30000);
    EXPECT_EQ(list[0]->freeBlocks, 3);
    EXPECT_EQ(list[0]->control, 0x07) << "the track mode agrees on data";
    EXPECT_EQ(list[0]->flags, track_flags::kErasable);
    EXPECT_EQ(list[1]->end, 30000) << "audio keeps the TOC's end";
    EXPECT_EQ(list[1]->control, kAudio) << "a zero track mode changes nothing";
    EXPECT_EQ(list[2]->start, 30000);
    EXPECT_TRUE(messages_.empty());
}

// Track mode 0x04 marks data while the TOC says audio, so the control byte stays as the TOC has
// it.
TEST_F(CompleteTracks, TrackModeDisagreeingOnDataLeavesTheControl) {
    useMmc();
    add(1, kAudio, 0, 20000);
    add(0xAA, kData, 20000);
    reply(discInfo(2, false, 1, 1));
    reply(trackInfo({.track = 1, .trackMode = 0x04, .start = 0, .size = 20000}));
    refuse();
    refuse();
    ASSERT_TRUE(CompleteTracksMmc(buffer_));
    EXPECT_EQ(records()[0]->control, kAudio);
    EXPECT_EQ(records()[0]->end, 20000) << "the reply's data track mode gives the size";
}

// The first READ TRACK INFORMATION for track 1 is refused; the retry is the third recorded
// command, after disc information and the first try.
TEST_F(CompleteTracks, FailingTrackOneIsAskedForByBlockZero) {
    useMmc();
    add(1, kData, 0, 5000);
    add(0xAA, kData, 5000);
    reply(discInfo(2, false, 1, 1));
    refuse();
    reply(trackInfo({.track = 1, .start = 0, .size = 5000}));
    refuse();
    refuse();
    ASSERT_TRUE(CompleteTracksMmc(buffer_));
    const Bytes retry = cdb(2);
    // Byte 1 of zero selects addressing by logical block, and byte 5 holds the low byte of that
    // block, so the retry asks for block 0.
    EXPECT_EQ(retry[1], 0) << "addressed by block";
    EXPECT_EQ(retry[5], 0);
}

// Each failure is checked both for the false result and for whether it sends the caller to the
// older layout: only a drive that plainly lacks the standard form, or a reply it cannot parse,
// sets tryOlderForm.
TEST_F(CompleteTracks, MmcFailuresGiveFalse) {
    useMmc();
    add(2, kData, 0, 5000);
    add(0xAA, kData, 5000);
    reply(discInfo(2, false, 1, 1));
    refuse();
    MmcCompletion result = CompleteTracksMmc(buffer_);
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.tryOlderForm) << "the drive knows the command";
    EXPECT_TRUE(logged("Read Track Info failed."));

    reply(discInfo(2, false, 1, 1));
    // A length delta of 221 makes the reply claim more than the 256 bytes the command asked for.
    reply(trackInfo({.track = 2, .size = 5000, .lengthDelta = 221}));
    result = CompleteTracksMmc(buffer_);
    EXPECT_FALSE(result) << "longer than the 256 bytes asked for";
    EXPECT_TRUE(result.tryOlderForm) << "another layout";

    // A disc information reply whose length field says 2 carries no fields past the length itself.
    reply(Bytes{0, 0, 2});
    result = CompleteTracksMmc(buffer_);
    EXPECT_FALSE(result) << "empty disc information";
    EXPECT_TRUE(result.tryOlderForm);

    // Sense key 5 with ASC 0x20 is ILLEGAL REQUEST, invalid command operation code: the drive does
    // not know READ DISC INFORMATION.
    drive_->queue(ScriptedReply::checkCondition(5, 0x20, 0));
    result = CompleteTracksMmc(buffer_);
    EXPECT_FALSE(result) << "no READ DISC INFORMATION";
    EXPECT_TRUE(result.tryOlderForm);

    // With the track information command set to zero, neither form sends anything; the empty queue
    // shows every earlier reply was used and none is left over.
    device_->SetTrackInfoCommand(0);
    EXPECT_FALSE(CompleteTracksMmc(buffer_));
    EXPECT_FALSE(CompleteTracksOld(buffer_));
    EXPECT_EQ(drive_->pendingReplies(), 0u);
}

// The open track is added between track 1 and the lead-out; its end is start plus size, 31400 +
// 60000 = 91400, and the lead-out moves to that end.
TEST_F(CompleteTracks, TrackBeingWrittenIsAddedInFrontOfTheLeadOut) {
    useMmc();
    add(1, kData, 0, 20000);
    add(0xAA, kData, 20000);
    reply(discInfo(1, false, 1, 2));
    reply(trackInfo({.track = 1, .start = 0, .size = 20000}));
    const TrackFields open{.track = 2,
                           .session = 2,
                           .trackMode = 0x05,
                           .dataMode = 0x31,
                           .start = 31400,
                           .size = 60000,
                           .freeBlocks = 50000,
                           .nextWritable = 41400,
                           .packetSize = 32};
    reply(trackInfo(open));
    // The reply for track 255 names the same track 2, so it is not added a second time.
    reply(trackInfo(open));  // track 255: the same track
    ASSERT_TRUE(CompleteTracksMmc(buffer_));
    const auto list = records();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]->track, 2);
    EXPECT_EQ(list[1]->start, 31400);
    EXPECT_EQ(list[1]->end, 91400);
    EXPECT_EQ(list[1]->nextWritable, 41400);
    EXPECT_EQ(list[1]->packetSize, 32u);
    EXPECT_EQ(list[1]->flags, track_flags::kPacket | track_flags::kOpen);
    EXPECT_EQ(list[2]->start, 91400) << "the lead-out follows the last track";
    EXPECT_EQ(list[2]->end, 0) << "track 255 repeats the open track";
}

// Track 2 is refused by number, but the track-255 reply reports it with nothing written, since its
// next writable address equals its start, so no record is added for it.
TEST_F(CompleteTracks, NextSessionPlacesTheLeadOut) {
    useMmc();
    add(1, kData, 0, 20000);
    add(0xAA, kData, 20000);
    reply(discInfo(1, false, 1, 2));
    reply(trackInfo({.track = 1, .start = 0, .size = 20000}));
    refuse();  // track 2
    reply(trackInfo({.track = 2,
                     .session = 2,
                     .dataMode = 0x01,
                     .start = 31400,
                     .size = 100,
                     .nextWritable = 31400}));
    ASSERT_TRUE(CompleteTracksMmc(buffer_));
    const auto list = records();
    ASSERT_EQ(list.size(), 2u);
    // The lead-out and track 1's end both move to the next writable address, 31400, and the
    // lead-out marks the disc open.
    EXPECT_EQ(list[1]->end, 31400);
    EXPECT_EQ(list[1]->start, 31400);
    EXPECT_EQ(list[0]->end, 31400);
    EXPECT_EQ(list[0]->flags, 0u) << "a closed session of an appendable disc";
    EXPECT_TRUE(DiscIsOpen(*list[1]));
}

// The disc's status says whether another session may follow; only the last
// session's state says whether its last track is still being written.
TEST_F(CompleteTracks, OnlyAnIncompleteLastSessionOpensItsLastTrack) {
    // One case for each combination of disc status and the last session's state, with the flags
    // expected on track 2.
    struct Case {
        std::uint8_t discStatus;
        std::uint8_t lastSession;
        std::uint32_t flags;
    };
    // Status 1 with last session 0 is an appendable disc whose last session is closed, status 1
    // with last session 1 leaves that session incomplete, and status 2 with state 3 is a complete
    // disc; only the middle case opens the track.
    const Case cases[] = {{1, 0, 0u}, {1, 1, track_flags::kOpen}, {2, 3, 0u}};
    useMmc();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "disc " << int{c.discStatus} << ", last session " << int{c.lastSession});
        add(1, kData, 0, 20000);
        add(2, kData, 31400, 40000);
        add(0xAA, kData, 40000);
        reply(discInfo(c.discStatus, true, 1, 2, c.lastSession));
        reply(trackInfo({.track = 1, .start = 0, .size = 20000}));
        reply(trackInfo({.track = 2, .session = 2, .start = 31400, .size = 8600}));
        refuse();  // track 3
        refuse();  // track 255
        ASSERT_TRUE(CompleteTracksMmc(buffer_));
        const auto list = records();
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[0]->flags, track_flags::kErasable);
        EXPECT_EQ(list[1]->flags, c.flags);
        // 31400 + 8600 = 40000, the TOC's end, whether or not the track is open.
        EXPECT_EQ(list[1]->end, 40000) << "the size of a closed track stays";
        // Clears the list so that the next case builds its TOC anew.
        ReleaseDiscInfo();
    }
}

// A blank track reported behind track 1, with track mode 0 and a blank data mode, is not added,
// and track 255 is never asked for after it.
TEST_F(CompleteTracks, InvisibleBlankTrackSkipsTrack255) {
    useMmc();
    add(1, kData, 0, 20000);
    add(0xAA, kData, 20000);
    reply(discInfo(1, false, 1, 2));
    reply(trackInfo({.track = 1, .start = 0, .size = 20000}));
    reply(trackInfo({.track = 2,
                     .session = 2,
                     .trackMode = 0,
                     .dataMode = 0x4F,
                     .start = 31400,
                     .size = 300000,
                     .nextWritable = 31400}));
    ASSERT_TRUE(CompleteTracksMmc(buffer_));
    EXPECT_EQ(askedTracks(), (std::vector<int>{1, 2}));
    EXPECT_EQ(records().size(), 2u);
}

// The blank disc's one record counts its free blocks in its end; the
// track information's next writable address, block 0, is no end for it.
TEST_F(CompleteTracks, BlankDiscKeepsItsFreeBlocks) {
    useMmc();
    // Both halves rebuild the blank disc, since the first refinement changes the list.
    MakeBlankDisc(359849);
    reply(discInfo(0, false, 1, 1));
    reply(trackInfo({.track = 1,
                     .trackMode = 0,
                     .dataMode = 0x4F,
                     .start = 0,
                     .size = 359849,
                     .freeBlocks = 359849,
                     .nextWritable = 0}));
    refuse();  // track 2
    refuse();  // track 255
    ASSERT_TRUE(CompleteTracksMmc(buffer_));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0]->end, 359849);
    EXPECT_EQ(records()[0]->freeBlocks, 359849);

    MakeBlankDisc(359849);
    // The older layout gives a size of 0 here, yet the end still keeps the 359849 free blocks.
    reply(oldTrackInfo({.trackMode = 0, .dataMode = 0x4F, .size = 0, .freeBlocks = 359849}));
    refuse();  // track 2
    ASSERT_TRUE(CompleteTracksOld(buffer_));
    EXPECT_EQ(records()[0]->end, 359849) << "older layout";
}

// Step 8: an end still unknown after the track information.
TEST_F(CompleteTracks, UnknownEndsGetTheDefault) {
    // Track 2 has no end in the TOC, and neither reply carries a size, so nothing sets its end
    // before the default step.
    useMmc();
    add(1, kAudio, 0, 5000);
    add(2, kAudio, 5000, 0);
    add(0xAA, kData, 9000);
    reply(discInfo(2, false, 1, 1));
    reply(trackInfo({.track = 1, .trackMode = 0, .start = 0}));
    reply(trackInfo({.track = 2, .trackMode = 0, .start = 5000}));
    refuse();
    refuse();
    ASSERT_TRUE(CompleteTracksMmc(buffer_));
    const auto list = records();
    EXPECT_EQ(list[1]->end, kDefaultEnd);
    EXPECT_EQ(list[1]->start, 5001);
}

// 0 would send READ DISC INFORMATION, 255 ask for the incomplete track: a
// TOC entry with either number keeps what the TOC said.
TEST_F(CompleteTracks, TrackNumbersThatCannotBeAskedAreLeftAlone) {
    useMmc();
    // Track numbers 0 and 255 come straight from the TOC; only the incomplete-track query by 255
    // is sent, and it is refused.
    add(0, kData, 0, 100);
    add(255, kData, 100, 200);
    add(0xAA, kData, 200);
    reply(discInfo(2, false, 1, 1));
    refuse();  // track 255, the lead-out's place
    ASSERT_TRUE(CompleteTracksMmc(buffer_));
    EXPECT_EQ(askedTracks(), std::vector<int>{255});
    // 0x51 is the READ DISC INFORMATION opcode; the TOC entry numbered 0 brings no second one.
    EXPECT_EQ(cdb(0)[0], 0x51);
    EXPECT_EQ(commands().size(), 2u) << "no second READ DISC INFORMATION";
    EXPECT_EQ(records()[0]->end, 100);

    drive_->clearCommands();
    // In the older form only one track is asked for, number 1, and its reply leaves the list's
    // first end at 100.
    reply(oldTrackInfo({.size = 1}));
    ASSERT_TRUE(CompleteTracksOld(buffer_));
    EXPECT_EQ(askedTracks(), std::vector<int>{1}) << "only the track after the last one";
}

// In the older layout, trackMode 0x05 together with dataMode 0x31 gives track 1 the packet flag
// and control 0x05. Track 2's reply would lengthen it to 32000, which this form never does.
TEST_F(CompleteTracks, OlderLayoutRefinesAndMarksAnOpenDisc) {
    useScsi2();
    add(1, kData, 0, 20000);
    add(2, kAudio, 20000, 30000);
    add(0xAA, kData, 30000);
    reply(oldTrackInfo({.trackMode = 0x05,
                        .dataMode = 0x31,
                        .start = 0,
                        .size = 19000,
                        .freeBlocks = 7,
                        .packetSize = 32}));
    reply(oldTrackInfo({.trackMode = 0x00, .dataMode = 0x00, .start = 20000, .size = 12000}));
    // The reply for track 3, past the last TOC track, has size 0 and free blocks; the lead-out's
    // end becomes 1 and the disc counts as open.
    reply(oldTrackInfo({.start = 31400, .size = 0, .freeBlocks = 300000}));
    ASSERT_TRUE(CompleteTracksOld(buffer_));
    EXPECT_EQ(askedTracks(), (std::vector<int>{1, 2, 3}));
    const auto list = records();
    EXPECT_EQ(list[0]->end, 19000);
    EXPECT_EQ(list[0]->freeBlocks, 7);
    EXPECT_EQ(list[0]->packetSize, 32u);
    EXPECT_EQ(list[0]->control, 0x05);
    EXPECT_EQ(list[0]->flags, track_flags::kPacket);
    EXPECT_EQ(list[1]->end, 30000) << "only ever shortened";
    EXPECT_EQ(list[2]->end, 1);
    EXPECT_TRUE(DiscIsOpen(*list[2]));
}

TEST_F(CompleteTracks, OlderFailureIsRememberedOnceTheDriveIsReady) {
    useScsi2();
    add(1, kData, 0, 20000);
    add(0xAA, kData, 20000);
    // The drive database is written to the test's folder, so the saved TrkInfo value can be read
    // back below.
    const auto database = folder_ / "ASPIDEV.DDB";
    SetDatabaseFileName(database);
    // The invalid-opcode refusal comes first, then a ready reply to TEST UNIT READY, sent after
    // the 500 ms wait the clock records.
    drive_->queue(ScriptedReply::checkCondition(5, 0x20, 0));
    drive_->queue(ScriptedReply::good());  // TEST UNIT READY
    EXPECT_FALSE(CompleteTracksOld(buffer_));
    // Resetting the file name keeps later tests from writing the database.
    SetDatabaseFileName({});
    EXPECT_TRUE(logged("Read Track Info failed (non-MMC)"));
    EXPECT_EQ(device_->TrkInfo(), 0);
    EXPECT_EQ(clock_->waits, std::vector<long>{500});
    std::ifstream in(database);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The drive is saved as lacking track information.
    EXPECT_NE(text.find("TrkInfo=0"), std::string::npos) << text;
}

TEST_F(CompleteTracks, OlderFailureOnADriveThatStaysBusyChangesNothing) {
    useScsi2();
    add(1, kData, 0, 20000);
    add(0xAA, kData, 20000);
    drive_->queue(ScriptedReply::checkCondition(5, 0x20, 0));
    // From the second command on, every reply is not ready, becoming ready (2/04/01), so the drive
    // never turns ready after the refusal and its track information setting stays 0xE5.
    drive_->setResponder([](const scsi::RecordedCommand&, std::span<std::uint8_t>) {
        scsi::Result result;
        result.status = scsi::status::kCheckCondition;
        result.sense = scsi::Sense::make(2, 0x04, 0x01);
        return result;
    });
    EXPECT_FALSE(CompleteTracksOld(buffer_));
    EXPECT_EQ(device_->TrkInfo(), 0xE5) << "not known to lack the command";
}

TEST_F(CompleteTracks, OlderMediumErrorSaysNothingOfTheCommand) {
    useScsi2();
    add(1, kData, 0, 20000);
    add(0xAA, kData, 20000);
    // Sense key 3 with ASC 0x11 is an unrecovered read error, which says nothing about the
    // command, so no TEST UNIT READY wait follows.
    drive_->queue(ScriptedReply::checkCondition(3, 0x11, 0));
    EXPECT_FALSE(CompleteTracksOld(buffer_));
    EXPECT_EQ(device_->TrkInfo(), 0xE5);
    EXPECT_TRUE(clock_->waits.empty()) << "no wait for a drive that knows the command";
    EXPECT_EQ(drive_->pendingReplies(), 0u);
}

// The scan's choice: the older form only for a drive that does not know
// the standard one. A failed read of one track must not switch the drive's
// track information off for later scans.
TEST_F(CompleteTracks, OnlyAnUnknownStandardFormFallsBackToTheOlderForm) {
    struct Case {
        const char* what;
        std::uint8_t key, asc;
        bool olderForm;
    };
    // A medium error must leave TrkInfo at 0x52 and write no database; only an invalid opcode
    // switches it to 0 and saves that.
    const Case cases[] = {{"medium error", 3, 0x11, false}, {"invalid opcode", 5, 0x20, true}};
    useMmc();
    const auto database = folder_ / "ASPIDEV.DDB";
    SetDatabaseFileName(database);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reply(toc0({{kData, 1, 0}, {kAudio, 2, 20000}, {kData, 0xAA, 30000}}));
        // The first TOC read succeeds and the full TOC is refused, so the list comes from the
        // first form.
        refuse();  // full TOC
        reply(discInfo(2, false, 1, 1));
        // Track 1 fails, by number and by block 0, and so would the older
        // form; the drive is ready all the while.
        drive_->setResponder([c](const scsi::RecordedCommand& command, std::span<std::uint8_t>) {
            scsi::Result result;
            // Opcode 0x00 is TEST UNIT READY, which always succeeds here; every other command
            // fails with this case's sense.
            if (command.cdb[0] != 0x00) {
                result.status = scsi::status::kCheckCondition;
                result.sense = scsi::Sense::make(c.key, c.asc, 0);
            }
            return result;
        });
        ASSERT_TRUE(BuildTrackList(buffer_));
        EXPECT_EQ(device_->TrkInfo(), c.olderForm ? 0 : 0x52);
        EXPECT_EQ(std::filesystem::exists(database), c.olderForm) << "saved only when unknown";
        if (!c.olderForm) {
            // Besides the reads at the end of track 1, which fail as well.
            const auto asked = commands();
            // Counting every command except READ(10), five are expected: the two TOC reads, disc
            // information and the two tries for track 1, with no older-form request.
            EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                                    [](const auto& command) { return command.cdb[0] != 0x28; }),
                      5)
                << "no older form asked";
        }
        EXPECT_EQ(records().size(), 3u) << "the TOC's list stays";
        drive_->setResponder({});
        drive_->clearCommands();
        ReleaseDiscInfo();
    }
    SetDatabaseFileName({});
}

// Without track information, each data track that ends its session is read
// at its end: two failing blocks behind one that reads are a run-out, which
// no drive reads. Track 1 is followed by track 2's pregap and is never read;
// tracks 2 and 3 end sessions 1 and 2.
TEST_F(CompleteTracks, RunOutsAreFoundByReadingWhereASessionEnds) {
    struct Case {
        const char* what;
        // Answers to reads of single blocks; an unlisted block reads.
        std::map<std::int32_t, ScriptedReply> blocks;
        std::array<std::int32_t, 3> writtenEnds;
        std::vector<std::int32_t> blocksRead;
    };
    // 5/0x21 is a logical block address out of range, the answer for an unwritten block, and
    // 3/0x11 is a read error on a damaged one.
    const ScriptedReply unwritten = ScriptedReply::checkCondition(5, 0x21, 0);
    const ScriptedReply damaged = ScriptedReply::checkCondition(3, 0x11, 0);
    // Block 29999 is the last of track 2 and 49999 the last of track 3. Two failures above a block
    // that reads set the written end to the lower failing block: 29998 and 49998. One failure, or
    // a third failing block, or a failure that says nothing of its block, leaves the end at 0.
    const Case cases[] = {
        {"written at once", {}, {0, 0, 0}, {29999, 49999}},
        {"run-outs",
         {{29998, unwritten}, {29999, unwritten}, {49998, damaged}, {49999, unwritten}},
         {0, 29998, 49998},
         {29999, 29998, 29997, 49999, 49998, 49997}},
        {"a damaged last block", {{49999, damaged}}, {0, 0, 0}, {29999, 49999, 49998}},
        {"damage beyond the run-out",
         {{49997, damaged}, {49998, unwritten}, {49999, unwritten}},
         {0, 0, 0},
         {29999, 49999, 49998, 49997}},
        {"reads that tell nothing of their block",
         {{29998, ScriptedReply::checkCondition(2, 0x04, 0x01)},
          {29999, unwritten},
          {49998, unwritten},
          {49999, ScriptedReply::transportError(EIO, "lost")}},
         {0, 0, 0},
         {29999, 29998, 49999}},
    };
    useScsi2();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        add(1, kData, 0, 20000);
        add(2, kData, 20000, 30000);
        // The fifth argument puts track 3 and the lead-out in session 2.
        add(3, kData, 41400, 50000, 2);
        add(0xAA, kData, 50000, 0, 2);
        // Each READ(10) is answered by the block it names, and any block missing from the map
        // reads without error.
        drive_->setResponder([&c](const scsi::RecordedCommand& command, std::span<std::uint8_t>) {
            const auto answer = c.blocks.find(readBlock(command));
            scsi::Result result;
            if (answer != c.blocks.end()) {
                result.error = answer->second.error;
                result.status = answer->second.status;
                result.sense = answer->second.sense;
            }
            return result;
        });
        FindRunOuts(buffer_);
        const auto list = records();
        EXPECT_EQ((std::array{list[0]->writtenEnd, list[1]->writtenEnd, list[2]->writtenEnd}),
                  c.writtenEnds);
        std::vector<std::int32_t> read;
        for (const auto& command : commands()) {
            // A read is tried again after a medium error, and after a drive
            // that was not ready has become ready.
            if (command.cdb[0] == 0x28 && (read.empty() || read.back() != readBlock(command))) {
                read.push_back(readBlock(command));
            }
        }
        EXPECT_EQ(read, c.blocksRead);
        EXPECT_TRUE(messages_.empty()) << "the failures are expected";
        EXPECT_EQ(device_->quiet, 0);
        // Clearing the responder, the recorded commands and the disc information keeps one case's
        // answers out of the next.
        drive_->setResponder({});
        drive_->clearCommands();
        ReleaseDiscInfo();
    }
}

TEST_F(CompleteTracks, OlderReplyWithoutLengthGivesFalse) {
    useScsi2();
    add(1, kData, 0, 20000);
    add(0xAA, kData, 20000);
    // Twenty zero bytes carry a length field of 0, so no track field can be taken from them and
    // the TOC's end of 20000 is kept.
    reply(Bytes(20, 0));
    EXPECT_FALSE(CompleteTracksOld(buffer_));
    EXPECT_EQ(records()[0]->end, 20000);
}

}  // namespace
}  // namespace kel::diag::testing
