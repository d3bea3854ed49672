/*
 * Turns partition-relative UDF block numbers into disc blocks, using the map table in the shared
 * state. A sparing table remaps blocks of a type 2 map, a VAT looks blocks up for other maps, and
 * any other case just adds the partition start. FreeUdfTable empties the table and the access
 * record. It is installed at static initialisation as the hook run when a file tree is released.
 */
#include "diag/fs/readers.h"
#include "diag/fs/udf/udf_file_access.h"
#include "diag/fs/udf/udf_reader.h"
#include "diag/fs/udf/udf_state.h"
#include "diag/model/file_tree.h"

namespace kel::diag {
namespace {

using udf::Block32;
using udf::MapTable;
using udf::State;

// Each entry is a pair of 32-bit blocks: the original, then its replacement. The search is linear
// and stops at an entry that would run past the table bytes. With an entry 100 → 5000, block 100
// becomes 5000 and other blocks stay as they are; the caller then adds the partition start.
std::int32_t Spared(const MapTable& table, std::int32_t block) {
    const std::span<const std::uint8_t> bytes(table.bytes);
    const std::size_t count = udf::Le16(bytes, udf::sparing_field::kEntryCount);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry =
            udf::sparing_field::kFirstEntry + i * udf::sparing_field::kEntrySize;
        if (entry + udf::sparing_field::kEntrySize > bytes.size()) {
            break;
        }
        if (Block32(bytes, entry) == block) {
            return Block32(bytes, entry + 4);
        }
    }
    return block;
}

// Installed wherever the UDF reader is linked in, before any tree exists: a
// program without the reader has no map table to free.
[[maybe_unused]] const bool releaseHookInstalled = (SetTreeReleaseHook(&FreeUdfTable), true);

}  // namespace

std::int32_t TranslateUdfBlock(std::int32_t block, std::uint16_t reference) {
    const udf::ReaderState& state = State();
    // Reference 0 means an unmapped block: the partition start is added only once it is known.
    if (reference == 0) {
        return state.partitionKnown ? block + state.partitionStart : block;
    }
    const MapTable& table = state.map;
    if (state.type2Map && table.kind == MapTable::Kind::Sparing) {
        return Spared(table, block) + state.partitionStart;
    }
    // Only indexes inside the VAT are looked up; a negative or too-large block falls through to
    // the plain offset. Block 3 reads the 4 bytes at vatFirstEntry + 12.
    if (!state.type2Map && table.kind == MapTable::Kind::Vat && block >= 0 &&
        block < table.vatEntryCount) {
        const std::size_t entry = table.vatFirstEntry + static_cast<std::size_t>(block) * 4;
        return Block32(table.bytes, entry) + state.partitionStart;
    }
    return block + state.partitionStart;
}

void FreeUdfTable() {
    // Resets the kind to None, so later translation uses only the partition start.
    State().map = MapTable{};
    udf::FreeAccessRecord();
}

}  // namespace kel::diag
