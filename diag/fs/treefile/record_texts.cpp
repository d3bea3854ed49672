#include "diag/fs/treefile/record_texts.h"

#include <string_view>

#include "diag/fs/treefile/tree_file_format.h"

namespace kel::diag::tree_file {
namespace {

// Room for the name, its NUL, and the note and its NUL when there is one.
constexpr std::size_t kTextRoom = kMaxNodeRecordBytes - kNodeFixedBytes;
constexpr std::string_view kCut = "\xE2\x80\xA6";  // an ellipsis

bool InsideCharacter(std::string_view text, std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// `text` in at most `bytes` bytes: when it is longer, its beginning and its
// last third (where a name keeps its extension and number) around an
// ellipsis, cut between UTF-8 characters.
std::string Shortened(std::string_view text, std::size_t bytes, bool& shortened) {
    if (text.size() <= bytes) {
        return std::string(text);
    }
    shortened = true;
    const std::size_t kept = bytes - kCut.size();
    std::size_t head = kept - kept / 3;
    std::size_t tail = text.size() - kept / 3;
    while (head > 0 && InsideCharacter(text, head)) {
        --head;
    }
    while (InsideCharacter(text, tail)) {
        ++tail;
    }
    return std::string(text.substr(0, head)).append(kCut).append(text.substr(tail));
}

}  // namespace

RecordTexts TextsToSave(const FileNode& node) {
    RecordTexts texts;
    // The name comes first; a note, which no reader sets, takes what room
    // the name leaves.
    const std::size_t noteNul = node.note != nullptr ? 1 : 0;
    texts.name = Shortened(node.name, kTextRoom - 1 - noteNul, texts.shortened);
    if (node.note != nullptr) {
        bool ignored = false;
        texts.note = Shortened(node.note, kTextRoom - texts.name.size() - 2, ignored);
    }
    return texts;
}

}  // namespace kel::diag::tree_file
