// The life of a track's file tree: nodes come from the tracked allocator,
// are shown through the tree pane and are freed with the track list.
#pragma once

#include <string_view>

#include "diag/model/file_node.h"

namespace kel::diag {

// A cleared node with room for `name` (kRootNameRoom characters when `root`),
// from the tracked allocator; null after message 111.
FileNode* NewFileNode(std::string_view name, bool root, const char* module, int line);
// Runs the release hook first, then frees a sibling list with everything below.
void FreeFileTree(FileNode* first);
// Inserts the node into the tree pane, then its subdirectories depth first,
// until the fill stop says to end: what was inserted stays, each item below
// its parent's.
void AddDirectoryToTree(FileNode& directory);
// What ends a fill early, or null for none. The disc scan sets it for its
// run: a disc of many thousand folders fills for long, and its Cancel or a
// close of the window must not wait for that.
void SetTreeFillStop(bool (*stop)());
// Whether the fill stop set says to end: for the readers that fill a tree
// their own way.
bool TreeFillStopped();

// What FreeFileTree runs before it frees a tree: the UDF reader's nodes are
// read through its map table, which goes with them. The reader installs it.
void SetTreeReleaseHook(void (*hook)());

}  // namespace kel::diag
