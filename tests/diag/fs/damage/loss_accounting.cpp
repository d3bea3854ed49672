// Which lost entries the messages a reading showed account for.
//
// A message accounts for an entry when it names, in double quotes, the entry
// or a folder above it (by its path or its own name). Messages that count
// what was lost account for as many entries as they count: a count of
// directory blocks covers every entry whose record lay in that many blocks
// (the largest groups first), a count of entries that many entries. Below a
// lost folder that is accounted for, nothing more can be known, so its
// contents are accounted for with it.
#include <algorithm>
#include <map>
#include <regex>

#include "tests/diag/fs/damage/damage_table.h"

namespace kel::diag::testing {
namespace {

enum class Unit { kBlocks, kEntries };

// The messages that count losses, and which of the numbers in their text
// is the count. A reader that reports losses by count adds its messages here.
struct CountingMessage {
    int id;
    Unit unit;
    std::size_t number;
};
constexpr CountingMessage kCountingMessages[] = {
    {241, Unit::kBlocks, 0},   // directory blocks with read errors
    {277, Unit::kEntries, 1},  // HFS catalog records that could not be read
    {279, Unit::kEntries, 0},  // damaged UDF file identifiers skipped
    {280, Unit::kEntries, 0},  // UDF file entries that could not be read
    {281, Unit::kEntries, 0},  // damaged directory records skipped
    {282, Unit::kBlocks, 0},   // directory blocks beyond the track or the volume
    // Their forms for one, which say "1" where the others have the count.
    {10020, Unit::kBlocks, 0},
    {10021, Unit::kEntries, 1},
    {10023, Unit::kEntries, 0},
    {10024, Unit::kEntries, 0},
    {10025, Unit::kEntries, 0},
    {10026, Unit::kBlocks, 0},
};

std::vector<long> numbersIn(const std::string& text) {
    static const std::regex number(R"(\d+)");
    std::vector<long> numbers;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
         it != std::sregex_iterator(); ++it) {
        numbers.push_back(std::stol(it->str()));
    }
    return numbers;
}

std::vector<std::string> quotedIn(const std::string& text) {
    static const std::regex quoted("\"([^\"]+)\"");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted);
         it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[1].str();
        std::replace(name.begin(), name.end(), '\\', '/');
        name.erase(0, std::min(name.size(), name.find_first_not_of('/')));
        names.push_back(name);
    }
    return names;
}

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

std::string lastNameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

bool named(const std::string& path, const std::vector<std::string>& quoted) {
    for (std::string at = path; !at.empty(); at = parentOf(at)) {
        for (const std::string& name : quoted) {
            if (name == at || name == lastNameOf(at)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

LossAccount AccountForLosses(const std::vector<KnownEntry>& known,
                             const std::set<std::string>& listed,
                             const std::vector<ShownMessage>& messages) {
    LossAccount account;
    std::set<std::string> knownPaths;
    for (const KnownEntry& entry : known) {
        knownPaths.insert(entry.path);
    }
    for (const std::string& path : listed) {
        if (knownPaths.count(path) == 0) {
            account.phantoms.push_back(path);
        }
    }

    std::vector<std::string> quoted;
    long blocks = 0;
    long entries = 0;
    for (const ShownMessage& message : messages) {
        const std::vector<std::string> names = quotedIn(message.text);
        quoted.insert(quoted.end(), names.begin(), names.end());
        for (const CountingMessage& counting : kCountingMessages) {
            const std::vector<long> numbers = numbersIn(message.text);
            if (counting.id == message.id && counting.number < numbers.size()) {
                (counting.unit == Unit::kBlocks ? blocks : entries) += numbers[counting.number];
            }
        }
    }

    // The topmost lost entries not named: their parent was listed.
    std::set<std::string> missing;
    for (const KnownEntry& entry : known) {
        if (listed.count(entry.path) == 0) {
            missing.insert(entry.path);
        }
    }
    std::map<std::uint32_t, std::vector<std::string>> topsByBlock;
    for (const KnownEntry& entry : known) {
        if (missing.count(entry.path) != 0 && missing.count(parentOf(entry.path)) == 0 &&
            !named(entry.path, quoted)) {
            topsByBlock[entry.recordBlock].push_back(entry.path);
        }
    }
    std::vector<std::vector<std::string>> groups;
    for (auto& [block, paths] : topsByBlock) {
        groups.push_back(std::move(paths));
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    std::vector<std::string> uncounted;
    const std::size_t countedBlocks =
        static_cast<std::size_t>(std::clamp<long>(blocks, 0, static_cast<long>(groups.size())));
    for (std::size_t i = countedBlocks; i < groups.size(); ++i) {
        uncounted.insert(uncounted.end(), groups[i].begin(), groups[i].end());
    }
    if (static_cast<long>(uncounted.size()) <= entries) {
        uncounted.clear();
    }

    // Whatever lies below an unaccounted entry is unaccounted with it.
    for (const std::string& path : missing) {
        for (std::string at = path; !at.empty(); at = parentOf(at)) {
            if (std::find(uncounted.begin(), uncounted.end(), at) != uncounted.end()) {
                account.unaccounted.push_back(path);
                break;
            }
        }
    }
    return account;
}

}  // namespace kel::diag::testing
