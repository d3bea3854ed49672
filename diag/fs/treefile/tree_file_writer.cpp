/*
 * Serializes every track and every node of each track's tree into one little-endian byte image
 * held in a TreeFileImage. The layout is, in order: a header, one fixed-size record per track, an
 * entry table, the variable-size node records, and the extent pairs of the nodes that own their
 * extent lists. CollectEntries fixes each node's position, and that position is the index every
 * link field is written as. BuildTreeFile sizes the whole image in a first pass before anything is
 * written. A second pass then fills it, so NodeRecordBytes must return the same size in both
 * passes.
 */
#include "diag/fs/treefile/tree_file_writer.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "diag/fs/treefile/record_texts.h"
#include "diag/fs/treefile/tree_file_format.h"
#include "diag/model/file_node.h"

namespace kel::diag::tree_file {

namespace {

// Writes into a vector that is already sized; it never grows the vector, so every offset plus
// width must lie inside it.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // Little-endian: the low byte goes at `at`, the high byte at `at + 3`.
    void put32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
    // Little-endian 16-bit store, low byte first.
    void put16(std::size_t at, std::uint16_t value) {
        out_[at] = static_cast<std::uint8_t>(value);
        out_[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    // Raw copy of `count` bytes; the caller passes lengths that include any terminating NUL it
    // wants kept.
    void putBytes(std::size_t at, const void* bytes, std::size_t count) {
        std::memcpy(out_.data() + at, bytes, count);
    }

private:
    // A reference, so the image's vector must outlive the writer.
    std::vector<std::uint8_t>& out_;
};

// The roots in track order, then each root's tree depth first: a directory,
// then its entries in list order, each subdirectory followed at once by its
// own entries.
std::vector<const FileNode*> CollectEntries(const TrackList& tracks) {
    std::vector<const FileNode*> entries;
    for (const TrackInfo* t = tracks.first; t != nullptr; t = t->next) {
        if (t->root != nullptr) {
            entries.push_back(t->root);
        }
    }
    // Taken before the tree walk appends to `entries`, so only the roots at positions 0 to roots-1
    // are walked.
    const std::size_t roots = entries.size();
    for (std::size_t r = 0; r < roots; ++r) {
        std::vector<const FileNode*> pending;
        for (const FileNode* child = entries[r]->firstChild; child; child = child->next) {
            pending.push_back(child);
        }
        // Reversed so that back() is the first child: the stack pops children in list order.
        std::reverse(pending.begin(), pending.end());
        while (!pending.empty()) {
            const FileNode* node = pending.back();
            pending.pop_back();
            entries.push_back(node);
            std::vector<const FileNode*> children;
            for (const FileNode* child = node->firstChild; child; child = child->next) {
                children.push_back(child);
            }
            // Children go on the stack in reverse so the first child is popped next, which gives
            // depth first order. Example: root R with children A (children A1, A2) and B gives R,
            // A, A1, A2, B.
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }
    return entries;
}

// Fixed part plus the name and its NUL, plus the note and its NUL when there is one, rounded up to
// a multiple of 4. Example: a total of 61 bytes becomes 64.
std::size_t NodeRecordBytes(const RecordTexts& texts) {
    std::size_t bytes = kNodeFixedBytes + texts.name.size() + 1;
    if (texts.note) {
        bytes += texts.note->size() + 1;
    }
    return (bytes + 3) & ~std::size_t{3};
}

}  // namespace

// Returns an image with empty bytes and `problem` set when the result would not fit in 31 bits;
// `linkMissing` and the shortened-name counts are filled in along the way.
TreeFileImage BuildTreeFile(const TrackList& tracks) {
    TreeFileImage image;
    // A track's index is its position in the list; node records store it in their track field.
    std::unordered_map<const TrackInfo*, std::int32_t> trackIndex;
    std::int32_t trackCount = 0;
    for (const TrackInfo* t = tracks.first; t != nullptr; t = t->next) {
        trackIndex.emplace(t, trackCount++);
    }
    const std::vector<const FileNode*> entries = CollectEntries(tracks);
    // The entry's position is its key, so the table is in key order as made.
    std::unordered_map<const FileNode*, std::int32_t> entryIndex;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entryIndex.emplace(entries[i], static_cast<std::int32_t>(i));
    }
    // Offsets of the entry table, the node records and the extent area follow from the counts
    // alone.
    const std::size_t tableAt = kHeaderBytes + kTrackRecordBytes * trackIndex.size();
    std::size_t nodesAt = tableAt + kEntryBytes * entries.size();
    // Starts at the node records and grows by each record's size, ending where the extent area
    // begins.
    std::size_t extentsAt = nodesAt;
    std::vector<RecordTexts> texts;
    texts.reserve(entries.size());
    for (const FileNode* node : entries) {
        texts.push_back(TextsToSave(*node));
        // The first shortened name is kept only when the counter was zero before this increment.
        if (texts.back().shortened && image.shortenedNames++ == 0) {
            image.firstShortenedName = node->name;
        }
        extentsAt += NodeRecordBytes(texts.back());
    }
    std::size_t extentBytes = 0;
    for (const FileNode* node : entries) {
        // Only nodes that own their extent list get pairs in the file; other nodes get no space
        // here.
        if (node->extents && node->track && OwnsExtentList(node->flags, node->track->flags)) {
            extentBytes += kExtentPairBytes * node->count;
        }
    }
    // Every offset is stored in 32 bits and must stay within the positive signed range.
    if (extentsAt + extentBytes > 0x7FFFFFFF) {
        image.problem = "The directory information is too large for a directory file.";
        return image;
    }

    // Zero-filled, so the padding, and the note field of nodes without a note, read as zero.
    image.bytes.assign(extentsAt + extentBytes, 0);
    ByteWriter out(image.bytes);
    out.put32(header::kEntryCount, static_cast<std::uint32_t>(entries.size()));
    out.put32(header::kTrackCount, static_cast<std::uint32_t>(trackCount));
    out.put32(header::kDiscSignature, DiscSignature(tracks));
    out.put32(header::kExtentArea, static_cast<std::uint32_t>(extentsAt));

    // Null links become kNoEntry; a link to a node outside the collected trees also becomes
    // kNoEntry and sets `linkMissing`.
    auto linkOf = [&](const FileNode* target) {
        if (target == nullptr) {
            return static_cast<std::uint32_t>(kNoEntry);
        }
        const auto found = entryIndex.find(target);
        if (found == entryIndex.end()) {
            image.linkMissing = true;
            return static_cast<std::uint32_t>(kNoEntry);
        }
        return static_cast<std::uint32_t>(found->second);
    };

    std::size_t at = kHeaderBytes;
    // Walks the tracks in the same order that built trackIndex, so record n belongs to track index
    // n.
    for (const TrackInfo* t = tracks.first; t != nullptr; t = t->next, at += kTrackRecordBytes) {
        out.put32(at + track_record::kStart, static_cast<std::uint32_t>(t->start));
        out.put32(at + track_record::kEnd, static_cast<std::uint32_t>(t->end));
        out.put32(at + track_record::kFreeBlocks, static_cast<std::uint32_t>(t->freeBlocks));
        out.put32(at + track_record::kNextWritable, static_cast<std::uint32_t>(t->nextWritable));
        out.put32(at + track_record::kDepth, static_cast<std::uint32_t>(t->depth));
        out.put32(at + track_record::kPacketSize, t->packetSize);
        out.put32(at + track_record::kPartitionStart,
                  static_cast<std::uint32_t>(t->partitionStart));
        out.put32(at + track_record::kRoot, linkOf(t->root));
        out.put32(at + track_record::kExtentCount, static_cast<std::uint32_t>(t->extentCount));
        out.put32(at + track_record::kSelected, static_cast<std::uint32_t>(t->selected));
        out.put32(at + track_record::kFlags, t->flags);
        // The six one-byte fields lie back to back starting at kTrackModeByte.
        const std::uint8_t bytes[] = {t->trackModeByte, t->dataModeByte, t->session,
                                      t->track,         t->control,      t->udfStatus};
        out.putBytes(at + track_record::kTrackModeByte, bytes, sizeof bytes);
    }

    std::size_t recordAt = nodesAt;
    std::size_t extentAt = extentsAt;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FileNode& node = *entries[i];
        // Each table entry holds the key, which equals its position, followed by the file offset
        // of the node record.
        out.put32(tableAt + i * kEntryBytes, static_cast<std::uint32_t>(i));
        out.put32(tableAt + i * kEntryBytes + 4, static_cast<std::uint32_t>(recordAt));
        out.put32(recordAt + node_record::kNext, linkOf(node.next));
        out.put32(recordAt + node_record::kPrevious, linkOf(node.previous));
        out.put32(recordAt + node_record::kFirstChild, linkOf(node.firstChild));
        out.put32(recordAt + node_record::kParent, linkOf(node.parent));
        // A node whose track is not in the list gets kNoEntry.
        const auto track = trackIndex.find(node.track);
        out.put32(recordAt + node_record::kTrack, track == trackIndex.end()
                                                      ? static_cast<std::uint32_t>(kNoEntry)
                                                      : static_cast<std::uint32_t>(track->second));
        out.put32(recordAt + node_record::kReserved1, node.reserved1);
        out.put32(recordAt + node_record::kStartBlock, static_cast<std::uint32_t>(node.startBlock));
        // The record keeps 32 bits; a larger size is saved as the most it holds.
        out.put32(recordAt + node_record::kSize,
                  static_cast<std::uint32_t>(std::min<std::uint64_t>(node.size, UINT32_MAX)));
        out.put32(recordAt + node_record::kCount, node.count);
        std::uint32_t extentsWord = 0;
        if (node.extents && node.track && OwnsExtentList(node.flags, node.track->flags)) {
            // The offset is relative to the start of the extent area. Example: when only an
            // earlier node with 3 pairs owns extents, this node's word is 3 times
            // kExtentPairBytes.
            extentsWord = static_cast<std::uint32_t>(extentAt - extentsAt);
            for (std::uint32_t e = 0; e < node.count; ++e, extentAt += kExtentPairBytes) {
                out.put32(extentAt, static_cast<std::uint32_t>(node.extents[e].start));
                out.put32(extentAt + 4, node.extents[e].length);
            }
        } else {
            // Other readers keep a number here, not a pointer.
            extentsWord =
                static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(node.extents));
        }
        out.put32(recordAt + node_record::kExtents, extentsWord);
        out.put32(recordAt + node_record::kReserved2, node.reserved2);
        out.put16(recordAt + node_record::kFlags, node.flags);
        out.putBytes(recordAt + node_record::kRecordingDate, node.recordingDate.data(),
                     node.recordingDate.size());
        // The texts computed in the sizing pass are reused, so the bytes written match the space
        // reserved.
        const RecordTexts& saved = texts[i];
        const std::size_t nameBytes = saved.name.size() + 1;
        out.putBytes(recordAt + node_record::kName, saved.name.c_str(), nameBytes);
        if (saved.note) {
            // The note's offset is relative to the record's start and lies right after the name's
            // NUL.
            const std::size_t noteAt = node_record::kName + nameBytes;
            out.put32(recordAt + node_record::kNote, static_cast<std::uint32_t>(noteAt));
            out.putBytes(recordAt + noteAt, saved.note->c_str(), saved.note->size() + 1);
        }
        // Advances by the same size used in the sizing pass, keeping records aligned with the
        // entry table's offsets.
        recordAt += NodeRecordBytes(saved);
    }
    return image;
}

}  // namespace kel::diag::tree_file
