/*
 * Writes a text file and keeps only its first error. Create reports a failed open at once and
 * returns null. Write refuses all writes after the first failed one and keeps that failure's
 * reason. Close shows the kept reason, or a close failure, in one message.
 */
#include "diag/tools/exports/text_file.h"

#include <cerrno>
#include <cstring>

#include "diag/services/messages.h"

namespace kel::diag {

std::unique_ptr<TextFile> TextFile::Create(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "w");
    if (file == nullptr) {
        ShowMessage(131, name, std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<TextFile>(new TextFile(name, file));
}

bool TextFile::Write(std::string_view text) {
    // Once a write has failed, every later write is refused, so problem_ keeps the first cause.
    if (!problem_.empty() || file_ == nullptr) {
        return false;
    }
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        problem_ = std::strerror(errno);
        return false;
    }
    return true;
}

void TextFile::Close() {
    if (file_ == nullptr) {
        return;
    }
    // A close failure is only kept when no write failed first, so the message names the earliest
    // error.
    if (std::fclose(file_) != 0 && problem_.empty()) {
        problem_ = std::strerror(errno);
    }
    file_ = nullptr;
    if (!problem_.empty()) {
        ShowMessage(132, name_, problem_);
    }
}

}  // namespace kel::diag
