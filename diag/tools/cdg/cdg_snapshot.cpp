#include "diag/tools/cdg/cdg_snapshot.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "diag/dialogs/dialog_stand_in.h"
#include "diag/dialogs/file_dialog.h"
#include "diag/services/format_text.h"
#include "diag/services/messages.h"

namespace kel::diag {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
// The name's three digits run out here.
constexpr int kLastSnapshotNumber = 999;
// Pixels start straight after the 14-byte file header, the 40-byte info header and four bytes per
// palette colour; the file size field is this offset plus kCdgPixels.
constexpr std::size_t kPixelOffset = kFileHeaderBytes + kInfoHeaderBytes + kCdgColours * 4;  // 118

// A function-local static, built on first use and shared by AskSnapshotName and
// SetSnapshotNameDialog.
DialogStandIn<SnapshotNameDialog>& standIn() {
    static DialogStandIn<SnapshotNameDialog> s;
    return s;
}

// Low byte first, the little-endian order BMP fields use; put32 writes its low half before its
// high half for the same reason.
void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, std::uint16_t(value));
    put16(out, std::uint16_t(value >> 16));
}

// Gives the 54 header bytes only; WriteSnapshotBmp appends the palette and pixels in that order,
// which kPixelOffset assumes.
std::vector<std::uint8_t> bitmapHeaders() {
    std::vector<std::uint8_t> out = {'B', 'M'};
    put32(out, std::uint32_t(kPixelOffset + kCdgPixels));
    put32(out, 0);  // two reserved words
    put32(out, std::uint32_t(kPixelOffset));
    put32(out, std::uint32_t(kInfoHeaderBytes));
    put32(out, std::uint32_t(kCdgWidth));
    put32(out, std::uint32_t(kCdgHeight));  // positive: bottom row first
    put16(out, 1);                          // planes
    put16(out, 8);                          // bits per pixel
    put32(out, 0);                          // no compression
    put32(out, 0);                          // image size, may be 0 uncompressed
    put32(out, 0);                          // pixels per metre
    put32(out, 0);
    put32(out, std::uint32_t(kCdgColours));  // colours used
    put32(out, 0);                           // colours important
    return out;
}

std::string runDialog() {
    FileDialogRequest request;
    request.title = LoadResString(1005);
    request.filter = FileDialogFilter(LoadFilterString(2003));
    request.defaultSuffix = "BMP";
    return RunFileDialog(request);
}

}  // namespace

// A trailing ".BMP" in any case is cut before the number goes on: "Song.bmp" with 7 gives
// "Song007.BMP", and "Song" with 7 gives the same.
std::string SnapshotFileName(std::string_view chosen, int number) {
    constexpr std::string_view kExtension = ".BMP";
    if (chosen.size() >= kExtension.size() &&
        std::equal(
            kExtension.begin(), kExtension.end(), chosen.end() - kExtension.size(),
            [](char a, char b) { return a == std::toupper(static_cast<unsigned char>(b)); })) {
        chosen.remove_suffix(kExtension.size());
    }
    const FormatArg args[] = {number};
    return std::string(chosen) + FormatText("%03d.BMP", args, 16);
}

std::string AskSnapshotName() {
    const SnapshotNameDialog dialog = standIn().get();
    // An empty result is how the caller learns the dialog was cancelled.
    return dialog ? dialog() : runDialog();
}

void SetSnapshotNameDialog(SnapshotNameDialog dialog) {
    standIn().set(std::move(dialog));
}

// number is pre-incremented, so a counter of 0 first tries 001. On a taken name the loop tries the
// next number and stops with message 131 at 999 or on any other open error.
bool SaveSnapshotBmp(std::string_view chosen, int& number,
                     std::span<const std::uint8_t, kCdgColours * 4> palette,
                     std::span<const std::uint8_t, kCdgPixels> bottomUpPixels) {
    for (;;) {
        const std::string path = SnapshotFileName(chosen, ++number);
        // Created only where no file stands: shots of an earlier playback
        // under the same name keep their numbers.
        std::FILE* file = std::fopen(path.c_str(), "wbx");
        if (file != nullptr) {
            return WriteSnapshotBmp(file, path, palette, bottomUpPixels);
        }
        if (errno != EEXIST || number >= kLastSnapshotNumber) {
            ShowMessage(131, path, std::strerror(errno));
            return false;
        }
    }
}

bool WriteSnapshotBmp(std::FILE* file, const std::string& path,
                      std::span<const std::uint8_t, kCdgColours * 4> palette,
                      std::span<const std::uint8_t, kCdgPixels> bottomUpPixels) {
    std::vector<std::uint8_t> bytes = bitmapHeaders();
    bytes.insert(bytes.end(), palette.begin(), palette.end());
    bytes.insert(bytes.end(), bottomUpPixels.begin(), bottomUpPixels.end());
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved before fclose, which may set errno itself; the message reports the write's error when
    // the write failed, and the close's otherwise.
    const int writeError = errno;
    if (std::fclose(file) == 0 && written) {
        return true;
    }
    ShowMessage(132, path, std::strerror(written ? errno : writeError));
    // The error_code overload keeps a failed removal of the partial file from throwing.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return false;
}

}  // namespace kel::diag
