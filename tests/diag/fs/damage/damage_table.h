// Damaged volumes with a known list of entries, and the check that holds
// for every one of them: each entry is either listed or accounted for by a
// message the user sees, and nothing is listed that the volume does not
// hold. How to add a volume kind or a damage: see damage_table_test.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kel::diag::testing {

// An entry the volume holds: its path from the root, names joined by '/'
// as the reader lists them, and the block that holds its directory record
// (entries whose records share a block are lost together when it is).
struct KnownEntry {
    std::string path;
    std::uint32_t recordBlock = 0;
};

// A one-track disc: the track starts at block 0 and ends with the image.
struct DamagedDisc {
    std::vector<std::uint8_t> image;
    // Blocks that fail with a medium error.
    std::set<std::uint32_t> failing;
    // Track flags set before the reading, as the disc scan would (packet).
    std::uint32_t trackFlags = 0;
    std::vector<KnownEntry> known;
};

struct DamageCase {
    std::string volume;
    std::string damage;
    std::function<DamagedDisc()> make;
};

// One row per volume kind; each gives its volume with every damage that
// applies to it.
std::vector<DamageCase> IsoDamageCases();
std::vector<DamageCase> UdfDamageCases();
std::vector<DamageCase> HfsDamageCases();

struct ShownMessage {
    int id = 0;
    std::string text;
};

// What the check found wrong: known entries neither listed nor accounted
// for, and listed entries the volume does not hold.
struct LossAccount {
    std::vector<std::string> unaccounted;
    std::vector<std::string> phantoms;
};

// The listed paths with the UDF block scan's finds under "Unattached Items"
// replaced by the known paths they stand for (scan_finds.cpp).
std::set<std::string> WithScanFindsMatched(const std::set<std::string>& listed,
                                           const std::vector<KnownEntry>& known);

LossAccount AccountForLosses(const std::vector<KnownEntry>& known,
                             const std::set<std::string>& listed,
                             const std::vector<ShownMessage>& messages);

}  // namespace kel::diag::testing
