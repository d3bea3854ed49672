/*
 * Builds track records and file trees by hand for test fixtures. add fills a fresh record and
 * appends it to the track list. node creates a file node and points it at its track. It then
 * either makes the node that track's root or links it after the last existing child of its parent,
 * so children keep the order in which they were added.
 */
#include "tests/diag/support/hand_built_tracks.h"

#include "diag/fs/readers.h"
#include "diag/model/track_list.h"

namespace kel::diag::testing {

TrackInfo* HandBuiltTracks::add(std::uint8_t track, std::uint8_t control, std::int32_t start,
                                std::int32_t end, std::uint8_t session) {
    TrackInfo* record = NewTrackRecord();
    record->track = track;
    record->control = control;
    record->start = start;
    record->end = end;
    record->session = session;
    AppendTrack(record);
    return record;
}

FileNode* HandBuiltTracks::node(TrackInfo& track, FileNode* parent, const std::string& name,
                                std::int32_t startBlock, std::uint32_t size, bool directory) {
    FileNode* made = NewFileNode(name, parent == nullptr, __FILE__, __LINE__);
    made->track = &track;
    made->startBlock = startBlock;
    made->size = size;
    made->flags = directory ? node_flags::kDirectory : 0;
    made->parent = parent;
    // A null parent makes the node the track's root, replacing any earlier root, and leaves its
    // previous link unset.
    if (parent == nullptr) {
        track.root = made;
        return made;
    }
    // Walks the child chain by its next links to the empty slot at the end, remembering the last
    // child so that the new node's previous link points back at it.
    FileNode** link = &parent->firstChild;
    FileNode* previous = nullptr;
    while (*link != nullptr) {
        previous = *link;
        link = &(*link)->next;
    }
    made->previous = previous;
    *link = made;
    return made;
}

}  // namespace kel::diag::testing
