/*
 * Parses the compiled-in table text once, on first use, and logs every line it could not read.
 * Lookups and the sorted id list are then served from the resulting map.
 */
#include "diag/services/string_table.h"

#include "diag/services/string_table_parse.h"
#include "diag/services/string_table_text.h"
#include "platform/base/log.h"

namespace kel::diag {
namespace {

const std::map<int, std::string>& table() {
    // A function-local static is initialized once and thread-safely, so the parse runs and its
    // errors are logged only once.
    static const std::map<int, std::string> entries = [] {
        ParsedStringTable parsed = ParseStringTable(kStringTableText);
        for (const std::string& error : parsed.errors) {
            log::warning("strings.txt", error);
        }
        return std::move(parsed.entries);
    }();
    return entries;
}

}  // namespace

std::optional<std::string_view> StringTableEntry(int id) {
    const auto& entries = table();
    const auto found = entries.find(id);
    if (found == entries.end()) {
        return std::nullopt;
    }
    // The view points into the static map and stays valid for the rest of the program.
    return std::string_view(found->second);
}

std::vector<int> StringTableIds() {
    std::vector<int> ids;
    // std::map iterates in key order, which gives the ascending id list.
    for (const auto& [id, text] : table()) {
        ids.push_back(id);
    }
    return ids;
}

}  // namespace kel::diag
