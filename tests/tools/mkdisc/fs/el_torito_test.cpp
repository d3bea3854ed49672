// El Torito boot discs as isoinfo -d (genisoimage) reads them: the boot
// entry's media type and sector count, and the boot image at the block the
// catalogue points to.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "fs_test_support.h"

namespace kel::mkdisc::fs {
namespace {

using testing::Scratch;

// Fields left at -1 or empty mark values isoinfo did not print, so a comparison with them fails
// instead of reading a default that looks real.
struct BootEntry {
    std::string media;
    int sectors = -1;
    long block = -1;
};

// Without reader output, or without the El Torito validation header in it, the image counts as
// having no boot catalogue, and the callers' ASSERT stops the test.
std::optional<BootEntry> bootEntry(const std::filesystem::path& image) {
    const auto output =
        testing::readerOutput({"isoinfo", "-d", "-i", image.string()}, image.string() + ".isoinfo");
    static const std::regex media(R"(Boot media \w+ \(([^)]*)\))");
    static const std::regex sectors(R"(Nsect (\w+))");
    static const std::regex offset(R"(Bootoff \w+ (\d+))");
    std::smatch match;
    if (!output || output->find("Eltorito validation header") == std::string::npos) {
        return std::nullopt;
    }
    BootEntry entry;
    if (std::regex_search(*output, match, media)) {
        entry.media = match[1];
    }
    if (std::regex_search(*output, match, sectors)) {
        // isoinfo prints the sector count in hexadecimal, hence base 16; the boot offset is read
        // as decimal.
        entry.sectors = std::stoi(match[1], nullptr, 16);
    }
    if (std::regex_search(*output, match, offset)) {
        entry.block = std::stol(match[1]);
    }
    return entry;
}

// Reads `size` bytes starting at 2048-byte block `block`. Bytes past the file's end stay zero, so
// a short image fails the comparison rather than reading past the buffer.
std::string imageBytes(const std::filesystem::path& image, long block, std::size_t size) {
    std::ifstream in(image, std::ios::binary);
    in.seekg(block * 2048);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
}

class ElToritoImages : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP inside SetUp keeps the test body from running when either reader is missing.
        for (const char* tool : {"xorriso", "isoinfo"}) {
            if (!testing::haveProgram(tool)) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        source_.file("readme.txt", "boot disc\n");
    }

    // The boot image is written to scratch_, apart from the source tree, so it reaches the file
    // system only through the request. The clash case shows that a non-hidden image is placed at
    // /boot/loader.img.
    FileSystemRequest bootRequest(const std::string& bootBytes, BootEmulation emulation) {
        auto request = testing::request(FileSystemKind::ElTorito, source_.path(), "BOOTDISC");
        request.bootImage = scratch_.file("loader.img", bootBytes);
        request.bootEmulation = emulation;
        return request;
    }

    Scratch scratch_;
    Scratch source_;
    // scratch_ is declared before image_, so it is built first and its path exists when image_ is
    // initialised.
    std::filesystem::path image_ = scratch_.path() / "boot.iso";
};

TEST_F(ElToritoImages, NoEmulationImageIsLoadedWhole) {
    const std::string loader = Scratch::pattern(3000, 7);
    auto made = makeFileSystemImage(bootRequest(loader, BootEmulation::None), image_);
    ASSERT_TRUE(std::holds_alternative<FileSystemImage>(made)) << std::get<BuildError>(made).text();
    const auto entry = bootEntry(image_);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->media, "No Emulation Boot");
    EXPECT_EQ(entry->sectors, 6);  // 3000 bytes in 512-byte virtual sectors
    EXPECT_EQ(imageBytes(image_, entry->block, loader.size()), loader);
}

// A hidden image is in no directory and lies behind the last file: what
// isoinfo lists ends in front of it.
TEST_F(ElToritoImages, HiddenImageLiesBehindEveryFile) {
    source_.file("DATA/BIG.BIN", Scratch::pattern(200000, 3));
    const std::string loader = Scratch::pattern(65536, 9);
    auto request = bootRequest(loader, BootEmulation::None);
    request.bootHidden = true;
    auto made = makeFileSystemImage(request, image_);
    ASSERT_TRUE(std::holds_alternative<FileSystemImage>(made)) << std::get<BuildError>(made).text();
    const auto entry = bootEntry(image_);
    ASSERT_TRUE(entry);
    EXPECT_EQ(imageBytes(image_, entry->block, loader.size()), loader);
    const auto listing =
        testing::readerOutput({"isoinfo", "-l", "-i", image_.string()}, image_.string() + ".list");
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->find("LOADER.IMG"), std::string::npos) << *listing;
    // Each match is a listed entry's starting block and name. Every one must start below the boot
    // image's block, which holds only when the hidden image lies after all file data.
    static const std::regex extent(R"(\[\s*(\d+) 00\]\s+(\S+))");
    int files = 0;
    for (auto it = std::sregex_iterator(listing->begin(), listing->end(), extent);
         it != std::sregex_iterator(); ++it, ++files) {
        EXPECT_LT(std::stol((*it)[1]), entry->block) << (*it)[2];
    }
    EXPECT_EQ(files, 3) << "the catalogue, the read-me and the big file";
}

TEST_F(ElToritoImages, FloppyImageIsEmulatedBySize) {
    // 1474560 bytes, 1440×1024, is the size the refusal below names for a floppy; only the first
    // 4096 bytes are compared.
    const std::string floppy = Scratch::pattern(1474560, 8);
    auto made = makeFileSystemImage(bootRequest(floppy, BootEmulation::Floppy), image_);
    ASSERT_TRUE(std::holds_alternative<FileSystemImage>(made)) << std::get<BuildError>(made).text();
    const auto entry = bootEntry(image_);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->media, "1.44MB Floppy");
    EXPECT_EQ(imageBytes(image_, entry->block, 4096), floppy.substr(0, 4096));
}

TEST_F(ElToritoImages, BadBootImagesAreRefusedWithTheRecipeLine) {
    struct Case {
        const char* what;
        FileSystemRequest request;
        std::string expected;
    };
    auto missing = bootRequest("x", BootEmulation::None);
    missing.bootImage = scratch_.path() / "absent.img";
    // A 1000-byte floppy image must be refused with a message naming 1474560. The clash case swaps
    // in a source tree that already holds boot/loader.img.
    auto oddFloppy = bootRequest(std::string(1000, 'f'), BootEmulation::Floppy);
    Scratch clashing;
    clashing.file("boot/loader.img", "already here");
    auto clash = bootRequest("x", BootEmulation::None);
    clash.folder = clashing.path();
    // Every refusal must carry testing::kRecipeLine, and an ASSERT here ends the test at the first
    // request that builds an image.
    for (const Case& bad :
         {Case{"missing", missing, "not a readable"}, Case{"odd floppy", oddFloppy, "1474560"},
          Case{"clash", clash, "/boot/loader.img"}}) {
        auto made = makeFileSystemImage(bad.request, image_);
        ASSERT_TRUE(std::holds_alternative<BuildError>(made)) << bad.what;
        const BuildError& error = std::get<BuildError>(made);
        EXPECT_EQ(error.line, testing::kRecipeLine) << bad.what;
        EXPECT_NE(error.message.find(bad.expected), std::string::npos) << error.message;
    }
}

}  // namespace
}  // namespace kel::mkdisc::fs
