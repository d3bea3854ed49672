/*
 * Copies the chosen disc nodes into a folder by walking their trees depth first. Each file is
 * turned into disc runs, and the runs are read block by block through BlockReads into a PartFile,
 * which is renamed into place only once it is whole. One TreeCopy holds the shared CopyOutcome,
 * the running byte count for progress, and the first target failure. Once a write fails or the
 * target is full, stoppedAt is set and every later entry is only listed as not copied; a cancel
 * from the progress question ends the walk outright. BytesBelow counts over the same entries, with
 * the same depth limit and dot-entry skip.
 */
#include "diag/ui/copy/file_copy.h"

#include <algorithm>
#include <array>
#include <string>
#include <system_error>

#include "diag/ui/copy/block_reads.h"
#include "diag/ui/copy/copy_dates.h"
#include "diag/ui/copy/copy_names.h"
#include "diag/ui/copy/file_runs.h"
#include "diag/ui/copy/part_file.h"

namespace kel::diag {
namespace {

namespace fs = std::filesystem;

// Directories deeper than this are damage (a loop), not a tree to copy.
constexpr int kMaxDepth = 64;

// A node without a parent is a track's root: its entries go straight into the target folder rather
// than into a folder of its own.
bool IsRoot(const FileNode& node) {
    return node.parent == nullptr;
}

class TreeCopy {
public:
    // reads_ gets outcome_ by reference so that read failures land in the same outcome; outcome_
    // is declared before reads_, so it is built first.
    TreeCopy(CdDevice& device, const fs::path& folder, const CopySettings& settings,
             CopyQuestions& questions, std::uint64_t total)
        : folder_(folder),
          settings_(settings),
          questions_(questions),
          reads_(device, settings, questions, outcome_),
          total_(total) {}

    void CopyNode(const FileNode& node, const fs::path& into, int depth) {
        // A cancel sets only stopped, so everything after it is skipped. A target failure also
        // sets stoppedAt, so the walk goes on, but only to name the entries that were not copied.
        if (IsDotEntry(node) || (outcome_.stopped && !targetFailed())) {
            return;
        }
        if (IsDirectory(node) && IsRoot(node)) {
            CopyChildren(node, into, depth);
            return;
        }
        const fs::path path = into / CopyNameOf(node);
        // Example: if file a stops the copy with a full target, a later sibling folder b is listed
        // as not copied, and so is each entry below it, each by its path relative to the folder.
        if (targetFailed()) {
            // Named, not tried: after a failed write the target fails
            // every entry that follows too.
            outcome_.notCopied.push_back(relative(path));
            // The children are named too, so that the summary lists every entry that never
            // arrived, not just the top folder.
            if (IsDirectory(node)) {
                CopyChildren(node, path, depth);
            }
            return;
        }
        // Checked on the finished path, so that a disc name that climbs out of the folder is
        // reported as a problem and nothing is written for it.
        if (!LiesInside(folder_, path)) {
            problem(path, "its name leads outside the chosen folder");
            return;
        }
        if (IsDirectory(node)) {
            CopyDirectory(node, path, depth);
        } else {
            CopyFile(node, path);
        }
    }

    CopyOutcome take() { return std::move(outcome_); }

private:
    void CopyChildren(const FileNode& directory, const fs::path& into, int depth) {
        // depth counts levels below the chosen node; at 64 the children are skipped, and one
        // problem is noted for this folder unless the target has already failed.
        if (depth >= kMaxDepth) {
            if (!targetFailed()) {
                problem(into, "the directories nest too deep");
            }
            return;
        }
        for (const FileNode* child = directory.firstChild; child != nullptr; child = child->next) {
            CopyNode(*child, into, depth + 1);
        }
    }

    void CopyDirectory(const FileNode& node, const fs::path& path, int depth) {
        std::error_code error;
        // A link in the target would lead the tree elsewhere.
        if (fs::is_symlink(path, error)) {
            problem(path, "the folder cannot be made");
            return;
        }
        std::error_code made;
        // create_directory also returns false when the folder already exists; the is_directory
        // check lets an existing folder be reused. Only a full target stops the whole copy, while
        // any other failure is a problem for this folder alone, and its children are then not
        // visited.
        if (!fs::create_directory(path, made) && !fs::is_directory(path, error)) {
            if (IsFullTarget(made)) {
                stopAt(path, made);
            } else {
                problem(path, "the folder cannot be made");
            }
            return;
        }
        CopyChildren(node, path, depth);
        // Set after the children are written, because writing into a folder changes its
        // modification time.
        KeepNodeTime(node, path);
    }

    void CopyFile(const FileNode& node, const fs::path& path) {
        std::error_code error;
        // symlink_status does not follow a link, so a link at this path counts as an existing file
        // and goes through the overwrite question.
        const fs::file_status status = fs::symlink_status(path, error);
        if (fs::exists(status)) {
            if (fs::is_directory(status)) {
                problem(path, "a folder of that name is in the way");
                return;
            }
            if (settings_.promptOverwrite && !questions_.overwrite(path)) {
                // A declined overwrite records nothing: the file is neither counted nor listed as
                // a problem.
                return;
            }
        }
        const FileRuns runs = FileRunsOf(node);
        if (!runs.problem.empty()) {
            problem(path, runs.problem);
            return;
        }
        PartFile out(path);
        // Only a full target stops the copy here; any other open failure is a problem for this
        // file, and the copy goes on.
        if (!out.ok()) {
            if (IsFullTarget(out.error())) {
                stopAt(path, out.error());
            } else {
                problem(path, "it cannot be written");
            }
            return;
        }
        const std::string what = relative(path);
        for (const DiscRun& run : runs.runs) {
            // When a run fails, the PartFile's destructor removes the hidden file, so no partial
            // file is left under the final name.
            if (!CopyRun(run, out, what)) {
                return;
            }
        }
        // A failed close or rename is treated as a target failure even when the system gave no
        // reason, so the copy stops at this file.
        if (!out.Commit()) {
            stopAt(path, out.error());
            return;
        }
        KeepNodeTime(node, path);
        // A file is counted only after Commit has put it in its final place and its date has been
        // set.
        ++outcome_.files;
    }

    // False when the copy of this file ends here.
    bool CopyRun(const DiscRun& run, PartFile& out, const std::string& what) {
        // Zeros and embedded data come from memory in chunks of at most 2048 bytes; a 5000-byte
        // zero run is written as 2048, 2048 and 904 bytes.
        if (!run.embedded.empty() || run.zeros) {
            std::array<std::uint8_t, kCopyBlockBytes> zeros{};
            for (std::uint64_t at = 0; at < run.length; at += kCopyBlockBytes) {
                const std::size_t take =
                    static_cast<std::size_t>(std::min(kCopyBlockBytes, run.length - at));
                const std::span<const std::uint8_t> bytes =
                    run.zeros ? std::span<const std::uint8_t>(zeros).first(take)
                              : std::span<const std::uint8_t>(run.embedded).subspan(at, take);
                if (!write(out, bytes, what)) {
                    return false;
                }
            }
            return true;
        }
        std::array<std::uint8_t, kCopyBlockBytes> block{};
        // A run need not start on a block boundary. Example: offset 4196 and length 3000 read
        // block 2 and write 1948 bytes from byte 100, then read block 3 and write the remaining
        // 1052 bytes from byte 0.
        for (std::uint64_t at = run.offset, end = run.offset + run.length; at < end;) {
            const std::uint64_t within = at % kCopyBlockBytes;
            const std::size_t take =
                static_cast<std::size_t>(std::min(kCopyBlockBytes - within, end - at));
            if (!reads_.Read(static_cast<std::int64_t>(at / kCopyBlockBytes), block, what)) {
                return false;
            }
            if (!write(out, std::span<const std::uint8_t>(block).subspan(within, take), what)) {
                return false;
            }
            at += take;
        }
        return true;
    }

    // Progress is reported after each chunk. If the question returns false, stopped is set without
    // stoppedAt, so that later entries are not listed as not copied.
    bool write(PartFile& out, std::span<const std::uint8_t> bytes, const std::string& what) {
        if (!out.Write(bytes)) {
            // what is already relative, so it is joined to folder_ again for stopAt, which makes
            // it relative once more.
            stopAt(folder_ / what, out.error());
            return false;
        }
        done_ += bytes.size();
        if (!questions_.progress(done_, total_)) {
            outcome_.stopped = true;
            return false;
        }
        return true;
    }

    void problem(const fs::path& path, const std::string& reason) {
        outcome_.problems.push_back(relative(path) + ": " + reason);
    }

    // A full or failing target fails every file after this one too.
    void stopAt(const fs::path& path, const std::error_code& error) {
        outcome_.stopped = true;
        outcome_.stoppedAt = relative(path);
        outcome_.stopReason = TargetFailure(error);
    }

    // Only stopAt fills stoppedAt; a cancel leaves it empty, which is how a failed target is told
    // apart from a user's stop.
    bool targetFailed() const { return !outcome_.stoppedAt.empty(); }

    std::string relative(const fs::path& path) const {
        // Paths in the outcome are given relative to the chosen folder, as the summary shows them.
        return path.lexically_relative(folder_).string();
    }

    const fs::path folder_;
    const CopySettings& settings_;
    CopyQuestions& questions_;
    CopyOutcome outcome_;
    BlockReads reads_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
};

// A directory adds nothing of its own, only its files' sizes; subtrees beyond the depth limit are
// left out, as CopyChildren also skips them.
void AddBytes(const FileNode& node, std::uint64_t& total, int depth) {
    if (IsDotEntry(node)) {
        return;
    }
    if (!IsDirectory(node)) {
        total += node.size;
        return;
    }
    if (depth >= kMaxDepth) {
        return;
    }
    for (const FileNode* child = node.firstChild; child != nullptr; child = child->next) {
        AddBytes(*child, total, depth + 1);
    }
}

}  // namespace

std::uint64_t BytesBelow(const std::vector<const FileNode*>& nodes) {
    std::uint64_t total = 0;
    for (const FileNode* node : nodes) {
        AddBytes(*node, total, 0);
    }
    return total;
}

CopyOutcome CopyNodes(CdDevice& device, const std::vector<const FileNode*>& nodes,
                      const std::filesystem::path& folder, const CopySettings& settings,
                      CopyQuestions& questions) {
    // The total is counted once, before anything is copied, so the progress has a fixed end.
    TreeCopy copy(device, folder, settings, questions, BytesBelow(nodes));
    for (const FileNode* node : nodes) {
        // Each chosen node starts at depth 0, directly in the chosen folder.
        copy.CopyNode(*node, folder, 0);
    }
    return copy.take();
}

}  // namespace kel::diag
