/*
 * Writes the raw BIN files of a planned disc. writeBins walks the plan and the recipe's tracks
 * side by side and hands each track to one TrackWriter, which keeps the current BIN open while
 * consecutive tracks name the same file. Every LBA from a track's storedFrom to its end takes one
 * raw sector in the file. Audio sectors are synthesised from the track's tone, while data sectors
 * are read from the track's image and encoded as Mode 1 or Mode 2 Form 1. Sectors outside the
 * written range are holes that only advance the sector count. finish must follow the last track,
 * because it gives the file the length that trailing holes need.
 */
#include "tools/mkdisc/bin_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <system_error>

#include "emu/sector/sector.h"
#include "tools/mkdisc/iso_image.h"
#include "tools/mkdisc/tone.h"

namespace kel::mkdisc {

namespace {

namespace stdfs = std::filesystem;
using RawSector = std::array<std::uint8_t, emu::sector::kRawSize>;

// Offsets within a raw sector: Mode 1 user data starts at 16, after the sync and header. Mode 2
// holds two 4-byte subheader copies from 16, so its user data starts at 24.
constexpr std::size_t kMode1Data = 16;
constexpr std::size_t kMode2Subheader = 16;
constexpr std::size_t kMode2Data = 24;
// The primary volume descriptor is block 16 of the data image, and its XA label goes at byte 1024
// of that block.
constexpr std::int32_t kPrimaryDescriptor = 16;
constexpr std::size_t kXaLabelAt = 1024;

// CD-ROM XA subheader submode bits.
constexpr std::uint8_t kSubmodeEndOfRecord = 0x01;
constexpr std::uint8_t kSubmodeData = 0x08;
constexpr std::uint8_t kSubmodeEndOfFile = 0x80;

bool altered(const Recipe& recipe, std::int32_t lba) {
    for (const emu::LbaRange& range : recipe.altered) {
        if (range.contains(lba)) {
            return true;
        }
    }
    return false;
}

// An altered sector reads cleanly but differs: its user bytes are inverted
// before the check fields are computed.
void alter(std::span<std::uint8_t> bytes) {
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(~byte);
    }
}

class TrackWriter {
public:
    TrackWriter(const Recipe& recipe, const stdfs::path& outputDir)
        : recipe_(recipe), outputDir_(outputDir) {}

    // Opens or continues the named BIN, then handles storedFrom through end - 1 in order, giving
    // each one raw sector or one hole.
    std::optional<BuildError> write(const TrackRecipe& track, const TrackPlacement& placed,
                                    const std::string& binName, const stdfs::path& image) {
        if (auto failure = openBin(binName)) {
            return failure;
        }
        if (track.kind == TrackKind::Data) {
            return writeData(track, placed, image);
        }
        RawSector raw{};
        for (std::int32_t lba = placed.storedFrom; lba < placed.end; ++lba) {
            // With storedFrom 100, start 250 and writtenEnd 1250, LBAs 100-249 and 1250 up to end
            // are holes, and 250-1249 get tone frames 0-999.
            if (lba < placed.start || lba >= placed.writtenEnd) {
                hole();  // a stored audio pregap is digital silence; run-out holds nothing
                continue;
            }
            synthesiseFrame(track.tone, lba - placed.start, raw);
            if (altered(recipe_, lba)) {
                alter(raw);
            }
            put(raw);
        }
        return checkBin();
    }

    std::optional<BuildError> finish() {
        if (!bin_.is_open()) {
            return std::nullopt;
        }
        bin_.close();
        // Trailing holes: the file still has its full length.
        std::error_code error;
        // length_ counts holes too, so a BIN whose last 2 of 1000 sectors are holes is still sized
        // to 1000 raw sectors. The !bin_ test catches a failure from close.
        stdfs::resize_file(binPath_, length_ * emu::sector::kRawSize, error);
        if (error || !bin_) {
            return BuildError{binPath_, 0, "cannot write the BIN file"};
        }
        return std::nullopt;
    }

private:
    std::optional<BuildError> writeData(const TrackRecipe& track, const TrackPlacement& placed,
                                        const stdfs::path& image) {
        std::ifstream in(image, std::ios::binary);
        RawSector raw{};
        const std::size_t dataAt = track.mode == DataMode::Mode1 ? kMode1Data : kMode2Data;
        const std::span<std::uint8_t> user(raw.data() + dataAt, kUserDataSize);
        for (std::int32_t lba = placed.storedFrom; lba < placed.end; ++lba) {
            // When the file system starts at the pregap, dataStart equals storedFrom, so the
            // stored pregap sectors carry its first blocks and are not holes.
            if (lba < placed.dataStart || lba >= placed.writtenEnd) {
                hole();  // a session gap, or the run-out of a track-at-once track
                continue;
            }
            // Cleared for every sector, so padding sectors between dataEnd and writtenEnd (packet
            // or session alignment) carry zero user data and nothing from the sector before.
            raw.fill(0);
            if (lba < placed.dataEnd) {
                in.read(reinterpret_cast<char*>(user.data()), kUserDataSize);
                if (!in) {
                    return BuildError{image, 0,
                                      "shorter than the " +
                                          std::to_string(placed.dataEnd - placed.dataStart) +
                                          " sectors it had when made"};
                }
            }
            if (track.mode == DataMode::Mode2Form1 &&
                lba == placed.dataStart + kPrimaryDescriptor) {
                markXa(user);
            }
            // Applied after markXa, so an altered descriptor sector has its label inverted as
            // well.
            if (altered(recipe_, lba)) {
                alter(user);
            }
            if (track.mode == DataMode::Mode1) {
                emu::sector::encodeMode1(raw, lba);
            } else {
                // The track's last written sector gets end-of-record and end-of-file in its
                // submode.
                encodeForm1(raw, lba, lba + 1 == placed.writtenEnd);
            }
            put(raw);
        }
        return checkBin();
    }

    // An XA disc's primary volume descriptor carries the XA label, which
    // readers take as the mark of a CD-ROM XA image.
    static void markXa(std::span<std::uint8_t> descriptor) {
        static constexpr char kIdentifier[] = "CD001";
        static constexpr char kXaLabel[] = "CD-XA001";
        // A block is labelled only when its first byte is 1 and CD001 follows; any other block is
        // left unchanged.
        if (descriptor[0] == 1 &&
            std::equal(kIdentifier, kIdentifier + 5, descriptor.begin() + 1)) {
            std::copy(kXaLabel, kXaLabel + 8, descriptor.begin() + kXaLabelAt);
        }
    }

    static void encodeForm1(RawSector& raw, std::int32_t lba, bool last) {
        std::uint8_t submode = kSubmodeData;
        if (last) {
            submode |= kSubmodeEndOfRecord | kSubmodeEndOfFile;
        }
        // File 0, channel 0, submode, coding 0; the subheader is written twice.
        const std::array<std::uint8_t, 4> subheader = {0, 0, submode, 0};
        std::memcpy(raw.data() + kMode2Subheader, subheader.data(), subheader.size());
        std::memcpy(raw.data() + kMode2Subheader + 4, subheader.data(), subheader.size());
        emu::sector::encodeMode2Form1(raw, lba);
    }

    std::optional<BuildError> openBin(const std::string& name) {
        const stdfs::path path = outputDir_ / name;
        // When the same path is still open, the track continues the file at the current length_,
        // which is how a single BIN collects every track.
        if (bin_.is_open() && path == binPath_) {
            return std::nullopt;
        }
        // finish closes and sizes the previous BIN before the new one is truncated and opened with
        // length_ back at 0.
        if (auto failure = finish()) {
            return failure;
        }
        binPath_ = path;
        length_ = 0;
        bin_.open(path, std::ios::binary | std::ios::trunc);
        return checkBin();
    }

    void put(const RawSector& raw) {
        // Seeking to length_ rather than appending leaves any holes before this sector as a gap of
        // their size.
        bin_.seekp(static_cast<std::streamoff>(length_ * emu::sector::kRawSize));
        bin_.write(reinterpret_cast<const char*>(raw.data()),
                   static_cast<std::streamsize>(raw.size()));
        ++length_;
    }

    void hole() { ++length_; }

    std::optional<BuildError> checkBin() {
        if (!bin_) {
            return BuildError{binPath_, 0, "cannot write the BIN file"};
        }
        return std::nullopt;
    }

    const Recipe& recipe_;
    stdfs::path outputDir_;
    stdfs::path binPath_;
    std::ofstream bin_;
    std::uintmax_t length_ = 0;  // sectors of the open BIN, holes included
};

}  // namespace

// plan.tracks and recipe.tracks share indices, and only data tracks get an image path. The first
// failure stops the build, and later tracks are not written.
std::optional<BuildError> writeBins(const Recipe& recipe, const DiscPlan& plan,
                                    const stdfs::path& outputDir, const DataImage& dataImage) {
    TrackWriter writer(recipe, outputDir);
    for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
        const TrackPlacement& placed = plan.tracks[i];
        const TrackRecipe& track = recipe.tracks[i];
        const stdfs::path image = track.kind == TrackKind::Data ? dataImage(i) : stdfs::path();
        if (auto failure = writer.write(track, placed, plan.binNames[placed.binFile], image)) {
            return failure;
        }
    }
    return writer.finish();
}

}  // namespace kel::mkdisc
