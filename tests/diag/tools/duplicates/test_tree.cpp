/*
 * Sets up the fixture in which a test builds a one-track file tree by hand, and writes file
 * entries and allocation-extent blocks into the in-memory drive's 2048-byte blocks. SetUp points
 * the options, debug log, pane hooks, message responder and current device at the fixture's own
 * objects, and TearDown frees the trees and extent tables and resets those globals, so the next
 * test starts bare. Add appends nodes to a parent's sibling list, and LogLines reads back the
 * debug log that the code under test writes. WriteFileEntry and WriteAllocationExtent lay
 * descriptors out little-endian in the short, long or extended form.
 */
#include "test_tree.h"

#include <filesystem>
#include <fstream>

#include "diag/device/device_access.h"
#include "diag/fs/readers.h"
#include "diag/services/debug_log.h"
#include "diag/services/messages.h"
#include "diag/services/tracked_alloc.h"
#include "diag/state/options.h"
#include "diag/state/pane_hooks.h"

namespace kel::diag::testing {

void TreeTest::SetUp() {
    Options() = OptionsBlock{};
    Options().tempPath = (folder_ / "temp").string() + "/";
    // The work folder must exist before a pass; the overlap test looks for its work file in it and
    // expects it empty afterwards.
    std::filesystem::create_directories(folder_ / "temp");
    SetDebugLogPath(folder_ / "debug.log");
    logSwitches().debugMode = true;
    SetPaneHooks({[this](std::string_view text) { statusTexts_.emplace_back(text); }, {}});
    // Records each message id and answers OK at once, so a message raised during a pass never
    // waits for a user.
    SetMessageResponder([this](int id, std::uint16_t, const std::string&) {
        messages_.push_back(id);
        return answer::kOk;
    });
    SetCurrentDevice(&device_);
    track_.track = 1;
    track_.session = 1;
    // A 93-minute disc: blocks past 340000 are data too.
    track_.end = 418500;
    // 0x14 is the control value the emulated-disc fixture also gives data tracks.
    track_.control = 0x14;
    Root(track_);
    // The track list runs from track_ to track_, so this one record is both its first and its last
    // track.
    Tracks() = TrackList{&track_, &track_};
}

void TreeTest::TearDown() {
    // second_ is freed as well, in case a test gave it a root. Resetting each record afterwards
    // leaves no root or table pointer behind.
    for (TrackInfo* track : {&track_, &second_}) {
        FreeFileTree(track->root);
        TrackedFree(track->extentTable, __FILE__, __LINE__);
        *track = TrackInfo{};
    }
    Tracks() = TrackList{};
    SetCurrentDevice(nullptr);
    SetMessageResponder({});
    SetPaneHooks({});
    logSwitches().debugMode = false;
    SetDebugLogPath({});
    Options() = OptionsBlock{};
}

FileNode& TreeTest::Root(TrackInfo& track) {
    FileNode* root = NewFileNode("\\ VOLUME (Session 1)", true, __FILE__, __LINE__);
    root->track = &track;
    root->flags = kDirFlag;
    root->startBlock = 260;
    root->size = 2048;
    track.root = root;
    return *root;
}

FileNode& TreeTest::Add(FileNode& parent, std::string_view name, std::int32_t start,
                        std::uint32_t size, std::uint16_t flags, std::uint32_t fileEntry) {
    FileNode* node = NewFileNode(name, false, __FILE__, __LINE__);
    node->parent = &parent;
    node->track = parent.track;
    node->startBlock = start;
    node->size = size;
    node->flags = flags;
    node->reserved1 = fileEntry;
    // Walks a pointer-to-pointer to the list's end, so an empty list and a long one take the same
    // path; adding A, B and C gives A<->B<->C in that order.
    FileNode** link = &parent.firstChild;
    FileNode* previous = nullptr;
    while (*link != nullptr) {
        previous = *link;
        link = &(*link)->next;
    }
    *link = node;
    node->previous = previous;
    return *node;
}

std::vector<std::string> TreeTest::Names(const FileNode& directory) {
    std::vector<std::string> names;
    for (const FileNode* entry = directory.firstChild; entry != nullptr; entry = entry->next) {
        names.emplace_back(entry->name);
    }
    return names;
}

FileNode* TreeTest::Find(const FileNode& directory, std::string_view name) {
    for (FileNode* entry = directory.firstChild; entry != nullptr; entry = entry->next) {
        if (name == entry->name) {
            return entry;
        }
    }
    return nullptr;
}

std::vector<std::string> TreeTest::LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(folder_ / "debug.log");
    for (std::string line; std::getline(in, line);) {
        // Drops a trailing carriage return, so CRLF log lines compare equal to plain strings.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> TreeTest::LogLinesStartingWith(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : LogLines()) {
        if (line.starts_with(prefix)) {
            found.push_back(line);
        }
    }
    return found;
}

}  // namespace kel::diag::testing

namespace kel::diag::testing {
namespace {

// Writes the value little-endian: the least significant byte goes first.
void Put32(std::span<std::uint8_t, 2048> block, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        block[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Writes the descriptors from `at`; gives their length in bytes.
std::uint32_t PutDescriptors(std::span<std::uint8_t, 2048> block, std::size_t at, TestForm form,
                             const std::vector<TestDescriptor>& descriptors) {
    // A descriptor is 8 bytes in short form, 16 in long and 20 in extended; its block sits at
    // offset 4, or at offset 12 in extended form.
    const std::size_t size = form == kShort ? 8 : form == kLong ? 16 : 20;
    const std::size_t position = form == kExtended ? 12 : 4;
    for (const TestDescriptor& d : descriptors) {
        // The type takes the top two bits of the length word: {2048, 66, 3} gives 2048 | 3<<30.
        Put32(block, at, d.bytes | d.type << 30);
        Put32(block, at + position, d.position);
        at += size;
    }
    // Three short descriptors give 24.
    return static_cast<std::uint32_t>(descriptors.size() * size);
}

}  // namespace

void WriteFileEntry(std::span<std::uint8_t, 2048> block, TestForm form,
                    const std::vector<TestDescriptor>& descriptors, std::uint32_t attributes) {
    // Zeroed first, so bytes left by an earlier use of the block cannot be read as fields.
    std::fill(block.begin(), block.end(), 0);
    block[0] = 261 & 0xFF;
    block[1] = 261 >> 8;
    block[34] = form;
    // The extended-attribute length goes at 168 and the descriptor length at 172; the descriptors
    // themselves start at 176 plus the attribute length.
    Put32(block, 168, attributes);
    Put32(block, 172, PutDescriptors(block, 176 + attributes, form, descriptors));
}

void WriteAllocationExtent(std::span<std::uint8_t, 2048> block,
                           const std::vector<TestDescriptor>& descriptors, TestForm form) {
    std::fill(block.begin(), block.end(), 0);
    block[0] = 258 & 0xFF;
    block[1] = 258 >> 8;
    // The descriptors of an allocation extent begin at byte 24, after its tag.
    PutDescriptors(block, 24, form, descriptors);
}

}  // namespace kel::diag::testing
