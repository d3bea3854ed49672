// The reference set: one mkdisc recipe per kind of disc a user brings, and
// what each built disc holds, read from mkdisc's own plan of it. Every
// program's healthy answer is checked against this set in one table per test
// binary: recipes x program paths.
//
// Adding a disc kind: append a recipe to ReferenceRecipes() (reference_discs.cpp);
// every table runs it through every path.
// Adding a program path: add a value to the path enum of the table's test and
// a case for it in the test's dispatch (see tests/diag/reference/ for the
// diagnostic program's table); nothing here changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/mkdisc/build_disc.h"

namespace kel::test {

struct ReferenceRecipe {
    std::string name;  // the row's name: letters, digits and '_' only
    std::string text;  // the recipe, without its [disc] name
    // A disc fit for replication: pressed or closed, no packet-written track.
    bool replicable = true;
    // The tools that list its file system alike: xorriso for the last ISO
    // 9660 session (empty when the disc has none).
    bool isoListing = false;
    // The drive tells each track's recorded size (track information); a
    // drive without it leaves an open session's track end unknown.
    bool trackInformation = true;
};

struct ReferenceTrack {
    int number = 1;
    int session = 1;
    bool audio = false;
    std::int32_t start = 0;  // index 1
    // Exclusive end as the drive records the track: a data track's size
    // (a track-at-once track's run-out included), an audio track up to the
    // next track's index 1 or its session's lead-out, as the TOC has it.
    std::int32_t end = 0;
    // Exclusive end of the blocks that hold the track's data: without the
    // run-out that no drive reads.
    std::int32_t writtenEnd = 0;

    std::int32_t blocks() const { return end - start; }
    std::int32_t writtenBlocks() const { return writtenEnd - start; }
};

struct ReferenceDisc {
    const ReferenceRecipe* recipe = nullptr;
    mkdisc::BuiltDisc built;
    std::vector<ReferenceTrack> tracks;  // disc order, lead-out left out
    int sessions = 0;
    std::int32_t leadOut = 0;  // the last complete session's
    // The volume identifier of the last session's data track; empty without one.
    std::string volumeLabel;
    bool blank = false;

    // The 2048 user bytes (data) or the 2352 bytes (audio) of `lba` as the
    // BIN holds them; empty when the block is no written block of a track.
    std::vector<std::uint8_t> blockBytes(std::int32_t lba) const;
    // The data tracks' user bytes from `from` to the end of the last one,
    // zeros where nothing is written: the image other readers take.
    bool writeUserImage(const std::filesystem::path& image, std::int32_t from = 0) const;
};

const std::vector<ReferenceRecipe>& ReferenceRecipes();

// The disc of `recipe`, built once per process into a folder of the
// process; null (with a test failure recorded) when mkdisc fails.
const ReferenceDisc* BuildReferenceDisc(const ReferenceRecipe& recipe);

// For the table's case names: the recipe's row name.
std::string ReferenceName(const ReferenceRecipe& recipe);

}  // namespace kel::test
