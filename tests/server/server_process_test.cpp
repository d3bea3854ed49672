// The real KELCD32 process against emulated drives, through the link as a
// front end talks to it: reply lines, sector bytes and drive state.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <variant>

#include "emu/disc/loader.h"
#include "emu/sector/sector.h"
#include "server/client/link_client.h"
#include "tests/server/windows_gone.h"
#include "tests/support/temp_folder.h"
#include "tools/mkdisc/build_disc.h"
#include "tools/mkdisc/recipe_parser.h"

namespace kel::server {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

constexpr const char* kMixedRecipe = R"([disc]
name = mixed
layout = mixed
[inquiry]
vendor = KELTEST
[faults]
hard = 100-110
[data]
file = README.TXT text=hello
file = DATA.BIN size=200000
volume-id = MIXED
[audio]
length = 2s
pregap = 2s
[audio]
length = 1s
pre-emphasis = yes
copy = yes
)";

constexpr const char* kAudioRecipe = R"([disc]
name = audio
layout = audio
[audio]
length = 10s
[audio]
length = 5s
)";

constexpr const char* kCdrRecipe = R"([disc]
name = cdr
layout = multi-session
medium = cd-r
state = appendable
write-method = tao
[atip]
lead-in-start = 97:15:17
last-lead-out = 79:59:74
[data]
volume-id = FIRST
file = ONE.TXT text=first session
[session]
import = yes
[data]
volume-id = SECOND
file = TWO.TXT text=second session
)";

class ServerProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here still runs TearDown, with folder_ empty and client_ unset, which is why
        // TearDown checks both.
        if (std::system("command -v xorriso >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "xorriso is not installed; it makes the data track";
        }
        // Both variables point under folder_, so TearDown's remove_all takes them away with the
        // test's discs.
        folder_ = kel::test::makeSocketFolder("kel-server-");
        ::setenv("KEL_LINK_DIR", (folder_ / "link").c_str(), 1);
        ::setenv("KEL_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
        mixed_ = Build(kMixedRecipe, "mixed");
        audio_ = Build(kAudioRecipe, "audio");
        // The audio recipe is built again under another name, which gives drive F: a disc of its
        // own.
        empty_ = Build(kAudioRecipe, "empty");
        cdr_ = Build(kCdrRecipe, "cdr");
        // The tests address these drives as devices 0 to 3 in this order: device 0 reads back the
        // mixed disc's bin, device 1 the audio disc's, and device 3 the recordable disc's table of
        // contents.
        std::string drives =
            "D:=" + mixed_.descriptor.string() + ";E:=" + audio_.descriptor.string() +
            ";F:=" + empty_.descriptor.string() + ";G:=" + cdr_.descriptor.string();
        ::setenv("KEL_DRIVES", drives.c_str(), 1);
        // The client's window lives in the link folder set above.
        client_.emplace();
        std::string error;
        // If no connection comes within 15 s, SetUp stops with the client's error and the test
        // body does not run.
        ASSERT_TRUE(client_->connect(15s, error)) << error;
        // Drive F: stands empty with its tray open.
        ASSERT_EQ(Request({"13585", "2"}), (Lines{"13585", "2"}));
    }

    void TearDown() override {
        // Code 0 ends the server, as the last test shows; it is sent only when the client exists
        // and its server() is non-zero.
        if (client_ && client_->server() != 0) {
            client_->request({"0"});
        }
        client_.reset();
        if (!folder_.empty()) {
            // The server still takes its window out of the folder.
            EXPECT_TRUE(kel::test::NoWindowWithin(folder_ / "link", 10s))
                << "a server outlived its test";
            fs::remove_all(folder_);
        }
    }

    mkdisc::BuiltDisc Build(const char* recipeText, const std::string& name) {
        fs::path out = folder_ / name;
        std::string text = recipeText;
        // Swaps the value after "name = " up to the end of its line. In kAudioRecipe that is the
        // five characters of audio, so Build(kAudioRecipe, "empty") gives a disc named empty in
        // its own folder.
        text.replace(text.find("name = ") + 7,
                     text.find('\n', text.find("name = ")) - text.find("name = ") - 7, name);
        auto recipe = mkdisc::parseRecipe(text, folder_ / (name + ".recipe"));
        // Errors become non-fatal failures and an empty BuiltDisc, so SetUp goes on and the later
        // checks fail instead.
        if (auto* error = std::get_if<mkdisc::BuildError>(&recipe)) {
            ADD_FAILURE() << error->text();
            return {};
        }
        auto built = mkdisc::buildDisc(std::get<mkdisc::Recipe>(recipe), {out});
        if (auto* error = std::get_if<mkdisc::BuildError>(&built)) {
            ADD_FAILURE() << error->text();
            return {};
        }
        return std::get<mkdisc::BuiltDisc>(built);
    }

    Lines Request(const Lines& lines) {
        auto reply = client_->request(lines);
        // A missing reply becomes the single line "<no reply>", so comparisons fail with a
        // readable value.
        return reply ? LinkClient::lines(*reply) : Lines{"<no reply>"};
    }

    std::vector<std::uint8_t> Sectors(const Lines& lines) {
        auto reply = client_->request(lines);
        // Returns the reply's bytes unsplit, for sector data; no reply gives an empty vector,
        // which fails any size check.
        return reply ? *reply : std::vector<std::uint8_t>{};
    }

    std::vector<std::uint8_t> BinBytes(const mkdisc::BuiltDisc& disc, std::size_t offset,
                                       std::size_t size) {
        // Reads the first bin only. The vector starts zeroed, so a read past the file's end leaves
        // a zero tail.
        std::ifstream in(disc.bins.front(), std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::vector<std::uint8_t> bytes(size);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        return bytes;
    }

    // The audio status, DiscLba and current track of a position query.
    struct Position {
        int status;
        long lba;
        int track;
    };
    Position Query(int device) {
        Lines reply = Request({"4871", std::to_string(device)});
        // Any other length is flagged once and turned into -1 fields, so callers never index past
        // the reply.
        EXPECT_EQ(reply.size(), 16u);
        if (reply.size() != 16u) {
            return {-1, -1, -1};
        }
        return {std::stoi(reply[14]), std::stol(reply[11]), std::stoi(reply[13])};
    }

    fs::path folder_;
    mkdisc::BuiltDisc mixed_, audio_, empty_, cdr_;
    std::optional<LinkClient> client_;
};

TEST_F(ServerProcess, ListsEveryConfiguredDrive) {
    // KELTEST comes from kMixedRecipe's [inquiry] section. The lines at 7, 13, 19 and 25 step by
    // six, and the last line, 27, equals the reply's length.
    Lines reply = Request({"16645"});
    ASSERT_EQ(reply.size(), 27u);
    EXPECT_EQ(reply[1], "0");
    EXPECT_EQ(reply[2], "5");
    EXPECT_EQ(reply[5], "KELTEST");
    EXPECT_EQ(reply[7], "1");
    EXPECT_EQ(reply[13], "2");
    EXPECT_EQ(reply[19], "3");
    EXPECT_EQ(reply[25], "4");
    EXPECT_EQ(reply[26], "27");
}

TEST_F(ServerProcess, TableOfContentsMatchesTheImage) {
    auto loaded = emu::loadDrive(mixed_.cue);
    ASSERT_TRUE(std::holds_alternative<emu::LoadedDrive>(loaded));
    const emu::Disc& disc = std::get<emu::LoadedDrive>(loaded).disc;
    // The expected reply is built from the image as the loader reads it, so the check holds for
    // whatever addresses mkdisc chose.
    Lines expected{"8490", "1", "3", "3", std::to_string(disc.leadOut)};
    for (const emu::Track& track : disc.tracks) {
        expected.push_back(std::to_string(track.number));
        expected.push_back(std::to_string(track.start));
        expected.push_back(std::to_string(track.control));
        expected.push_back("1");
    }
    // One session: each track's session ends at the lead-out. A pressed disc
    // tells no last recorded address: its tracks are written to their ends.
    expected.insert(expected.end(), disc.tracks.size(), std::to_string(disc.leadOut));
    expected.insert(expected.end(), disc.tracks.size(), "0");
    // 24 is the reply's length: 5 header lines, 4 for each of 3 tracks, 3 lead-outs, 3 zeros and
    // this line.
    expected.push_back("24");
    EXPECT_EQ(Request({"8490", "0"}), expected);
    // The tray-open drive fails with "medium not present, tray open".
    EXPECT_EQ(Request({"8490", "2"}), (Lines{"8490", "0", "0", "0", "14850", "14850", "6"}));
}

TEST_F(ServerProcess, RecordableDiscListsBothSessionsAndRefusesItsGap) {
    auto loaded = emu::loadDrive(cdr_.descriptor);
    ASSERT_TRUE(std::holds_alternative<emu::LoadedDrive>(loaded))
        << std::get<emu::LoadError>(loaded).text();
    const emu::Disc& disc = std::get<emu::LoadedDrive>(loaded).disc;
    ASSERT_EQ(disc.tracks.size(), 2u);
    // The reply has the same layout with two tracks: 5 header lines and 4 per track put the starts
    // at 6 and 10, the lead-outs at 13 and 14, the written ends at 15 and 16, and the length, 18,
    // last.
    Lines reply = Request({"8490", "3"});
    ASSERT_EQ(reply.size(), 18u);
    ASSERT_EQ(disc.sessions.size(), 2u);
    EXPECT_EQ(Lines(reply.begin() + 1, reply.begin() + 4), (Lines{"1", "2", "2"}));
    EXPECT_EQ(reply[6], std::to_string(disc.tracks[0].start));
    EXPECT_EQ(reply[10], std::to_string(disc.tracks[1].start));
    // Each track's session lead-out: the first session's ends before the gap.
    EXPECT_EQ(reply[13], std::to_string(disc.sessions[0].leadOut));
    EXPECT_EQ(reply[14], std::to_string(disc.sessions[1].leadOut));
    // Where each track's written blocks end: before its track-at-once run-out.
    EXPECT_EQ(reply[15], std::to_string(disc.tracks[0].end - 2));
    EXPECT_EQ(reply[16], std::to_string(disc.tracks[1].end - 2));
    EXPECT_EQ(reply[17], "18");

    // The second session's first sector reads; the gap before it does not.
    std::int32_t second = disc.tracks[1].start;
    // Block 16 of a data track is where ISO 9660 puts its first volume descriptor. A readable
    // block answers with 2352 raw bytes, not reply lines.
    EXPECT_EQ(Sectors({"9226", "3", std::to_string(second + 16), "0"}).size(), 2352u);
    EXPECT_EQ(Request({"9226", "3", std::to_string(second - 1000), "0"}),
              (Lines{"9226", "LOGICAL_BLOCK_ADDRESS_OUT_OF_RANGE", "8448", "2"}));
}

TEST_F(ServerProcess, RawCookedAndAudioSectorsMatchTheImage) {
    // The comparison relies on device 0's bin holding block 0 at its start, so block 16 is at byte
    // 37632.
    std::vector<std::uint8_t> raw = Sectors({"9226", "0", "16", "0"});
    ASSERT_EQ(raw.size(), 2352u);
    EXPECT_EQ(raw, BinBytes(mixed_, 16 * 2352, 2352));
    // Block 16 plus the 150-block offset of CD addressing is 166 = 0 min 2 s 16 frames, stored as
    // BCD.
    EXPECT_EQ(raw[12], 0x00);  // header: 00:02:16, mode 1
    EXPECT_EQ(raw[13], 0x02);
    EXPECT_EQ(raw[14], 0x16);
    EXPECT_EQ(raw[15], 0x01);
    // Mode 1's EDC covers sync, header and user data, 12 + 4 + 2048 = 2064 bytes, and follows them
    // little-endian.
    std::uint32_t edc = emu::sector::edc(std::span(raw).first(2064));
    EXPECT_EQ(raw[2064] | raw[2065] << 8 | raw[2066] << 16 | std::uint32_t{raw[2067]} << 24, edc);

    std::vector<std::uint8_t> cooked = Sectors({"9262", "0", "16", "0", "2"});
    // Two cooked blocks are 2 × 2048 bytes; the first must equal the raw block's bytes 16 to 2063.
    ASSERT_EQ(cooked.size(), 4096u);
    EXPECT_TRUE(std::equal(cooked.begin(), cooked.begin() + 2048, raw.begin() + 16));

    std::vector<std::uint8_t> run = Sectors({"9263", "0", "20", "0", "27"});
    EXPECT_EQ(run, BinBytes(mixed_, 20 * 2352, 27 * 2352));

    // Audio blocks come raw, so three of them are 3 × 2352 bytes of the audio disc's bin.
    std::vector<std::uint8_t> audio = Sectors({"9264", "1", "300", "0", "3"});
    EXPECT_EQ(audio, BinBytes(audio_, 300 * 2352, 3 * 2352));
}

TEST_F(ServerProcess, InjectedBadSectorIsNamed) {
    // kMixedRecipe makes blocks 100 to 110 hard faults. Reading 105 fails, and so does a ten-block
    // run from 95, which covers 95 to 104.
    EXPECT_EQ(Request({"9226", "0", "105", "0"}),
              (Lines{"9226", "UNRECOVERED_READ_ERROR", "4352", "2"}));
    EXPECT_EQ(Request({"9263", "0", "95", "0", "10"}),
              (Lines{"9263", "UNRECOVERED_READ_ERROR", "4352", "2"}));
}

TEST_F(ServerProcess, LockedTrayRefusesEjectAndMediaChangeFollowsASwap) {
    EXPECT_EQ(Request({"13593", "0"}), (Lines{"13593", "2"}));
    EXPECT_EQ(Request({"13585", "0"}), (Lines{"13585", "21250", "2"}));
    EXPECT_EQ(Request({"13613", "0"}), (Lines{"13613", "2"}));

    // Settle: the first polls may see the unit attention of the last load.
    for (int i = 0; i < 3; ++i) {
        Request({"12570", "0"});
    }
    EXPECT_EQ(Request({"12570", "0"}), (Lines{"12570", "1", "3"}));
    EXPECT_EQ(Request({"13585", "0"}), (Lines{"13585", "2"}));
    // A change shows only once: the next poll is back at the settled reply.
    EXPECT_EQ(Request({"12570", "0"}), (Lines{"12570", "255", "3"}));
    EXPECT_EQ(Request({"12570", "0"}), (Lines{"12570", "1", "3"}));
    EXPECT_EQ(Request({"13577", "0"}), (Lines{"13577", "2"}));
    EXPECT_EQ(Request({"12570", "0"}), (Lines{"12570", "255", "3"}));
    // A loaded drive passes through "not ready" and one unit attention, each
    // a change of the start status, before it settles.
    int polls = 0;
    // The poll is sent before the count is tested, so at most five go out; four unsettled polls
    // fail the check below.
    while (Request({"12570", "0"}) != Lines{"12570", "1", "3"} && polls < 4) {
        ++polls;
    }
    EXPECT_LT(polls, 4);
    EXPECT_EQ(Request({"12557", "0"}), (Lines{"12557", "0", "0", "4"}));
}

TEST_F(ServerProcess, PlayAdvancesWithTheClockAndPausesAndResumes) {
    // Track 2 of the audio disc starts at 10 s + 2 s of lead-in time.
    EXPECT_EQ(Request({"5404", "1", "150", "1050"}), (Lines{"5404", "2"}));
    Position first = Query(1);
    // 0x11 is the MMC audio status for play in progress; 0x12, checked below, means paused.
    EXPECT_EQ(first.status, 0x11);
    std::this_thread::sleep_for(300ms);
    Position later = Query(1);
    // At 75 blocks a second, 300 ms is about 22 blocks; asking for only 10 leaves room for
    // scheduling.
    EXPECT_GE(later.lba - first.lba, 10);
    EXPECT_EQ(Request({"5425", "1"}), (Lines{"5425", "2"}));
    Position paused = Query(1);
    EXPECT_EQ(paused.status, 0x12);
    std::this_thread::sleep_for(150ms);
    // After 150 ms paused, the position must not have moved.
    EXPECT_EQ(Query(1).lba, paused.lba);
    EXPECT_EQ(Request({"5407", "1"}), (Lines{"5407", "2"}));
    EXPECT_EQ(Query(1).status, 0x11);
    EXPECT_EQ(Request({"5411", "1"}), (Lines{"5411", "2"}));
    Lines seek = Request({"5409", "1", "800"});
    ASSERT_EQ(seek.size(), 3u);
    // The second line echoes the block sought.
    EXPECT_EQ(seek[1], "800");
}

TEST_F(ServerProcess, PlayInsideTheDataTrackFails) {
    // A play from block 150 on device 0 starts inside the mixed disc's data track, so it is
    // refused.
    EXPECT_EQ(Request({"5404", "0", "150", "300"}), (Lines{"5404", "25600", "2"}));
}

TEST_F(ServerProcess, UnknownCodesEchoAndCodeZeroEndsTheServer) {
    // An unknown code comes back as the request itself.
    EXPECT_EQ(Request({"20771", "3"}), (Lines{"20771", "3"}));
    EXPECT_EQ(Request({"0"}), (Lines{"0", "2"}));
    std::this_thread::sleep_for(200ms);
    // After code 0 and a short wait, no request gets a reply.
    EXPECT_FALSE(client_->request({"4386"}).has_value());
}

}  // namespace
}  // namespace kel::server
