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
// Inserts the node into the tree pane, then its subdirectories depth first.
void AddDirectoryToTree(FileNode& directory);

// What FreeFileTree runs before it frees a tree: the UDF reader's nodes are
// read through its map table, which goes with them. The reader installs it.
void SetTreeReleaseHook(void (*hook)());

}  // namespace kel::diag
