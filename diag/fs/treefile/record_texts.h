// A node's name and note as a node record keeps them: a record holds at
// most 616 bytes, which a name of 200 characters of most scripts outgrows
// in UTF-8, so a text too long for it is kept by its beginning and its end.
#pragma once

#include <optional>
#include <string>

#include "diag/model/file_node.h"

namespace kel::diag::tree_file {

struct RecordTexts {
    std::string name;
    std::optional<std::string> note;
    bool shortened = false;  // the name was too long
};

RecordTexts TextsToSave(const FileNode& node);

}  // namespace kel::diag::tree_file
