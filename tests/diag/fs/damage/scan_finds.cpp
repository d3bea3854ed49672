// What the UDF block scan recovers is listed under "Unattached Items": a
// folder it found (named "Unnamed_0000" and so on, its own name being lost)
// with the entries its identifiers still name, and files found without any
// name. A found folder stands for the known folder whose entries it holds,
// and its entries for that folder's entries; a file found without a name
// stands for no entry in particular, and is no phantom either. The
// identifiers of a folder whose own file entry is lost are listed right in
// the collection, by their names: such a find stands for the one known
// entry of its name, and for none when several have it.
#include <algorithm>
#include <map>

#include "tests/diag/fs/damage/damage_table.h"

namespace kel::diag::testing {
namespace {

const std::string kCollection = "Unattached Items";
const std::string kUnnamed = "Unnamed_";

std::string firstName(const std::string& path) {
    return path.substr(0, path.find('/'));
}

// The names of the entries right below `folder` among `paths`.
std::set<std::string> childNames(const std::set<std::string>& paths, const std::string& folder) {
    std::set<std::string> names;
    const std::string prefix = folder + "/";
    for (const std::string& path : paths) {
        if (path.starts_with(prefix)) {
            names.insert(firstName(path.substr(prefix.size())));
        }
    }
    return names;
}

// The known folder, not listed itself, that holds every entry of a found
// folder's; none when no single one does.
std::string standsFor(const std::set<std::string>& found, const std::set<std::string>& knownPaths,
                      const std::set<std::string>& listed) {
    std::string match;
    for (const std::string& folder : knownPaths) {
        const std::set<std::string> names = childNames(knownPaths, folder);
        if (names.empty() || listed.count(folder) != 0 ||
            !std::includes(names.begin(), names.end(), found.begin(), found.end())) {
            continue;
        }
        if (!match.empty()) {
            return {};
        }
        match = folder;
    }
    return match;
}

// The known paths whose last name is `name`.
std::vector<std::string> knownNamed(const std::vector<KnownEntry>& known, const std::string& name) {
    std::vector<std::string> paths;
    for (const KnownEntry& entry : known) {
        if (entry.path == name || entry.path.ends_with("/" + name)) {
            paths.push_back(entry.path);
        }
    }
    return paths;
}

}  // namespace

std::set<std::string> WithScanFindsMatched(const std::set<std::string>& listed,
                                           const std::vector<KnownEntry>& known) {
    std::set<std::string> knownPaths;
    for (const KnownEntry& entry : known) {
        knownPaths.insert(entry.path);
    }
    std::set<std::string> matched;
    std::map<std::string, std::string> folders;  // found folder: known folder
    for (const std::string& path : listed) {
        if (!path.starts_with(kCollection + "/")) {
            if (path != kCollection) {
                matched.insert(path);
            }
            continue;
        }
        const std::string found =
            kCollection + "/" + firstName(path.substr(kCollection.size() + 1));
        const std::set<std::string> names = childNames(listed, found);
        if (!names.empty() && !folders.contains(found)) {
            folders[found] = standsFor(names, knownPaths, listed);
        }
    }
    for (const std::string& path : listed) {
        if (!path.starts_with(kCollection + "/")) {
            continue;
        }
        const std::string found =
            kCollection + "/" + firstName(path.substr(kCollection.size() + 1));
        const auto folder = folders.find(found);
        if (folder != folders.end() && !folder->second.empty()) {
            matched.insert(folder->second + path.substr(found.size()));
        } else if (const std::vector<std::string> same =
                       knownNamed(known, path.substr(kCollection.size() + 1));
                   path == found && !same.empty()) {
            if (same.size() == 1) {
                matched.insert(same.front());
            }
        } else if (!(path == found &&
                     firstName(path.substr(kCollection.size() + 1)).starts_with(kUnnamed))) {
            matched.insert(path);
        }
    }
    return matched;
}

}  // namespace kel::diag::testing
