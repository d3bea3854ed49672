// Files, directory trees and track images copied from discs that mkdisc
// made, read through the emulated drive, and held against what xorriso and
// hfsutils extract from the same sectors and against the BIN's own bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "diag/device/device_access.h"
#include "diag/device/device_database.h"
#include "diag/device/spti_device.h"
#include "diag/fs/readers.h"
#include "diag/services/messages.h"
#include "diag/state/options.h"
#include "diag/ui/copy/file_copy.h"
#include "diag/ui/copy/part_file.h"
#include "diag/ui/copy/track_image.h"
#include "tests/diag/support/emulated_disc.h"
#include "tests/support/have_program.h"
#include "tests/support/temp_folder.h"
#include "tools/mkdisc/fs/apple_partition_map.h"

namespace kel::diag {
namespace {

namespace fs = std::filesystem;

using kel::test::haveProgram;

// Bytes per raw sector in the BIN; the tests step through the BIN in these units.
constexpr std::size_t kRawSector = 2352;
// Offset within a raw mode-1 sector at which the 2048 user-data bytes begin, as used by
// UserDataImage and the cooked-image check.
constexpr std::size_t kMode1Data = 16;

std::string Bytes(const fs::path& path) {
    // If the file cannot be opened, the stream reads nothing and the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every folder and file below `root`, files with their bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
    // Keys are paths relative to root and folders map to "<folder>", so two trees compare equal
    // only when they hold the same entries, empty folders included, and the same bytes in each
    // file.
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().lexically_relative(root).string();
        tree[path] = entry.is_directory() ? "<folder>" : Bytes(entry.path());
    }
    return tree;
}

// The answers a user gives, and what the copy asked.
class Answers : public CopyQuestions {
public:
    bool overwrite(const fs::path& path) override {
        // Each path asked about is recorded, and every question gets the same answer from
        // overwriteAnswer.
        overwriteAsked.push_back(path);
        return overwriteAnswer;
    }
    ReadErrorChoice readError(const std::string& what, std::int64_t block) override {
        readAsked.push_back({what, block});
        // Scripted answers are used front first; once they run out, every further read error stops
        // the copy.
        if (readAnswers.empty()) {
            return ReadErrorChoice::Stop;
        }
        const ReadErrorChoice choice = readAnswers.front();
        readAnswers.erase(readAnswers.begin());
        return choice;
    }
    bool progress(std::uint64_t done, std::uint64_t total) override {
        // Every progress report must keep done within total.
        EXPECT_LE(done, total);
        // The counter increments before the comparison, so with cancelAtCall = 3 the first two
        // calls return true and the third returns false. With the default of 0 the copy is never
        // cancelled.
        return ++progressCalls != cancelAtCall;
    }

    bool overwriteAnswer = false;
    std::vector<fs::path> overwriteAsked;
    std::vector<ReadErrorChoice> readAnswers;
    std::vector<LostBlock> readAsked;
    int cancelAtCall = 0;
    int progressCalls = 0;
};

// Four files and one empty folder, which is why the ISO and UDF tests expect files == 4.
const char* const kIsoFiles =
    "file = README.TXT text=Read me\n"
    "file = \"Long File Name.text\" size=5000\n"
    "file = docs/Manual.pdf size=70000\n"
    "file = docs/deeper/still/deep.txt text=deep\n"
    "dir = empty\n";

class FileCopy : public ::testing::Test {
protected:
    void SetUp() override {
        // The runtime folder and KEL_RUNTIME_DIR point inside the temporary folder, so nothing the
        // program writes at run time leaves the test.
        fs::create_directories(folder_ / "runtime");
        ::setenv("KEL_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
        SetDatabaseFileName({});
        // Options are reset to defaults, so a flag one test sets (removeVersion, say) does not
        // reach the next.
        Options() = OptionsBlock{};
        // Every message is answered kOk, so no copy waits on a dialog unless a test installs its
        // own responder.
        SetMessageResponder([](int, std::uint16_t, const std::string&) { return answer::kOk; });
    }
    void TearDown() override {
        // Lifts any room limit a test set, so the next test's part files are not capped.
        LimitPartFileRoom(std::nullopt);
        FreeFileTree(track_.root);
        SetCurrentDevice(nullptr);
        SetMessageResponder({});
        ::unsetenv("KEL_RUNTIME_DIR");
    }

    // Builds the disc of `dataSection` and reads track 1's tree; `faults`
    // go into the drive's descriptor first.
    void ReadDisc(const std::string& dataSection, const std::string& faults = "") {
        auto built = testing::BuildDisc("[disc]\nname = disc\n[data]\n" + dataSection,
                                        folder_ / "disc.recipe", folder_ / "out");
        ASSERT_TRUE(built) << "mkdisc failed";
        built_ = std::move(*built);
        // The faults are appended as a [faults] section before the emulated device opens the
        // descriptor, so the drive already has them when it first reads.
        if (!faults.empty()) {
            std::ofstream(built_.descriptor, std::ios::app) << "\n[faults]\n" << faults << "\n";
        }
        device_ = testing::EmulatedDevice(built_.descriptor);
        ASSERT_TRUE(device_->FindFirst());
        ASSERT_TRUE(device_->Open());
        device_->TestUnitReady();
        SetCurrentDevice(device_.get());
        // The track is recorded with control 0x14, the same value the image dialog test uses for
        // its data track.
        testing::RecordFirstTrack(built_, 0x14, track_);
        ASSERT_TRUE(ReadTrackFileSystem(track_));
        ASSERT_NE(track_.root, nullptr);
    }

    // The disc of kIsoFiles with their names kept (Rock Ridge); false (the
    // test skipped or failed) without it.
    bool ReadIsoDisc(const std::string& faults = "") {
        if (!haveProgram("xorriso")) {
            // GTEST_SKIP returns from the function it is written in, and that function must return
            // void. The lambda gives it one, so this bool function can still mark the test skipped
            // and then return false itself.
            []() { GTEST_SKIP() << "xorriso (Debian package xorriso) makes the disc"; }();
            return false;
        }
        ReadDisc(std::string("rock-ridge = yes\n") + kIsoFiles, faults);
        // An ASSERT that fails inside ReadDisc returns only from ReadDisc, so the failure is
        // picked up here instead.
        return !HasFatalFailure();
    }

    // The BIN's user data of track 1 as a 2048-byte-sector image, so that
    // the third-party tools read the disc without our drive or reader.
    fs::path UserDataImage() {
        const std::string bin = Bytes(built_.bins.front());
        const fs::path image = folder_ / "track.iso";
        std::ofstream out(image, std::ios::binary);
        // Only whole sectors are taken, and a trailing partial one is dropped. For example, sector
        // 2 contributes BIN bytes 4720 through 6767 (2 × 2352 + 16, for 2048 bytes).
        for (std::size_t at = 0; at + kRawSector <= bin.size(); at += kRawSector) {
            out.write(bin.data() + at + kMode1Data, 2048);
        }
        return image;
    }

    fs::path XorrisoExtract() {
        const fs::path theirs = folder_ / "theirs";
        // Paths are single-quoted for the shell, and xorriso's output is thrown away; only its
        // exit status is checked.
        const std::string command = "xorriso -osirrox on -indev '" + UserDataImage().string() +
                                    "' -extract / '" + theirs.string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        // xorriso keeps the disc's read-only modes; the folder must go again.
        for (const auto& entry : fs::recursive_directory_iterator(theirs)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        }
        return theirs;
    }

    // The node at `path` ("docs/Manual.pdf") of track 1's tree.
    const FileNode* Node(const std::string& path) const {
        const FileNode* at = track_.root;
        std::size_t from = 0;
        // The path is walked one name at a time from the root, looking for each name among the
        // children of the node reached so far. A missing name leaves at null, which ends the walk.
        while (at != nullptr && from <= path.size()) {
            // For the last name, find returns npos, and min turns it into the end of the path. For
            // "docs/Manual.pdf": "docs" gives from = 5, "Manual.pdf" ends at 15, and from = 16
            // ends the loop.
            const std::size_t slash = std::min(path.find('/', from), path.size());
            const std::string name = path.substr(from, slash - from);
            const FileNode* child = at->firstChild;
            while (child != nullptr && name != child->name) {
                child = child->next;
            }
            at = child;
            from = slash + 1;
        }
        EXPECT_NE(at, nullptr) << path;
        return at;
    }

    CopyOutcome Copy(std::vector<const FileNode*> nodes, const fs::path& into) {
        // The target folder is created first; CopyNodes is given a folder that already exists.
        fs::create_directories(into);
        return CopyNodes(*device_, nodes, into, settings_, answers_);
    }

    test::TempFolder folder_;
    mkdisc::BuiltDisc built_;
    std::unique_ptr<SptiDevice> device_;
    TrackInfo track_;
    CopySettings settings_;
    Answers answers_;
};

TEST_F(FileCopy, IsoTreeAndFileAsXorrisoExtractsThem) {
    if (!haveProgram("xorriso")) {
        GTEST_SKIP() << "xorriso (Debian package xorriso) makes and extracts the disc";
    }
    ReadDisc(std::string("rock-ridge = yes\njoliet = yes\n") + kIsoFiles);
    if (HasFatalFailure()) {
        return;
    }
    const fs::path theirs = XorrisoExtract();

    // Copying the root puts the disc's top-level entries directly into "ours", which is why the
    // tree compares equal to xorriso's extraction of /.
    const CopyOutcome tree = Copy({track_.root}, folder_ / "ours");
    EXPECT_TRUE(tree.lost.empty());
    EXPECT_TRUE(tree.problems.empty()) << tree.problems.front();
    // The empty folder is not counted as a file, but it still has to appear in both trees.
    EXPECT_EQ(tree.files, 4u);
    EXPECT_EQ(Tree(folder_ / "ours"), Tree(theirs));
    // Dates kept as the disc recorded them, to the second.
    const auto seconds = [](const fs::path& path) {
        return std::chrono::floor<std::chrono::seconds>(fs::last_write_time(path));
    };
    EXPECT_EQ(seconds(folder_ / "ours/docs/Manual.pdf"), seconds(theirs / "docs/Manual.pdf"));

    // A folder node is copied together with its own name, so choosing docs/deeper produces
    // "one/deeper/still/deep.txt".
    const CopyOutcome one = Copy({Node("docs/deeper")}, folder_ / "one");
    EXPECT_EQ(one.files, 1u);
    EXPECT_EQ(Bytes(folder_ / "one/deeper/still/deep.txt"), "deep\n");
}

TEST_F(FileCopy, HfsFilesAsHfsutilsExtractThem) {
    if (!haveProgram("hformat") || !haveProgram("hcopy")) {
        GTEST_SKIP() << "hfsutils (Debian package hfsutils) makes and extracts the volume";
    }
    ReadDisc(
        "filesystem = hfs\nvolume-id = KELHFS\nmin-size = 512\n"
        "file = \"Read Me\" text=hello from hfs\n"
        "file = Folder/Inner/big.bin size=100000\n"
        "file = Folder/small.txt text=small\n");
    if (HasFatalFailure()) {
        return;
    }
    const CopyOutcome outcome = Copy({track_.root}, folder_ / "ours");
    EXPECT_TRUE(outcome.problems.empty()) << outcome.problems.front();
    EXPECT_EQ(outcome.files, 3u);

    const fs::path image = UserDataImage();
    fs::create_directories(folder_ / "home");
    // HOME points at a folder inside the test folder, so hfsutils' mount state stays there rather
    // than in the real home.
    const std::string env = "HOME='" + (folder_ / "home").string() + "' ";
    ASSERT_EQ(std::system((env + "hmount '" + image.string() + "' 1 >/dev/null").c_str()), 0);
    for (const char* path : {"Read Me", "Folder/Inner/big.bin", "Folder/small.txt"}) {
        // HFS paths take ':' as the separator, so "Folder/small.txt" becomes ":Folder:small.txt".
        std::string hfsPath = std::string(":") + path;
        std::replace(hfsPath.begin(), hfsPath.end(), '/', ':');
        const fs::path theirs = folder_ / "theirs.bin";
        const std::string command =
            env + "hcopy -r '" + hfsPath + "' '" + theirs.string() + "' >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(Bytes(folder_ / "ours" / path), Bytes(theirs)) << path;
    }
    // Unmounting only tidies up after the test; its exit status is not checked.
    std::system((env + "humount >/dev/null").c_str());
}

// A file written into the hole another left and on past it: its data fork
// lies in two extents, which the copy takes from the catalog record.
TEST_F(FileCopy, AnHfsForkInPiecesAsHcopyExtractsIt) {
    if (!haveProgram("hformat") || !haveProgram("hcopy")) {
        GTEST_SKIP() << "hfsutils (Debian package hfsutils) makes and extracts the volume";
    }
    const fs::path image = folder_ / "pieces.iso";
    constexpr std::uint32_t kBlocks512 = 4096;
    // A partition map, then the volume hformat makes in partition 1.
    std::vector<std::uint8_t> disc = mkdisc::fs::applePartitionMap(kBlocks512);
    // The partition map fills only the start of the image; padding to 4096 × 512 bytes gives
    // hformat the whole volume to work with.
    disc.resize(std::size_t{kBlocks512} * 512);
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(disc.data()),
               static_cast<std::streamsize>(disc.size()));
    // Three files fill most of the volume; the fourth goes into the middle
    // one's hole and on behind the third.
    std::string made = "export HOME='" + (folder_ / "home").string() + "'; hformat -l PIECES '" +
                       image.string() + "' 1 >/dev/null";
    for (const auto& [name, size] :
         {std::pair{"a", 500000}, {"b", 500000}, {"c", 500000}, {"d", 700000}}) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Each file's bytes come from its index and its first letter, so no two files match
            // and a block taken from the wrong place shows up as a difference.
            bytes[i] = static_cast<char>((i * 131 + name[0]) >> 3);
        }
        const fs::path file = folder_.write(name, bytes);
        // b is deleted just before d is written. d's 700000 bytes then fill b's 500000-byte hole
        // and carry on behind c, in a second extent.
        made += std::string(name[0] == 'd' ? " && hdel :b" : "") + " && hcopy -r '" +
                file.string() + "' :" + name;
    }
    // hfsutils' own copy of d is kept as the reference to compare against.
    made += " && hcopy -r :d '" + (folder_ / "theirs").string() + "' && humount";
    fs::create_directories(folder_ / "home");
    ASSERT_EQ(std::system(made.c_str()), 0) << made;

    device_ = testing::EmulatedDevice(image);
    ASSERT_TRUE(device_->FindFirst());
    ASSERT_TRUE(device_->Open());
    SetCurrentDevice(device_.get());
    // The track is 4096 / 4 = 1024 blocks long, four 512-byte blocks to each 2048-byte block.
    track_.end = kBlocks512 / 4;
    track_.control = 0x14;
    ASSERT_TRUE(ReadTrackFileSystem(track_));
    const FileNode* pieces = Node("d");
    ASSERT_NE(pieces, nullptr);
    ASSERT_NE(pieces->flags & 8, 0) << "the volume did not split the file";
    const CopyOutcome outcome = Copy({pieces}, folder_ / "ours");
    EXPECT_TRUE(outcome.problems.empty()) << outcome.problems.front();
    // Our copy must match both hcopy's output and the bytes originally written, which also checks
    // that the extents come in the right order.
    EXPECT_TRUE(Bytes(folder_ / "ours/d") == Bytes(folder_ / "theirs"));
    EXPECT_TRUE(Bytes(folder_ / "ours/d") == Bytes(folder_ / "d"));
}

// High Sierra names keep their version marker on the disc; with
// RemoveVersion on, the copy takes the names as the list shows them.
TEST_F(FileCopy, HighSierraTreeAsItsSourceFolderHoldsIt) {
    ReadDisc(
        "filesystem = high-sierra\nvolume-id = HSVOL\n"
        "file = README.TXT text=Read me\nfile = DOCS/MANUAL.PDF size=70000\ndir = EMPTY\n");
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_NE(track_.flags & track_flags::kHighSierra, 0u);
    // With removeVersion on, the copied names lose their version marker and so match mkdisc's
    // source folder exactly.
    Options().removeVersion = 1;
    const CopyOutcome outcome = Copy({track_.root}, folder_ / "ours");
    EXPECT_EQ(outcome.files, 2u);
    EXPECT_EQ(Tree(folder_ / "ours"), Tree(built_.folder));
}

TEST_F(FileCopy, UdfTreeAsItsSourceFolderHoldsIt) {
    if (!haveProgram("genisoimage")) {
        GTEST_SKIP() << "genisoimage (Debian package genisoimage) makes the disc";
    }
    ReadDisc(std::string("filesystem = udf-bridge\n") + kIsoFiles);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_NE(track_.flags & track_flags::kUdf, 0u);
    const CopyOutcome outcome = Copy({track_.root}, folder_ / "ours");
    EXPECT_TRUE(outcome.problems.empty()) << outcome.problems.front();
    EXPECT_EQ(outcome.files, 4u);
    EXPECT_EQ(Tree(folder_ / "ours"), Tree(built_.folder));
}

TEST_F(FileCopy, TrackImageHoldsTheBinsBytes) {
    if (!ReadIsoDisc()) {
        return;
    }
    const std::string bin = Bytes(built_.bins.front());
    // The BIN holds exactly the track's raw sectors, so blocks × 2352 must equal its size.
    const std::int64_t blocks = track_.end - track_.start;
    ASSERT_EQ(bin.size(), static_cast<std::size_t>(blocks) * kRawSector);

    // The range is raw and not audio, covering the whole track, so the image must be the BIN byte
    // for byte.
    const CopyOutcome raw = CopyBlocksToImage(*device_, {track_.start, blocks, true, false},
                                              folder_ / "raw.img", settings_, answers_);
    EXPECT_EQ(raw.files, 1u);
    EXPECT_TRUE(Bytes(folder_ / "raw.img") == bin) << "raw sectors are the BIN's";

    // Four cooked blocks starting at the track's block 16 must equal the user data of BIN sectors
    // 16 through 19.
    const CopyOutcome cooked = CopyBlocksToImage(*device_, {track_.start + 16, 4, false, false},
                                                 folder_ / "cooked.img", settings_, answers_);
    EXPECT_EQ(cooked.files, 1u);
    std::string expected;
    for (std::size_t block = 16; block < 20; ++block) {
        expected += bin.substr(block * kRawSector + kMode1Data, 2048);
    }
    EXPECT_TRUE(Bytes(folder_ / "cooked.img") == expected);
}

TEST_F(FileCopy, AudioTrackImageHoldsTheBinsBytes) {
    auto built = testing::BuildDisc("[disc]\nname = audio\nlayout = audio\n[audio]\nlength = 40\n",
                                    folder_ / "audio.recipe", folder_ / "audio");
    ASSERT_TRUE(built) << "mkdisc failed";
    device_ = testing::EmulatedDevice(built->descriptor);
    ASSERT_TRUE(device_->FindFirst());
    ASSERT_TRUE(device_->Open());
    const mkdisc::TrackPlacement& placed = built->plan.tracks.front();
    const std::string bin = Bytes(built->bins.front());
    // The BIN begins at storedFrom rather than at the track start, so its first (start −
    // storedFrom) × 2352 bytes lie before the track.
    const std::size_t skipped = std::size_t(placed.start - placed.storedFrom) * kRawSector;
    ASSERT_GE(bin.size(), skipped + 40 * kRawSector);

    const CopyOutcome outcome = CopyBlocksToImage(*device_, {placed.start, 40, true, true},
                                                  folder_ / "audio.raw", settings_, answers_);
    EXPECT_EQ(outcome.files, 1u);
    EXPECT_TRUE(Bytes(folder_ / "audio.raw") == bin.substr(skipped, 40 * kRawSector));
}

class UnreadableBlock : public FileCopy {
protected:
    // The disc with the second block of docs/Manual.pdf unreadable; the
    // file's bytes as xorriso extracts them from the undamaged BIN.
    void SetUp() override {
        FileCopy::SetUp();
        if (!ReadIsoDisc()) {
            return;
        }
        // The first, clean read finds Manual.pdf's start block. The disc is then read again with
        // the block after it marked hard, so the fault lands on the file's second block.
        bad_ = Node("docs/Manual.pdf")->startBlock + 1;
        FreeFileTree(track_.root);
        // The old tree is freed and track_ is reset, so the second read builds a fresh tree.
        track_ = {};
        if (!ReadIsoDisc("hard = " + std::to_string(bad_))) {
            return;
        }
        manual_ = Node("docs/Manual.pdf");
        expected_ = Bytes(XorrisoExtract() / "docs/Manual.pdf");
        // The expected bytes are xorriso's, with the second block (bytes 2048 to 4095) replaced by
        // zeros, the way the copy fills a lost block.
        expected_.replace(2048, 2048, std::string(2048, '\0'));
    }

    std::int32_t bad_ = 0;
    const FileNode* manual_ = nullptr;
    std::string expected_;
};

TEST_F(UnreadableBlock, AcceptErrorsWritesZerosAndListsTheBlock) {
    settings_.acceptErrors = true;
    const CopyOutcome outcome = Copy({Node("docs")}, folder_ / "ours");
    // With acceptErrors on, the bad block is written as zeros without asking. It is named by its
    // path relative to the chosen node "docs", so the entry reads "docs/Manual.pdf".
    EXPECT_TRUE(answers_.readAsked.empty()) << "nothing asked";
    EXPECT_EQ(outcome.lost, (std::vector<LostBlock>{{"docs/Manual.pdf", bad_}}));
    EXPECT_TRUE(Bytes(folder_ / "ours/docs/Manual.pdf") == expected_);
    EXPECT_FALSE(outcome.stopped);
}

TEST_F(UnreadableBlock, WithoutAcceptErrorsTheUserRetriesSkipsOrStops) {
    answers_.readAnswers = {ReadErrorChoice::Retry, ReadErrorChoice::Skip};
    const CopyOutcome skipped = Copy({manual_}, folder_ / "skip");
    // Retry reads the block again and fails again, so the same question comes twice. Skip then
    // writes zeros and records the block, this time named relative to the file itself.
    EXPECT_EQ(answers_.readAsked,
              (std::vector<LostBlock>{{"Manual.pdf", bad_}, {"Manual.pdf", bad_}}));
    EXPECT_EQ(skipped.lost, (std::vector<LostBlock>{{"Manual.pdf", bad_}}));
    EXPECT_TRUE(Bytes(folder_ / "skip/Manual.pdf") == expected_);

    answers_.readAnswers = {ReadErrorChoice::Stop};
    // Stop records no lost block and leaves no file behind, not even a partly written one.
    const CopyOutcome stopped = Copy({manual_}, folder_ / "stop");
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.lost.empty());
    EXPECT_TRUE(fs::is_empty(folder_ / "stop")) << "no file, whole or half-written";
}

TEST_F(FileCopy, CancelLeavesNoHalfWrittenFile) {
    if (!ReadIsoDisc()) {
        return;
    }
    // Cancelling on the third progress report stops the copy part way through the file; no file is
    // counted and the folder stays empty.
    answers_.cancelAtCall = 3;
    const CopyOutcome outcome = Copy({Node("docs/Manual.pdf")}, folder_ / "ours");
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.files, 0u);
    EXPECT_TRUE(fs::is_empty(folder_ / "ours"));
}

// A target that fills up stops the copy at the file it could not write,
// says why, and names every entry the copy never reached; nothing
// half-written is left behind.
TEST_F(FileCopy, AFullTargetStopsTheCopyAndNamesWhatItDidNotReach) {
    if (!ReadIsoDisc()) {
        return;
    }
    // 6000 bytes of room cannot hold Manual.pdf's 70000, which is where the copy is expected to
    // stop.
    LimitPartFileRoom(6000);
    const CopyOutcome outcome = Copy({track_.root}, folder_ / "ours");
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.stoppedAt, "docs/Manual.pdf");
    EXPECT_EQ(outcome.stopReason, "the target is full");
    EXPECT_TRUE(outcome.problems.empty());
    const std::map<std::string, std::string> copied = Tree(folder_ / "ours");
    // Every entry must be accounted for exactly once: either copied, or named in notCopied, or
    // named as stoppedAt. A second insert of the same path fails.
    std::set<std::string> accounted;
    for (const auto& [path, bytes] : copied) {
        accounted.insert(path);
    }
    for (const std::string& path : outcome.notCopied) {
        EXPECT_FALSE(copied.contains(path)) << path;
        EXPECT_TRUE(accounted.insert(path).second) << path << " named twice";
    }
    accounted.insert(outcome.stoppedAt);
    EXPECT_EQ(accounted,
              (std::set<std::string>{"README.TXT", "Long File Name.text", "docs", "docs/Manual.pdf",
                                     "docs/deeper", "docs/deeper/still",
                                     "docs/deeper/still/deep.txt", "empty"}))
        << "every entry copied, or named as not copied";
    EXPECT_FALSE(outcome.notCopied.empty());
    // The file count must equal the number of non-folder entries actually left in the target.
    EXPECT_EQ(outcome.files, static_cast<std::uint64_t>(std::count_if(
                                 copied.begin(), copied.end(),
                                 [](const auto& entry) { return entry.second != "<folder>"; })));

    // A track image is a copy of one entry: the same stop and reason.
    fs::create_directories(folder_ / "image");
    // The limit is set again before the image copy. A 4-block cooked image is 8192 bytes, which is
    // more than 6000.
    LimitPartFileRoom(6000);
    const CopyOutcome image = CopyBlocksToImage(*device_, {track_.start + 16, 4, false, false},
                                                folder_ / "image/track.iso", settings_, answers_);
    EXPECT_TRUE(image.stopped);
    EXPECT_EQ(image.stoppedAt, "track.iso");
    EXPECT_EQ(image.stopReason, "the target is full");
    EXPECT_TRUE(image.problems.empty());
    EXPECT_TRUE(image.notCopied.empty());
    EXPECT_EQ(image.files, 0u);
    EXPECT_TRUE(fs::is_empty(folder_ / "image")) << "no half-written image";
}

TEST_F(FileCopy, CopyPromptAsksBeforeReplacingAFile) {
    if (!ReadIsoDisc()) {
        return;
    }
    const fs::path existing = folder_.write("ours/README.TXT", "mine");
    // With promptOverwrite on and the answer false, the user is asked once and the existing "mine"
    // is kept; the next call answers true and the file is replaced.
    settings_.promptOverwrite = true;
    Copy({Node("README.TXT")}, folder_ / "ours");
    EXPECT_EQ(answers_.overwriteAsked, std::vector<fs::path>{existing});
    EXPECT_EQ(Bytes(existing), "mine");

    answers_.overwriteAnswer = true;
    Copy({Node("README.TXT")}, folder_ / "ours");
    EXPECT_EQ(Bytes(existing), "Read me\n");

    // With prompting off, an existing file is replaced and no question is asked.
    settings_.promptOverwrite = false;
    answers_.overwriteAsked.clear();
    folder_.write("ours/README.TXT", "mine");
    Copy({Node("README.TXT")}, folder_ / "ours");
    EXPECT_TRUE(answers_.overwriteAsked.empty());
    EXPECT_EQ(Bytes(existing), "Read me\n");
}

// Names a damaged or hostile disc may record: nothing lands outside the
// chosen folder, whatever the names say.
TEST_F(FileCopy, DotDotNamesStayInsideTheFolder) {
    TrackInfo track;
    track.flags = track_flags::kIso9660;
    char rootName[] = "\\ ROOT (Session 1)";
    char upName[] = "..";
    char escapeName[] = "../../escape";
    char dotName[] = ".";
    FileNode root, up, escape, dot;
    // Every node lies on the same hand-built ISO 9660 track at block 30; no disc is read to build
    // this tree.
    for (FileNode* node : {&root, &up, &escape, &dot}) {
        node->track = &track;
        node->startBlock = 30;
    }
    root.name = rootName;
    root.flags = node_flags::kDirectory;
    root.firstChild = &up;
    up.name = upName;
    up.flags = node_flags::kDirectory;
    up.parent = &root;
    up.firstChild = &escape;
    up.next = &dot;
    escape.name = escapeName;
    escape.parent = &up;
    dot.name = dotName;
    dot.parent = &root;

    const fs::path into = folder_ / "a" / "b";
    fs::create_directories(into);
    auto device = testing::EmulatedDevice(folder_ / "none.iso");
    const CopyOutcome outcome = CopyNodes(*device, {&root}, into, settings_, answers_);
    EXPECT_TRUE(outcome.problems.empty()) << outcome.problems.front();
    EXPECT_EQ(outcome.files, 2u);
    // A slash in a name becomes '_', and a name that is only dots gets a leading '_'. So ".."
    // becomes "_..", "../../escape" becomes ".._.._escape" and "." becomes "_.".
    EXPECT_TRUE(fs::is_regular_file(into / "_.." / ".._.._escape"));
    EXPECT_TRUE(fs::is_regular_file(into / "_."));
    // The root's children go straight into b, so the tree under a holds exactly four entries: b,
    // b/_.., the escape file inside it, and b/_.
    EXPECT_EQ(Tree(folder_ / "a").size(), 4u) << "b, its folder and its two files only";
}

}  // namespace
}  // namespace kel::diag
