// Reading a file's data through its allocation descriptors, including the
// compressed extents of one packet-writing program. No command uses it yet;
// the reader keeps one access record, for the node prepared last.
#include "diag/fs/udf/udf_file_access.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "diag/fs/udf/udf_entry.h"
#include "diag/fs/udf/udf_layout.h"
#include "diag/fs/udf/udf_reader.h"
#include "diag/fs/udf/udf_state.h"
#include "diag/services/debug_log.h"
#include "diag/services/messages.h"
#include "diag/services/node_path.h"
#include "diag/services/tracked_buffer.h"

namespace kel::diag {
namespace udf {
namespace {

// At most this many continuation extents are followed for one file.
constexpr int kMaxContinuations = 256;
// Smallest buffer used for reading and expanding a compressed extent.
constexpr std::uint32_t kCompressedMinimum = 4096;

// Everything ReadUdfFileBlock needs between calls: the descriptor list being walked and `next`,
// its byte offset into that list. It also holds the plain extent in progress (type, next block,
// bytes left) and any expanded data not yet handed out.
struct AccessRecord {
    const FileNode* node = nullptr;
    AllocationType type = AllocationType::Short;
    std::vector<std::uint8_t> descriptors;
    std::size_t next = 0;
    // -1 until the first descriptor is taken.
    std::int32_t state = -1;
    std::uint32_t extentType = 0;
    std::int32_t block = 0;
    std::uint32_t remaining = 0;
    std::vector<std::uint8_t> expanded;
    std::size_t expandedAt = 0;
    int continuations = 0;
};

// The single record shared by every call; preparing another node replaces it.
std::optional<AccessRecord>& Record() {
    static std::optional<AccessRecord> record;
    return record;
}

// Example: partition start 1000 and position 20 give block 1020.
std::int32_t ExtentBlock(const FileNode& node, const AllocationDescriptor& descriptor,
                         AllocationType type) {
    const TrackInfo* track = node.track;
    const std::int32_t start = track != nullptr ? track->partitionStart : 0;
    // Later tracks of some discs record their files with absolute blocks.
    if (type == AllocationType::Long && descriptor.partition == 0 && track != nullptr &&
        track->track > 2) {
        return descriptor.position;
    }
    return start + descriptor.position;
}

bool IsCompressed(const FileNode& node, const AllocationDescriptor& descriptor,
                  AllocationType type) {
    // Compressed only on a file set flagged for it, with a long descriptor of recorded type whose
    // use flags are set and whose compressed length lies strictly between 0 and the extent's
    // length.
    return node.track != nullptr &&
           (node.track->flags & udf_track_flags::kCompressedFileSet) != 0 &&
           type == AllocationType::Long && descriptor.useFlags != 0 && descriptor.type == 0 &&
           descriptor.compressedLength > 0 && descriptor.compressedLength < descriptor.length;
}

// Expands a compressed extent into the record; false when it could not be
// read or expanded, with `plain` set when the extent is not compressed after
// all and is to be read as it stands.
bool Expand(AccessRecord& record, const FileNode& node, const AllocationDescriptor& descriptor,
            bool& plain) {
    const std::size_t compressed = descriptor.compressedLength;
    const std::uint32_t blocks =
        static_cast<std::uint32_t>((compressed + kBlockSizeBytes - 1) / kBlockSizeBytes);
    // The compressed bytes are read to the front and expanded right after them. The size covers
    // that output, the whole-block read, and the minimum.
    const std::size_t size = std::max<std::size_t>(
        {std::size_t{descriptor.length} + compressed,
         std::size_t{blocks} * kBlockSizeBytes + descriptor.length, kCompressedMinimum});
    TrackedBuffer buffer(size, __FILE__, __LINE__);
    if (!buffer ||
        !ReadBlocks(ExtentBlock(node, descriptor, record.type), buffer.bytes(), blocks)) {
        return false;
    }
    const std::span<std::uint8_t> bytes = buffer.bytes();
    // Without the compression id the extent is read as plain data.
    if (Le32(bytes, 0) != 0x14850) {
        plain = true;
        return false;
    }
    const std::span<std::uint8_t> output = bytes.subspan(compressed, descriptor.length);
    if (!ExpandCeQuadratBlock({bytes.first(compressed), output})) {
        return false;
    }
    // Only the expanded bytes are kept; the buffer is freed on return.
    record.expanded.assign(output.begin(), output.end());
    record.expandedAt = 0;
    return true;
}

}  // namespace

// Drops the held record; later reads return -1 until access is prepared again.
void FreeAccessRecord() {
    Record().reset();
}

}  // namespace udf

using namespace udf;

// The node's reserved1 holds its file entry block. The old record is freed first, so a failure
// leaves no record.
bool InitUDFAccess(FileNode& node, std::span<std::uint8_t, 2048> buffer) {
    FreeAccessRecord();
    const auto block = static_cast<std::int32_t>(node.reserved1);
    if (!ReadEntryBlock(block, buffer) || TagId(buffer) != tag::kFileEntry) {
        if (DebugOn()) {
            DebugLog("Invalid file entry for InitUDFAccess: %d %s", block, node.name);
            Dump(buffer, "Invalid File Entry");
        }
        return false;
    }
    AccessRecord record;
    record.node = &node;
    record.type = EntryAllocationType(buffer);
    const std::span<const std::uint8_t> area = AllocationArea(buffer);
    record.descriptors.assign(area.begin(), area.end());
    Record() = std::move(record);
    return true;
}

// Returns 1 when a block is delivered into `out`, 0 on a read failure or a too-long continuation
// extent, and -1 at the end of the data or when this node was not prepared.
int ReadUdfFileBlock(FileNode& node, std::span<std::uint8_t, 2048> out) {
    std::optional<AccessRecord>& held = Record();
    if (!held || held->node != &node) {
        return -1;
    }
    AccessRecord& record = *held;
    if (record.type == AllocationType::Embedded) {
        // Embedded data is handed out once as a single zero-padded block; the next call returns
        // -1.
        if (record.state != -1) {
            return -1;
        }
        record.state = 0;
        std::fill(out.begin(), out.end(), 0);
        std::copy_n(record.descriptors.begin(), std::min(record.descriptors.size(), out.size()),
                    out.begin());
        return 1;
    }
    if (record.type == AllocationType::Extended) {
        return -1;
    }
    for (;;) {
        // Expanded data goes out first, a block at a time; the last part is zero-padded.
        if (record.expandedAt < record.expanded.size()) {
            const std::size_t count =
                std::min(out.size(), record.expanded.size() - record.expandedAt);
            std::fill(out.begin(), out.end(), 0);
            std::copy_n(record.expanded.begin() + static_cast<std::ptrdiff_t>(record.expandedAt),
                        count, out.begin());
            record.expandedAt += count;
            return 1;
        }
        // Recorded extents are read block by block. Other extent types deliver zero blocks. A
        // partial last block still reads a whole block.
        if (record.remaining > 0) {
            const std::uint32_t step = std::min<std::uint32_t>(record.remaining, kBlockSizeBytes);
            if (record.extentType == 0) {
                if (!ReadBlocks(record.block, out)) {
                    return 0;
                }
                ++record.block;
            } else {
                std::fill(out.begin(), out.end(), 0);
            }
            record.remaining -= step;
            return 1;
        }
        AllocationDescriptor descriptor;
        if (!DescriptorAt(record.descriptors, record.next, record.type, descriptor) ||
            descriptor.empty()) {
            return -1;
        }
        record.next += DescriptorSize(record.type);
        record.state = 0;
        // A continuation extent replaces the descriptor list with the one in the block it names.
        if (descriptor.type == kNextExtentType) {
            if (descriptor.length > kBlockSizeBytes) {
                ShowMessage(232, NodePathText(node), 14, 5);
                return 0;
            }
            const std::int32_t block = ExtentBlock(node, descriptor, record.type);
            std::array<std::uint8_t, 2048> continuation{};
            if (!ReadBlocks(block, continuation)) {
                return 0;
            }
            // Past the limit, or when the block lacks the allocation extent tag, the file ends
            // early.
            if (++record.continuations > kMaxContinuations ||
                TagId(continuation) != tag::kAllocationExtent) {
                if (DebugOn()) {
                    DebugLog("Early termination of file %s - extent at block %d",
                             NodePathText(node), block);
                }
                return -1;
            }
            const std::span<const std::uint8_t> descriptors =
                Tail(continuation, extent_field::kDescriptors);
            const std::size_t length = std::min<std::size_t>(
                Le32(continuation, extent_field::kAllocationLength), descriptors.size());
            record.descriptors.assign(descriptors.begin(),
                                      descriptors.begin() + static_cast<std::ptrdiff_t>(length));
            record.next = 0;
            continue;
        }
        if (IsCompressed(node, descriptor, record.type)) {
            bool plain = false;
            // On success the loop hands out the expanded data; a plain extent falls through to a
            // normal read; any other failure returns 0.
            if (Expand(record, node, descriptor, plain)) {
                continue;
            }
            if (!plain) {
                return 0;
            }
        }
        record.extentType = descriptor.type;
        record.block = ExtentBlock(node, descriptor, record.type);
        // The extent's bytes are counted down by `remaining` as blocks go out.
        record.remaining = descriptor.length;
    }
}

}  // namespace kel::diag
