/*
 * Builds a fixed catalogue of disc recipes with mkdisc and records, for each one, what a drive
 * should report and return. The recipes are made once per process. BuildReferenceDisc puts a
 * [disc] name line in front of each, builds it into its own folder under one shared temporary
 * folder, and caches the result by name under a mutex, so later calls for the same name get the
 * same disc. describe turns the build plan into per-track expectations and the disc's lead-out.
 * blockBytes then reads the bytes expected at any block from the built bin files, and
 * writeUserImage strings them into a flat image of 2048-byte blocks.
 */
#include "tests/support/reference_discs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <variant>

#include "tests/support/temp_folder.h"
#include "tools/mkdisc/recipe_parser.h"

namespace kel::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRawBytes = 2352;
constexpr std::size_t kUserBytes = 2048;
constexpr std::size_t kMode1UserAt = 16;
// A raw block has 12 sync bytes and a 4-byte header before its user data, so Mode 1 data starts at
// 16; Mode 2 adds an 8-byte subheader, which puts it at 24.
constexpr std::size_t kMode2UserAt = 24;  // behind the XA subheader

// A small tree that every data recipe shares: a folder, a nested file, an
// empty folder, and a file of several blocks.
const char* const kFiles =
    "file = README.TXT text=A disc of the reference set.\n"
    "file = DOCS/GUIDE.TXT text=Read me first.\n"
    "file = DATA/BIG.BIN size=200000\n"
    "dir = EMPTY\n";

std::string audioTracks(int count) {
    // For count 2 this gives a first track with a 2 s pregap and tone 220 and a second track with
    // tone 230; 99 tracks end at tone 1200.
    std::string text;
    for (int i = 0; i < count; ++i) {
        // A 150-frame pregap before the first only: 99 tracks stay short.
        text += i == 0 ? "[audio]\npregap = 2s\nlength = 75\n" : "[audio]\nlength = 75\n";
        text += "tone = " + std::to_string(220 + 10 * i) + "\n";
    }
    return text;
}

std::vector<ReferenceRecipe> makeRecipes() {
    const std::string files = kFiles;
    // session2 opens with [session], so appending it after session1 puts its data in a second
    // session; openTrack does the same with a packet-written track.
    const std::string session1 = "[data]\nvolume-id = BACKUP_1\n" + files;
    const std::string session2 =
        "[session]\n[data]\nvolume-id = BACKUP_2\nfile = LATER/NEW.TXT text=Session two.\n";
    const std::string openTrack =
        "[session]\n[data]\nwrite-method = packet\nvolume-id = BACKUP_2\n"
        "file = LATER/NEW.TXT text=Written in packets.\n";
    std::vector<ReferenceRecipe> recipes = {
        {"audio_one", "layout = audio\n[audio]\npregap = 2s\nlength = 5s\n"},
        {"audio_two_pre_emphasis",
         "layout = audio\n[audio]\npregap = 2s\nlength = 4s\n"
         "[audio]\npregap = 2s\nlength = 3s\npre-emphasis = yes\ntone = 880\n"},
        {"audio_99", "layout = audio\n" + audioTracks(99)},
        {"cd_g",
         "layout = audio\n[audio]\npregap = 2s\nlength = 4s\n"
         "cdg = memory-preset colour=1\ncdg = border-preset colour=2\n"
         "cdg = tile row=1 column=1 colours=0,F pixels=3F,21,21,21,21,21,21,21,21,21,21,3F\n"
         "[audio]\npregap = 2s\nlength = 3s\n"},
        {"mode1_iso", "[data]\nvolume-id = PLAIN_ISO\n" + files, true, true},
        {"mode1_joliet", "[data]\nvolume-id = JOLIET\njoliet = yes\n" + files, true, true},
        {"mode1_rock_ridge", "[data]\nvolume-id = ROCK_RIDGE\nrock-ridge = yes\n" + files, true,
         true},
        {"mode2_xa", "[data]\nmode = 2\nvolume-id = XA_DISC\n" + files, true, true},
        {"mixed_mode",
         "layout = mixed\n[data]\nvolume-id = MIXED\n" + files +
             "[audio]\npregap = 2s\nlength = 4s\n[audio]\npregap = 2s\nlength = 3s\n",
         true, true},
        {"cd_extra",
         "layout = cd-extra\n[audio]\npregap = 2s\nlength = 4s\n[audio]\npregap = 2s\n"
         "length = 3s\n[session]\n[data]\nmode = 2\nvolume-id = EXTRA\n" +
             files,
         true, true},
        {"multi_session_closed_tao",
         "layout = multi-session\nmedium = cd-r\nwrite-method = tao\n" + session1 + session2, true,
         true},
        {"multi_session_appendable_tao",
         "layout = multi-session\nmedium = cd-r\nstate = appendable\nwrite-method = tao\n" +
             session1 + session2,
         true, true},
        {"multi_session_closed_tao_scsi2",
         "layout = multi-session\nmedium = cd-r\nwrite-method = tao\n[drive]\npersonality = "
         "scsi2\n" +
             session1 + session2,
         true, true, false},
        {"open_two_sessions_mmc",
         "layout = multi-session\nmedium = cd-r\nstate = open\n" + session1 + openTrack, false,
         true},
        {"open_two_sessions_scsi2",
         "layout = multi-session\nmedium = cd-r\nstate = open\n[drive]\npersonality = scsi2\n" +
             session1 + openTrack,
         false, true, false},
        {"packet_cd_rw",
         "medium = cd-rw\nwrite-method = packet\n[data]\nfilesystem = udf-bridge\n"
         "volume-id = PACKETS\n" +
             files,
         false, true},
        {"blank_cd_r", "medium = cd-r\nstate = blank\n", false},
        {"blank_cd_rw", "medium = cd-rw\nstate = blank\n", false},
        {"iso_hfs_hybrid",
         "[data]\nfilesystem = iso-hfs\nvolume-id = HYBRID\nrock-ridge = yes\n" + files, true, true,
         true, true},
        {"el_torito_boot_past_last_file",
         "[data]\nfilesystem = el-torito\nvolume-id = BOOTABLE\nboot-image = boot.img\n"
         "boot-hidden = yes\n" +
             files,
         true, true},
        // Written disc-at-once, the pregaps between tracks are written
        // blocks like any other, though track information counts them to
        // no track: one stored, one the recorder generated.
        {"audio_cd_r_dao_pregaps",
         "layout = audio\nmedium = cd-r\n[audio]\npregap = 2s\nlength = 4s\n"
         "[audio]\npregap = 3s\nlength = 3s\n[audio]\npregap = 1s\npregap-stored = no\n"
         "length = 2s\n"},
        {"audio_hidden_in_first_pregap",
         "layout = audio\n[audio]\npregap = 10s\nlength = 4s\n[audio]\npregap = 2s\nlength = 3s\n"},
        {"three_sessions_tao",
         "layout = multi-session\nmedium = cd-r\nwrite-method = tao\n" + session1 + session2 +
             "[session]\n[data]\nvolume-id = BACKUP_3\nfile = THIRD/LAST.TXT text=Three.\n",
         true, true},
        {"packet_cd_rw_iso9660",
         "medium = cd-rw\nwrite-method = packet\n[data]\nvolume-id = PACKET_ISO\n" + files, false,
         true},
        {"mixed_mode_scsi2",
         "layout = mixed\n[drive]\npersonality = scsi2\nvendor-cdda-read = on\n[data]\nvolume-id = "
         "MIXED\n" +
             files + "[audio]\npregap = 2s\nlength = 4s\n[audio]\npregap = 2s\nlength = 3s\n",
         true, true},
        {"mixed_mode_cd_r_tao",
         "layout = mixed\nmedium = cd-r\nwrite-method = tao\n[data]\nvolume-id = MIXED\n" + files +
             "[audio]\npregap = 2s\nlength = 4s\n[audio]\npregap = 2s\nlength = 3s\n",
         true, true},
        {"cd_extra_cd_r_tao",
         "layout = cd-extra\nmedium = cd-r\nwrite-method = tao\n[audio]\nlength = 4s\n"
         "[audio]\npregap = 2s\nlength = 3s\n[session]\n[data]\nmode = 2\nvolume-id = EXTRA\n" +
             files,
         true, true},
        {"cd_extra_no_read_capacity",
         "layout = cd-extra\n[faults]\nreject-opcodes = 0x25\n[audio]\npregap = 2s\n"
         "length = 4s\n[session]\n[data]\nmode = 2\nvolume-id = EXTRA\n" +
             files,
         true, true},
        // A recorder writing track at once leaves its link and run-in blocks
        // at the very start of the first track's long pregap.
        {"audio_cd_r_tao_first_track_at_150",
         "layout = audio\nmedium = cd-r\nwrite-method = tao\n[audio]\npregap = 150\nlength = 4s\n"
         "[audio]\npregap = 2s\nlength = 3s\n"},
        // The same for a data track: the recorder writes the pregap, so the
        // file system starts at the track's start, as a later session's does.
        {"data_cd_r_tao_first_track_at_150",
         "medium = cd-r\nwrite-method = tao\n[data]\npregap = 150\nvolume-id = LATE_START\n" +
             files,
         true, true},
    };
    return recipes;
}

// One folder for the discs of the whole process.
const fs::path& discFolder() {
    // The folder is made on the first call and kept until the process ends, so every built disc
    // stays on disk for all tests.
    static TempFolder folder;
    return folder.path();
}

// The boot image of the El Torito recipe: 64 KiB, large enough to lie in
// blocks of its own.
void writeBootImage(const fs::path& folder) {
    std::string bytes(64 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The cast keeps the low eight bits: 0 gives 1, 1 gives 8, and 37 gives 260, stored as 4;
        // the pattern repeats every 256 bytes.
        bytes[i] = static_cast<char>(i * 7 + 1);
    }
    std::ofstream(folder / "boot.img", std::ios::binary) << bytes;
}

std::string volumeLabel(const mkdisc::Recipe& recipe) {
    // The last data track's volume id wins, so the multi-session recipes report BACKUP_2 or
    // BACKUP_3; a disc with no data track gets an empty label.
    std::string label;
    for (const mkdisc::TrackRecipe& track : recipe.tracks) {
        if (track.kind == mkdisc::TrackKind::Data) {
            label = track.fileSystem.volumeId;
        }
    }
    return label;
}

void describe(const mkdisc::Recipe& recipe, ReferenceDisc& disc) {
    const mkdisc::DiscPlan& plan = disc.built.plan;
    disc.blank = recipe.state == mkdisc::DiscState::Blank;
    disc.sessions = static_cast<int>(plan.sessions.size());
    disc.volumeLabel = volumeLabel(recipe);
    // recipe.tracks is indexed by the plan's position, so the loop relies on both lists holding
    // the same tracks in the same order.
    for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
        const mkdisc::TrackPlacement& placed = plan.tracks[i];
        ReferenceTrack track;
        track.number = placed.number;
        track.session = placed.session;
        track.audio = recipe.tracks[i].kind == mkdisc::TrackKind::Audio;
        track.start = placed.start;
        const bool lastOfSession =
            i + 1 == plan.tracks.size() || plan.tracks[i + 1].session != placed.session;
        // An audio track runs, as the TOC tells, to the next index 1 or the
        // session's lead-out; a data track is as long as it was recorded.
        track.end = placed.end;
        if (track.audio && !lastOfSession) {
            // For example, an audio track placed to end at block 450 whose successor starts at 600
            // gets end 600, which takes in that pregap.
            track.end = plan.tracks[i + 1].start;
        }
        // A track-at-once track's written blocks stop at its run-out, in
        // front of the next track's pregap.
        track.writtenEnd = placed.writtenEnd < placed.end ? placed.writtenEnd : track.end;
        disc.tracks.push_back(track);
    }
    // An open session has no lead-out of its own.
    disc.leadOut = plan.leadOut;
    if (recipe.state == mkdisc::DiscState::Open && plan.sessions.size() > 1) {
        // With two sessions and an open state, the lead-out becomes sessions[0]'s; an open
        // single-session disc keeps the plan's lead-out.
        disc.leadOut = plan.sessions[plan.sessions.size() - 2].leadOut;
    }
}

}  // namespace

const std::vector<ReferenceRecipe>& ReferenceRecipes() {
    // Built once. BuildReferenceDisc keeps a pointer to the recipe it is given, and these static
    // elements outlive that cache.
    static const std::vector<ReferenceRecipe> recipes = makeRecipes();
    return recipes;
}

std::string ReferenceName(const ReferenceRecipe& recipe) {
    return recipe.name;
}

const ReferenceDisc* BuildReferenceDisc(const ReferenceRecipe& recipe) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<ReferenceDisc>> built;
    // The lock is held through the whole build, so concurrent callers wait for each other even
    // when they ask for different recipes.
    std::lock_guard guard(lock);
    // Only successful builds are stored: a recipe that failed is parsed and built again, and fails
    // again, on each call.
    if (auto it = built.find(recipe.name); it != built.end()) {
        return it->second.get();
    }
    const fs::path folder = discFolder() / recipe.name;
    fs::create_directories(folder);
    // Every folder gets the boot image, though only the El Torito recipe names it as boot-image.
    writeBootImage(folder);
    // The recipe texts hold only the [disc] section's other keys and the later sections, so the
    // [disc] header and name are put in front.
    auto parsed = mkdisc::parseRecipe("[disc]\nname = " + recipe.name + "\n" + recipe.text,
                                      folder / (recipe.name + ".recipe"));
    if (auto* error = std::get_if<mkdisc::BuildError>(&parsed)) {
        ADD_FAILURE() << error->text();
        return nullptr;
    }
    const auto& parsedRecipe = std::get<mkdisc::Recipe>(parsed);
    mkdisc::BuildOptions options;
    options.outputDir = folder;
    auto made = mkdisc::buildDisc(parsedRecipe, options);
    if (auto* error = std::get_if<mkdisc::BuildError>(&made)) {
        ADD_FAILURE() << error->text();
        return nullptr;
    }
    auto disc = std::make_unique<ReferenceDisc>();
    disc->recipe = &recipe;
    disc->built = std::get<mkdisc::BuiltDisc>(std::move(made));
    describe(parsedRecipe, *disc);
    // Each disc lives in a unique_ptr that the map never drops, so returned pointers stay valid
    // for the whole process.
    return built.emplace(recipe.name, std::move(disc)).first->second.get();
}

std::vector<std::uint8_t> ReferenceDisc::blockBytes(std::int32_t lba) const {
    const mkdisc::DiscPlan& plan = built.plan;
    for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
        const mkdisc::TrackPlacement& placed = plan.tracks[i];
        // A block belongs to the first track whose stored blocks begin at or before it and whose
        // written blocks end after it; blocks outside every track fall through to the empty
        // return.
        if (lba < placed.storedFrom || lba >= tracks[i].writtenEnd) {
            continue;
        }
        // The next track's pregap that the recorder generated: silence, in
        // no file.
        if (lba >= placed.end && i + 1 < plan.tracks.size() &&
            lba < plan.tracks[i + 1].storedFrom) {
            return std::vector<std::uint8_t>(tracks[i].audio ? kRawBytes : kUserBytes, 0);
        }
        std::ifstream bin(built.bins.at(placed.binFile), std::ios::binary);
        std::array<char, kRawBytes> raw{};
        // The frame within the bin is binFrame plus the distance from storedFrom. With both at
        // zero, block 16 is at byte 16 × 2352 = 37632, computed in 64 bits.
        bin.seekg(static_cast<std::streamoff>((placed.binFrame + lba - placed.storedFrom) *
                                              static_cast<std::int64_t>(kRawBytes)));
        if (!bin.read(raw.data(), raw.size())) {
            raw.fill(0);  // a hole at the file's end reads as zeros
        }
        if (tracks[i].audio) {
            return {raw.begin(), raw.end()};
        }
        // Mode 2 form 1 carries its subheader in front of the user bytes.
        const std::size_t at = raw[15] == 2 ? kMode2UserAt : kMode1UserAt;
        return {raw.begin() + static_cast<std::ptrdiff_t>(at),
                raw.begin() + static_cast<std::ptrdiff_t>(at + kUserBytes)};
    }
    return {};
}

bool ReferenceDisc::writeUserImage(const fs::path& image, std::int32_t from) const {
    std::int32_t end = 0;
    // The image runs to the written end of the last data track; with no data track, end stays 0
    // and the file is left empty.
    for (const ReferenceTrack& track : tracks) {
        if (!track.audio) {
            end = track.writtenEnd;
        }
    }
    std::ofstream out(image, std::ios::binary);
    const std::vector<char> zeros(kUserBytes, 0);
    for (std::int32_t lba = from; lba < end; ++lba) {
        const std::vector<std::uint8_t> bytes = blockBytes(lba);
        // Audio blocks of 2352 bytes and blocks outside every track, which come back empty, are
        // written as zeros, so block lba always lands at (lba − from) × 2048 in the image.
        const bool data = bytes.size() == kUserBytes;
        out.write(data ? reinterpret_cast<const char*>(bytes.data()) : zeros.data(),
                  static_cast<std::streamsize>(kUserBytes));
    }
    // Reports whether opening the file and every write on it succeeded.
    return static_cast<bool>(out);
}

}  // namespace kel::test
