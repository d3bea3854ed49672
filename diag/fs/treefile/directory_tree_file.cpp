/*
 * Saves the disc's track list and file trees to a directory tree file, and loads them back. Saving
 * needs at least one track with a root. It builds the file image from the track list, writes it
 * and, on any build, write, flush or close failure, reports the failure and deletes the partial
 * file. Loading reads the whole file up to a size cap and parses it. When the file's disc
 * signature differs from the current tracks, the user is asked before the trees are installed.
 * Every failure ends in a message rather than a return value.
 */
#include "diag/fs/treefile/directory_tree_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "diag/fs/treefile/tree_file_dialog.h"
#include "diag/fs/treefile/tree_file_format.h"
#include "diag/fs/treefile/tree_file_install.h"
#include "diag/fs/treefile/tree_file_reader.h"
#include "diag/fs/treefile/tree_file_writer.h"
#include "diag/model/track_info.h"
#include "diag/services/messages.h"

namespace kel::diag {

namespace {

// Far beyond any disc's trees; a larger file is not one of ours.
constexpr std::uintmax_t kMaxTreeFileBytes = 256u << 20;

// Lets a unique_ptr close the file on every early return.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Stops at the first track that has a root.
bool HaveDirectoryTrees() {
    for (const TrackInfo* t = Tracks().first; t != nullptr; t = t->next) {
        if (t->root != nullptr) {
            return true;
        }
    }
    return false;
}

// The whole file, or the reason it could not be read.
std::variant<std::vector<std::uint8_t>, std::string> ReadWholeFile(std::FILE* file) {
    // The file is read in 64 KiB chunks. A short read ends the loop, and ferror then tells
    // end-of-file from a read failure. The size check comes after each append, so a file of
    // exactly kMaxTreeFileBytes passes and one byte more is refused.
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > kMaxTreeFileBytes) {
            return std::string("The file is too large for a directory file.");
        }
        if (got < sizeof chunk) {
            break;
        }
    }
    if (std::ferror(file)) {
        return std::string(std::strerror(errno));
    }
    return bytes;
}

}  // namespace

void SaveDirectoryTree() {
    if (!HaveDirectoryTrees()) {
        ShowMessage(181);
        return;
    }
    const std::string name = tree_file::AskTreeFileName(true);
    if (name.empty()) {
        return;
    }
    // The file is opened before the image is built, so a failed build also leaves a file, which is
    // removed below.
    File file(std::fopen(name.c_str(), "wb"));
    if (!file) {
        ShowMessage(131, name, std::strerror(errno));
        return;
    }
    const tree_file::TreeFileImage image = tree_file::BuildTreeFile(Tracks());
    // A problem reported by the builder wins, and in that case nothing is written.
    std::string problem = image.problem;
    if (problem.empty() &&
        (std::fwrite(image.bytes.data(), 1, image.bytes.size(), file.get()) != image.bytes.size() ||
         std::fflush(file.get()) != 0)) {
        problem = std::strerror(errno);
    }
    // release() hands the handle to fclose, so it is not closed a second time. A close failure is
    // kept only when nothing failed before it.
    if (std::fclose(file.release()) != 0 && problem.empty()) {
        problem = std::strerror(errno);
    }
    if (!problem.empty()) {
        ShowMessage(132, name, problem);
        std::error_code ignored;
        // The partly written file is removed; a failure to remove it is ignored.
        std::filesystem::remove(name, ignored);
        return;
    }
    if (image.linkMissing) {
        ShowMessage(243, std::filesystem::path(__FILE__).filename().string(), __LINE__);
    }
    // One shortened name gives message 10022 with that name; several give message 278 with the
    // count and the first name.
    if (image.shortenedNames == 1) {
        ShowMessage(10022, image.firstShortenedName);
    } else if (image.shortenedNames != 0) {
        ShowMessage(278, static_cast<std::int64_t>(image.shortenedNames), image.firstShortenedName);
    }
}

void LoadDirectoryTree() {
    const std::string name = tree_file::AskTreeFileName(false);
    if (name.empty()) {
        return;
    }
    File file(std::fopen(name.c_str(), "rb"));
    if (!file) {
        ShowMessage(101, name, std::strerror(errno));
        return;
    }
    auto bytes = ReadWholeFile(file.get());
    // The file is closed before parsing, since everything needed is now in memory.
    file.reset();
    if (auto* problem = std::get_if<std::string>(&bytes)) {
        ShowMessage(245, name, *problem);
        return;
    }
    auto parsed = tree_file::ParseTreeFile(std::get<std::vector<std::uint8_t>>(bytes));
    if (auto* problem = std::get_if<std::string>(&parsed)) {
        ShowMessage(245, name, *problem);
        return;
    }
    const tree_file::LoadedTreeFile& loaded = std::get<tree_file::LoadedTreeFile>(parsed);
    // On a signature mismatch the yes/no question defaults to its second button, and any answer
    // other than yes leaves the current disc information untouched.
    if (loaded.discSignature != tree_file::DiscSignature(Tracks()) &&
        ShowMessage(MessageArg(244, style::kYesNo | style::kSecondDefault)) != answer::kYes) {
        return;
    }
    tree_file::InstallTreeFile(loaded);
}

}  // namespace kel::diag
