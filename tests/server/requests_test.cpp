// The request groups against a scripted drive: reply lines and the commands
// that reached the drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>

#include "emu/drive/drive_model.h"
#include "emu/drive/emulated_drive.h"
#include "fake_drive.h"
#include "server/sense_code_names.h"
#include "server_test_rig.h"
#include "tests/support/temp_folder.h"

namespace kel::server::testing {
namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

class Requests : public ::testing::Test {
protected:
    void SetUp() override { drive.attach(rig.drive(0)); }

    const scsi::RecordedCommand& lastWith(std::uint8_t opcode) {
        static scsi::RecordedCommand none;
        commands = rig.drive(0).commands();
        for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
            if (it->cdb[0] == opcode) {
                return *it;
            }
        }
        ADD_FAILURE() << "no command " << int(opcode);
        return none;
    }

    // Another disc in the drive: the front end's media-change poll meets the
    // drive's unit attention.
    void changeDisc() {
        drive.discChanged = true;
        rig.request({"12570", "0"});
        EXPECT_FALSE(drive.discChanged);
    }

    ServerRig rig;
    FakeDrive drive;
    std::vector<scsi::RecordedCommand> commands;
};

TEST_F(Requests, PlaySendsFrameCountsAsMsfWithoutOffset) {
    EXPECT_EQ(rig.request({"5404", "0", "4500", "9000"}), (Lines{"5404", "2"}));
    EXPECT_EQ(lastWith(0x47).cdb, (Bytes{0x47, 0, 0, 1, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(rig.form->Edit1, "_audio_run_play");
}

TEST_F(Requests, FailedCallsAddTheirStatusBeforeTheCountLine) {
    drive.failing[0x4B] = {5, 0x2C, 0x00};
    EXPECT_EQ(rig.request({"5425", "0"}), (Lines{"5425", "11264", "2"}));  // pause
    EXPECT_EQ(rig.form->Edit1, "_audio_run_resume");
    drive.failing[0x1B] = {2, 0x3A, 0x00};
    EXPECT_EQ(rig.request({"13585", "0"}), (Lines{"13585", "14848", "2"}));  // eject
    drive.failing[0x1E] = {5, 0x53, 0x02};
    EXPECT_EQ(rig.request({"13593", "0"}), (Lines{"13593", "21250", "2"}));  // lock
}

TEST_F(Requests, StatusWithoutSenseCodeStaysAboveTheSenseRange) {
    drive.failing[0x1B] = {6, 0, 0};
    Lines reply = rig.request({"13577", "0"});  // load
    ASSERT_EQ(reply.size(), 3u);
    EXPECT_EQ(std::stoul(reply[1]), tolscsi::status::kSenseKeyOnly + 6);
    // A device that is not configured at all.
    reply = rig.request({"13577", "4"});
    ASSERT_EQ(reply.size(), 3u);
    EXPECT_EQ(std::stoul(reply[1]), tolscsi::status::kNoDevice);
}

TEST_F(Requests, SeekAnswersThePositionOrThreeLinesOnFailure) {
    drive.absoluteLba = 1234;
    EXPECT_EQ(rig.request({"5409", "0", "1234"}), (Lines{"5409", "1234", "3"}));
    EXPECT_EQ(lastWith(0x2B).cdb, (Bytes{0x2B, 0, 0, 0, 0x04, 0xD2, 0, 0, 0, 0}));
    drive.failing[0x2B] = {5, 0x21, 0x00};
    EXPECT_EQ(rig.request({"5409", "0", "99999"}), (Lines{"5409", "8448", "2"}));
}

TEST_F(Requests, QueryChannelAnswersFourteenValuesFromTheDrive) {
    drive.audioStatus = 0x11;
    drive.absoluteLba = 4500 - 150;  // 01:00:00
    drive.relativeLba = 75;          // 00:01:00 into the track
    Lines reply = rig.request({"4871", "0"});
    EXPECT_EQ(reply, (Lines{"4871", "0", "1", "1", "0", "1", "0", "0", "1", "0", "0", "4350", "75",
                            "1", "17", "16"}));
}

TEST_F(Requests, QueryChannelKeepsEachDevicesOwnPosition) {
    ServerRig two(2);
    FakeDrive first, second;
    first.absoluteLba = 300;
    first.attach(two.drive(0));
    second.attach(two.drive(1));
    ASSERT_EQ(two.request({"4871", "0"})[11], "300");
    // The second device's position query fails: its values stay its own (zero).
    second.failing[0x42] = {2, 0x3A, 0};
    Lines reply = two.request({"4871", "1"});
    EXPECT_EQ(reply[11], "0");
    EXPECT_EQ(reply[14], "255");  // the failed status query
}

TEST_F(Requests, TableOfContentsListsOnlyTheTracksTheDriveReturned) {
    // The header promises tracks 1 to 17, but the drive returns four
    // descriptors (three tracks and the lead-out): the entry count says three,
    // and the lead-out is no track.
    drive.tracks = {{1, 4, 0}, {2, 0, 10000}, {17, 2, 20000}};
    drive.leadOut = 30000;
    Lines reply = rig.request({"8490", "0"});
    ASSERT_EQ(reply.size(), 18u);
    EXPECT_EQ(Lines(reply.begin() + 1, reply.begin() + 5), (Lines{"1", "17", "3", "30000"}));
    EXPECT_EQ(Lines(reply.begin() + 13, reply.end()), (Lines{"17", "20000", "2", "1", "18"}));

    // A blank disc: its lead-out alone.
    drive.tracks = {};
    EXPECT_EQ(rig.request({"8490", "0"}), (Lines{"8490", "1", "1", "0", "30000", "6"}));
}

TEST_F(Requests, TableOfContentsOfThreeTracksHasEighteenLines) {
    drive.tracks = {{1, 4, 0}, {2, 0, 10000}, {3, 2, 20000}};
    drive.leadOut = 30000;
    EXPECT_EQ(rig.request({"8490", "0"}),
              (Lines{"8490", "1", "3", "3", "30000", "1", "0", "4", "1", "2", "10000", "0", "1",
                     "3", "20000", "2", "1", "18"}));
}

// A full TOC of (session, point, LBA) entries, its times and track points in
// BCD or binary.
Bytes fullToc(const std::vector<std::array<std::uint32_t, 3>>& entries, bool bcd) {
    auto code = [bcd](std::uint32_t value) {
        return static_cast<std::uint8_t>(bcd ? value / 10 * 16 + value % 10 : value);
    };
    Bytes toc(4, 0);
    for (const auto& [session, point, lba] : entries) {
        const std::uint32_t frames = lba + 150;
        const auto p = static_cast<std::uint8_t>(point >= 0xA0 ? point : code(point));
        toc.insert(toc.end(), {static_cast<std::uint8_t>(session), 0x14, 0, p, 0, 0, 0, 0,
                               code(frames / 4500), code(frames / 75 % 60), code(frames % 75)});
    }
    toc[1] = static_cast<std::uint8_t>(toc.size() - 2);
    toc[0] = static_cast<std::uint8_t>((toc.size() - 2) >> 8);
    return toc;
}

TEST_F(Requests, TableOfContentsEndsWithEachEntrysSessionLeadOutAndWrittenEnd) {
    // Two sessions, tracks 11 and 12 (points that BCD writes as 0x11 and 0x12).
    drive.tracks = {{11, 4, 0}, {12, 4, 20000}};
    drive.leadOut = 30000;
    for (bool bcd : {false, true}) {
        changeDisc();
        drive.fullToc = fullToc(
            {{1, 0xA2, 8600}, {1, 11, 0}, {2, 0xA2, 30000}, {2, 12, 20000}, {2, 0xA0, 0}}, bcd);
        EXPECT_EQ(rig.request({"8490", "0"}),
                  (Lines{"8490", "11", "12", "2", "30000", "11", "0", "4", "1", "12", "20000", "4",
                         "1", "8600", "30000", "0", "0", "18"}))
            << (bcd ? "BCD" : "binary");
    }
    // Where the drive tells that a track's last recorded address lies short
    // of its end (a run-out behind it), the written ends follow; a track
    // without one, or recorded to its end, is written to its end (0).
    changeDisc();
    drive.lastRecorded = {{11, {8597, 8600}}, {12, {29999, 30000}}};
    EXPECT_EQ(rig.request({"8490", "0"}),
              (Lines{"8490", "11", "12", "2", "30000", "11", "0", "4", "1", "12", "20000", "4", "1",
                     "8600", "30000", "8598", "0", "18"}));
    drive.lastRecorded.clear();

    // A full TOC that ends elsewhere than the drive's lead-out, or misses a
    // track, is not believed; nor is a drive without one.
    for (const Bytes& toc :
         {fullToc({{1, 0xA2, 8600}, {1, 11, 0}, {2, 0xA2, 29000}, {2, 12, 20000}}, false),
          fullToc({{1, 0xA2, 8600}, {1, 11, 0}, {2, 0xA2, 30000}}, false), Bytes{}}) {
        changeDisc();
        drive.fullToc = toc;
        Lines reply = rig.request({"8490", "0"});
        EXPECT_EQ(reply.back(), "14");
        EXPECT_EQ(reply.size(), 14u);
    }
    // A disc change that the server never heard of (another program took the
    // unit attention) still shows in the new disc's table of contents.
    drive.leadOut = 31000;
    drive.fullToc = fullToc({{1, 0xA2, 8600}, {1, 11, 0}, {2, 0xA2, 31000}, {2, 12, 20000}}, false);
    EXPECT_EQ(rig.request({"8490", "0"}),
              (Lines{"8490", "11", "12", "2", "31000", "11", "0", "4", "1", "12", "20000", "4", "1",
                     "8600", "31000", "0", "0", "18"}));
}

TEST_F(Requests, TableOfContentsFailureRepeatsTheStatus) {
    drive.failing[0x43] = {2, 0x3A, 0x00};
    EXPECT_EQ(rig.request({"8490", "0"}), (Lines{"8490", "0", "0", "0", "14848", "14848", "6"}));
}

TEST_F(Requests, RawSectorOnAnMmcDriveUsesReadCd) {
    rig.request({"9226", "0", "16", "0"});
    EXPECT_EQ(lastWith(0xBE).cdb, (Bytes{0xBE, 0, 0, 0, 0, 16, 0, 0, 1, 0xF8, 0, 0}));
    EXPECT_EQ(lastWith(0xBE).bufferSize, 2352u);
    ASSERT_EQ(rig.lastReply().size(), 2352u);
    EXPECT_EQ(rig.lastReply()[1], 8);
}

TEST_F(Requests, RawSectorOnAnOlderDriveUsesReadLongAndRestoresTheBlockLength) {
    drive.version = 2;
    drive.failing[0x3E] = {5, 0x20, 0};
    rig.request({"9226", "0", "16", "0"});
    ASSERT_EQ(rig.lastReply().size(), 2352u);
    commands = rig.drive(0).commands();
    std::vector<std::uint8_t> opcodes;
    for (const auto& c : commands) {
        opcodes.push_back(c.cdb[0]);
    }
    // The fallback switches to 2352-byte blocks for READ(10), then back.
    auto read = std::find(opcodes.begin(), opcodes.end(), 0x28);
    ASSERT_NE(read, opcodes.end());
    ASSERT_NE(std::find(read, opcodes.end(), 0x15), opcodes.end());
    const auto& restore = lastWith(0x15);
    ASSERT_EQ(restore.dataOut.size(), 12u);
    EXPECT_EQ(restore.dataOut[10], 0x08);
    EXPECT_EQ(restore.dataOut[11], 0x00);
}

TEST_F(Requests, RawAndAudioRunsLeaveTheDriveAtCookedBlocks) {
    for (std::uint8_t version : {0, 2}) {
        drive.version = version;
        for (const char* code : {"9263", "9264"}) {
            SCOPED_TRACE(std::string(code) + " on version " + std::to_string(version));
            drive.blockLength = 2048;
            rig.request({code, "0", "0", "0", "2"});
            EXPECT_EQ(rig.lastReply().size(), 2u * 2352);
            EXPECT_EQ(drive.blockLength, 2048);
        }
    }
}

TEST_F(Requests, RawReadsWithoutRawBlocksFailInsteadOfPadding) {
    // An older drive that knows neither READ LONG nor the switch to 2352-byte
    // blocks would hand out 2048 user bytes per sector.
    drive.version = 2;
    drive.failing[0x3E] = {5, 0x20, 0};
    drive.failing[0x15] = {5, 0x20, 0};
    const Lines refused{"INVALID_COMMAND_OPERATION_CODE", "8192", "2"};
    for (const Lines& request : {Lines{"9226", "0", "16", "0"}, Lines{"9263", "0", "16", "0", "2"},
                                 Lines{"9264", "0", "16", "0", "2"}}) {
        Lines reply = rig.request(request);
        ASSERT_FALSE(reply.empty()) << request[0];
        EXPECT_EQ(Lines(reply.begin() + 1, reply.end()), refused) << request[0];
    }
    // A drive that switched but sent less than was asked for.
    ServerRig shortRig;
    shortRig.drive(0).setResponder(
        [](const scsi::RecordedCommand& command, std::span<std::uint8_t> buffer) {
            scsi::Result result;
            result.transferred = command.cdb[0] == 0x28 ? 2048 : command.bufferSize;
            if (command.cdb[0] == 0x12 && buffer.size() > 2) {
                buffer[0] = 5;
                buffer[2] = 2;
            }
            return result;
        });
    std::string shortTransfer = std::to_string(tolscsi::status::kShortTransfer);
    EXPECT_EQ(shortRig.request({"9263", "0", "16", "0", "2"}),
              (Lines{"9263", "", shortTransfer, "2"}));
}

// Cooked runs on an emulated MMC drive whose disc has a data track (blocks
// 0-299) and an audio track (300-599): READ CD's user data of an audio
// sector is all its 2352 bytes, more than the 2048 a cooked sector has room
// for, so a run that reaches the audio track fails whole.
TEST(CookedRuns, AudioSectorsInACookedRunFailTheRun) {
    test::TempFolder folder;
    std::string data;
    for (int block = 0; block < 300; ++block) {
        data.append(2048, static_cast<char>(block));
    }
    folder.write("data.iso", data);
    folder.write("audio.bin", std::string(300 * 2352, '\x5A'));
    folder.write("mixed.cue",
                 "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
                 "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    std::string error;
    std::shared_ptr<scsi::Transport> emulated = emu::openEmulatedDrive(folder / "mixed.cue", error);
    ASSERT_TRUE(emulated) << error;
    ServerRig rig;
    rig.drive(0).setResponder(
        [emulated](const scsi::RecordedCommand& command, std::span<std::uint8_t> buffer) {
            return emulated->execute(command.cdb, command.direction, buffer, command.timeout);
        });
    const std::string overrun = std::to_string(tolscsi::status::kOverrun);
    struct Case {
        int block;
        int count;
        bool reads;
    };
    for (const Case& c : {Case{16, 2, true}, Case{269, 31, true}, Case{400, 2, false},
                          Case{290, 20, false}, Case{599, 1, false}}) {
        SCOPED_TRACE(::testing::Message() << c.count << " from " << c.block);
        const Lines request{"9262", "0", std::to_string(c.block), "0", std::to_string(c.count)};
        if (!c.reads) {
            EXPECT_EQ(rig.request(request), (Lines{"9262", "", overrun, "2"}));
            continue;
        }
        rig.request(request);
        const Bytes& reply = rig.lastReply();
        ASSERT_EQ(reply.size(), static_cast<std::size_t>(c.count) * 2048);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(reply[static_cast<std::size_t>(i) * 2048 + 2047],
                      static_cast<std::uint8_t>(c.block + i));
        }
    }
}

// Two data tracks on a CD-R in an emulated drive, over one image; the
// descriptor says how they were written and which faults the drive has.
// Writing a descriptor anew and opening the drive again puts another disc in,
// and the drive reports the change as a real one does.
class EmulatedTrackEnds : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write("a.bin", std::string(600 * 2048, '\0'));
        folder.write("disc.cue",
                     "FILE \"a.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
                     "  TRACK 02 MODE1/2048\n    INDEX 01 00:04:00\n");
        rig.drive(0).setResponder(
            [this](const scsi::RecordedCommand& command, std::span<std::uint8_t> buffer) {
                if (readsLost && command.cdb[0] == 0x28) {
                    scsi::Result lost;
                    lost.error.code = EIO;
                    return lost;
                }
                return disc->execute(command.cdb, command.direction, buffer, command.timeout);
            });
    }

    void insert(const std::string& name, const std::string& keys) {
        folder.write(name, "[disc]\nimage = disc.cue\nmedium = cd-r\n" + keys);
        std::string error;
        disc = emu::openEmulatedDrive(folder / name, error);
        ASSERT_TRUE(disc) << error;
    }

    // How many full TOC reads, track information reads and block reads the
    // drive has had.
    std::array<long, 3> trackEndReads() {
        const auto commands = rig.drive(0).commands();
        const auto count = [&](auto match) {
            return std::count_if(commands.begin(), commands.end(), match);
        };
        return {count([](const auto& c) { return c.cdb[0] == 0x43 && c.cdb[2] == 2; }),
                count([](const auto& c) { return c.cdb[0] == 0x52; }),
                count([](const auto& c) { return c.cdb[0] == 0x28; })};
    }

    test::TempFolder folder;
    std::shared_ptr<scsi::Transport> disc;
    ServerRig rig;
    // Every READ(10) fails in the transport, before it reaches the drive.
    bool readsLost = false;
};

TEST_F(EmulatedTrackEnds, AreReadOncePerDisc) {
    insert("disc.emu", "write-method = tao\n");
    const Lines tao = rig.request({"8490", "0"});
    ASSERT_EQ(tao.size(), 18u);
    // Both tracks in one session; each written up to its run-out.
    EXPECT_EQ(Lines(tao.begin() + 13, tao.end()), (Lines{"600", "600", "298", "598", "18"}));
    EXPECT_EQ(rig.request({"8490", "0"}), tao);
    EXPECT_EQ(trackEndReads(), (std::array<long, 3>{1, 2, 0}));

    // The same tracks written at once: the table of contents is the same, the
    // run-outs are gone. The drive is not ready, then tells of the change,
    // then the new disc's ends come back, and are kept in turn.
    insert("disc.emu", "");
    EXPECT_EQ(rig.request({"8490", "0"}), (Lines{"8490", "0", "0", "0", "1025", "1025", "6"}));
    EXPECT_EQ(rig.request({"8490", "0"}), (Lines{"8490", "0", "0", "0", "10240", "10240", "6"}));
    Lines dao = tao;
    dao[15] = dao[16] = "0";
    EXPECT_EQ(rig.request({"8490", "0"}), dao);
    EXPECT_EQ(rig.request({"8490", "0"}), dao);
    EXPECT_EQ(trackEndReads(), (std::array<long, 3>{2, 4, 0}));
}

// A drive that refuses track information refuses it again for the same disc;
// one that is busy may answer next time. Without track information, the
// last blocks of the session's last data track are read instead: the last
// two fail behind a run-out, and only there. The tracks' session ends at
// 600; track 1's run-out (blocks 298 and 299) lies in front of track 2's
// pregap and is never looked for.
struct TrackEndFault {
    const char* name;
    const char* keys;
    bool readsLost;
    Lines writtenEnds;
    std::array<long, 3> readsForTwoRequests;
};

class EmulatedTrackEndFaults : public EmulatedTrackEnds,
                               public ::testing::WithParamInterface<TrackEndFault> {};

TEST_P(EmulatedTrackEndFaults, AreKeptOnlyWhenTheDriveWillAnswerTheSame) {
    insert("disc.emu", GetParam().keys);
    readsLost = GetParam().readsLost;
    Lines tail{"600", "600"};
    tail.insert(tail.end(), GetParam().writtenEnds.begin(), GetParam().writtenEnds.end());
    tail.push_back(std::to_string(tail.size() + 14));
    for (int request = 0; request < 2; ++request) {
        const Lines reply = rig.request({"8490", "0"});
        ASSERT_EQ(reply.size(), tail.size() + 13);
        EXPECT_EQ(Lines(reply.begin() + 13, reply.end()), tail);
    }
    EXPECT_EQ(trackEndReads(), GetParam().readsForTwoRequests);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EmulatedTrackEndFaults,
    ::testing::Values(
        TrackEndFault{"Refusing",
                      "write-method = tao\n[faults]\nreject-opcodes = 52\n",
                      false,
                      {"0", "598"},
                      {1, 1, 3}},
        TrackEndFault{
            "Busy", "write-method = tao\n[faults]\nbusy-opcodes = 52\n", false, {}, {2, 2, 0}},
        TrackEndFault{"OlderDriveWrittenAtOnce",
                      "[drive]\npersonality = scsi2\n",
                      false,
                      {"0", "0"},
                      {1, 1, 1}},
        TrackEndFault{"OlderDriveRunOut",
                      "write-method = tao\n[drive]\npersonality = scsi2\n",
                      false,
                      {"0", "598"},
                      {1, 1, 3}},
        TrackEndFault{"OlderDriveDamagedLastBlock",
                      "[drive]\npersonality = scsi2\n[faults]\nhard = 599\n",
                      false,
                      {"0", "0"},
                      {1, 1, 2}},
        TrackEndFault{"OlderDriveDamageBeyondTheRunOut",
                      "write-method = tao\n[drive]\npersonality = scsi2\n[faults]\nhard = 597\n",
                      false,
                      {"0", "0"},
                      {1, 1, 3}},
        TrackEndFault{"OlderDriveReadsLost",
                      "write-method = tao\n[drive]\npersonality = scsi2\n",
                      true,
                      {"0", "0"},
                      {2, 2, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Requests, EachDeviceKeepsItsOwnCapacity) {
    ServerRig two(2);
    FakeDrive first, second;
    first.leadOut = 4243;
    // The second refuses READ CAPACITY: its lead-out comes from its own TOC.
    second.failing[0x25] = {5, 0x20, 0};
    second.leadOut = 777;
    first.attach(two.drive(0));
    second.attach(two.drive(1));
    EXPECT_EQ(two.request({"8490", "1"})[4], "777");
    EXPECT_EQ(two.request({"8490", "0"})[4], "4243");
    EXPECT_EQ(two.request({"8490", "1"})[4], "777");
}

TEST_F(Requests, ARefusedSwitchToRawBlocksIsNotUndone) {
    drive.failing[0x55] = {5, 0x26, 0x00};  // an MMC drive keeps 2048-byte blocks
    rig.request({"9263", "0", "0", "0", "2"});
    rig.request({"9264", "0", "0", "0", "2"});  // and is not asked again
    commands = rig.drive(0).commands();
    auto selects = std::count_if(commands.begin(), commands.end(),
                                 [](const scsi::RecordedCommand& c) { return c.cdb[0] == 0x55; });
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(rig.lastReply().size(), 2u * 2352);
}

TEST_F(Requests, InquiryIsAskedOnceForEveryLaterQuestion) {
    rig.request({"16645"});
    rig.request({"9263", "0", "0", "0", "2"});
    rig.request({"9226", "0", "16", "0"});
    commands = rig.drive(0).commands();
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const scsi::RecordedCommand& c) { return c.cdb[0] == 0x12; }),
              1);
}

// A drive that another process holds gives up on a command only when the
// wait it was given has passed. INQUIRY, which a drive answers at once, gets
// a brief wait, so the device list that a front end waits for at start is
// not held up; once the drive has said it is held, every command waits as
// briefly until the drive answers otherwise, so neither are the polls after
// the list. The held drive is still listed, and the log says why.
TEST_F(Requests, ADriveHeldByAnotherIsWaitedForBrieflyUntilItAnswers) {
    using std::chrono::milliseconds;
    // As the emulated drive answers when another process holds it.
    const scsi::Sense heldSense = emu::heldTooLong().sense;
    const std::array<std::uint8_t, 3> held{heldSense.key(), heldSense.asc(), heldSense.ascq()};
    rig.request({"12570", "0"});
    const milliseconds startWait = lastWith(0x1B).timeout;
    drive.failing[0x12] = held;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(rig.request({"16645"}), (Lines{"16645", "0", "5", "0", "0", "", "", "1", "9"}));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("device 0 does not answer INQUIRY (status 15874)"), std::string::npos)
        << log;
    const milliseconds brief = lastWith(0x12).timeout;
    EXPECT_LE(brief, std::chrono::seconds(5)) << "the front end waits for the list at start";
    EXPECT_LT(brief, startWait);

    const std::optional<std::array<std::uint8_t, 3>> free;
    const struct {
        const char* what;
        std::optional<std::array<std::uint8_t, 3>> startAnswer;
        Lines request;
        std::uint8_t opcode;  // the command whose wait is looked at
        milliseconds wait;
    } steps[] = {
        {"still held", held, {"12570", "0"}, 0x1B, brief},
        {"let go", free, {"12570", "0"}, 0x1B, brief},
        {"answered", free, {"12570", "0"}, 0x1B, startWait},
        {"held again", held, {"12570", "0"}, 0x1B, startWait},
        {"any command after", held, {"12557", "0"}, 0x00, brief},
        {"held once more", held, {"12570", "0"}, 0x1B, startWait},
        {"no disc is an answer",
         std::array<std::uint8_t, 3>{2, 0x3A, 0},
         {"12570", "0"},
         0x1B,
         brief},
        {"after that answer", free, {"12570", "0"}, 0x1B, startWait},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        drive.failing.erase(0x1B);
        if (step.startAnswer) {
            drive.failing[0x1B] = *step.startAnswer;
        }
        rig.request(step.request);
        EXPECT_EQ(lastWith(step.opcode).timeout, step.wait);
    }
}

TEST_F(Requests, FailedReadNamesItsStatus) {
    drive.failing[0xBE] = {3, 0x11, 0x00};
    EXPECT_EQ(rig.request({"9226", "0", "5", "0"}),
              (Lines{"9226", "UNRECOVERED_READ_ERROR", "4352", "2"}));
    drive.failing[0xBE] = {3, 0x11, 0x0D};  // no name for this one
    EXPECT_EQ(rig.request({"9226", "0", "5", "0"}), (Lines{"9226", "", "4365", "2"}));
}

TEST_F(Requests, SectorRunsAreBoundedByTheReplySize) {
    rig.request({"9263", "0", "0", "0", "27"});
    EXPECT_EQ(rig.lastReply().size(), 27u * 2352);
    rig.request({"9262", "0", "0", "0", "31"});
    EXPECT_EQ(rig.lastReply().size(), 31u * 2048);
    std::string bad = std::to_string(tolscsi::status::kBadArgument);
    for (const Lines& request :
         {Lines{"9263", "0", "0", "0", "28"}, Lines{"9262", "0", "0", "0", "32"},
          Lines{"9264", "0", "0", "0", "0"}, Lines{"9263", "0", "-5", "0", "1"},
          Lines{"9226", "-1", "0", "0"}}) {
        EXPECT_EQ(rig.request(request), (Lines{request[0], "", bad, "2"})) << request[0];
    }
}

TEST_F(Requests, AudioRunOnAnOlderDriveSendsTheVendorCommand) {
    drive.version = 2;
    rig.request({"9264", "0", "300", "0", "3"});
    EXPECT_EQ(lastWith(0xD8).cdb, (Bytes{0xD8, 0x08, 0, 0, 0x01, 0x2C, 0, 0, 0, 3, 0, 0}));
    EXPECT_EQ(rig.lastReply().size(), 3u * 2352);
}

TEST_F(Requests, MediaChangeReportsChangesOfTheStartStatus) {
    drive.failing[0x1B] = {2, 0x3A, 0x00};
    EXPECT_EQ(rig.request({"12570", "0"}), (Lines{"12570", "255", "3"}));
    EXPECT_EQ(rig.request({"12570", "0"}), (Lines{"12570", "1", "3"}));
    drive.failing.clear();
    EXPECT_EQ(rig.request({"12570", "0"}), (Lines{"12570", "255", "3"}));
    EXPECT_EQ(rig.request({"12570", "0"}), (Lines{"12570", "1", "3"}));
    // Outside the table: always a change, and no crash.
    EXPECT_EQ(rig.request({"12570", "300"}), (Lines{"12570", "255", "3"}));
}

TEST_F(Requests, DeviceStatusRepeatsAFailedStart) {
    EXPECT_EQ(rig.request({"12557", "0"}), (Lines{"12557", "0", "0", "4"}));
    drive.failing[0x1B] = {2, 0x3A, 0x02};
    drive.failing[0x00] = {2, 0x3A, 0x02};
    EXPECT_EQ(rig.request({"12557", "0"}), (Lines{"12557", "14850", "14850", "14850", "4"}));
}

TEST(DeviceList, ListsCdDrivesWithCleanTexts) {
    ServerRig rig(4);
    FakeDrive disk, cd1, tape, cd2;
    disk.type = 0;
    tape.type = 1;
    cd2.vendor = "BAD\r\nVEN";
    disk.attach(rig.drive(0));
    cd1.attach(rig.drive(1));
    tape.attach(rig.drive(2));
    cd2.attach(rig.drive(3));
    Lines reply = rig.request({"16645"});
    ASSERT_EQ(reply.size(), 15u);
    EXPECT_EQ(reply, (Lines{"16645", "1", "5", "0", "1", "VENDOR", "PRODUCT CD-ROM", "3", "5", "0",
                            "1", "BAD??VEN", "PRODUCT CD-ROM", "2", "15"}));
}

// A CD drive that does not answer INQUIRY, before or after a good one, is
// listed without its identity; the list carries no status line, which would
// make the client drop every drive, and the log names the device. It is
// asked once a list: a drive busy with another process answers each INQUIRY
// only when its wait has passed.
TEST(DeviceList, ACdDriveThatFailsIsListedBlankInEitherPlace) {
    const std::array<std::uint8_t, 3> failures[] = {{4, 0x44, 0x00}, {0x0B, 0x3E, 0x02}};
    for (int failing : {0, 1}) {
        for (const auto& failure : failures) {
            SCOPED_TRACE("failing device " + std::to_string(failing) + ", sense key " +
                         std::to_string(failure[0]));
            ServerRig rig(2);
            FakeDrive bad, good;
            bad.failing[0x12] = failure;
            bad.attach(rig.drive(failing));
            good.attach(rig.drive(1 - failing));
            ::testing::internal::CaptureStderr();
            Lines reply = rig.request({"16645"});
            const std::string log = ::testing::internal::GetCapturedStderr();
            // Asked once a list, and again by the next.
            EXPECT_EQ(rig.drive(failing).commands().size(), 1u);
            ::testing::internal::CaptureStderr();
            rig.request({"16645"});
            ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(rig.drive(failing).commands().size(), 2u);
            const Lines blank{std::to_string(failing), "5", "0", "0", "", ""};
            const Lines named{
                std::to_string(1 - failing), "5", "0", "1", "VENDOR", "PRODUCT CD-ROM"};
            Lines expected{"16645"};
            for (const Lines& record :
                 failing == 0 ? std::array{blank, named} : std::array{named, blank}) {
                expected.insert(expected.end(), record.begin(), record.end());
            }
            expected.insert(expected.end(), {"2", "15"});
            EXPECT_EQ(reply, expected);
            EXPECT_NE(log.find("device " + std::to_string(failing) + " does not answer INQUIRY"),
                      std::string::npos)
                << log;
        }
    }
}

TEST(DeviceList, NoDeviceGivesAnEmptyList) {
    ServerRig rig(0);
    EXPECT_EQ(rig.request({"16645"}), (Lines{"16645", "0", "3"}));
}

TEST(SenseNames, ExactKeysOnly) {
    EXPECT_EQ(SenseCodeName(0x0402), "LOGICAL_UNIT_NOT_READY_INITIALIZING_COMMAND_REQUIRED");
    EXPECT_EQ(SenseCodeName(0x3A00), "MEDIUM_NOT_PRESENT");
    EXPECT_EQ(SenseCodeName(0x0001), "FILEMARK_DETECTED");
    EXPECT_EQ(SenseCodeName(0x6400), "ILLEGAL_MODE_FOR_THIS_TRACK");
    EXPECT_EQ(SenseCodeName(0x0007), "");
    EXPECT_EQ(SenseCodeName(0x13A00), "");
}

}  // namespace
}  // namespace kel::server::testing
