// Replies whose length field promises more or less than came, and the
// written end read from them.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "server/tolscsi/drive_fields.h"
#include "server/written_ends.h"

namespace kel::server {
namespace {

using Bytes = std::vector<std::uint8_t>;

// declaredPart keeps the two count bytes plus the count they hold, cut to what came. A count of 2
// over seven bytes keeps 2 + 2 = 4. A count of 0x20 over five bytes keeps 5, not 34. A reply under
// two bytes keeps nothing.
TEST(DeclaredPart, NeverReachesBeyondTheReplyOrItsOwnCount) {
    struct Case {
        const char* name;
        Bytes reply;
        std::size_t kept;
    };
    const Case cases[] = {
        {"nothing came", {}, 0},
        {"too short to hold the count", {0x00}, 0},
        {"a count of zero", {0x00, 0x00, 0xAA, 0xBB}, 2},
        {"a count that stops short of what came", {0x00, 0x02, 1, 2, 3, 4, 5}, 4},
        {"a count beyond what came", {0x00, 0x20, 1, 2, 3}, 5},
        {"the largest count", {0xFF, 0xFF, 1, 2}, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tolscsi::declaredPart(c.reply).size(), c.kept) << c.name;
    }
}

TEST(DriveFields, ReadWhatTheyWriteAtTheirOffset) {
    Bytes bytes(7, 0);
    tolscsi::putBe32(bytes, 1, 0xFEDCBA98);
    tolscsi::putBe16(bytes, 5, 0x8001);
    EXPECT_EQ(bytes, (Bytes{0, 0xFE, 0xDC, 0xBA, 0x98, 0x80, 0x01}));
    EXPECT_EQ(tolscsi::be32(bytes, 1), 0xFEDCBA98u);
    EXPECT_EQ(tolscsi::be16(bytes, 5), 0x8001u);
    // Reading at offset 3 takes the 32-bit value's last two bytes, so offsets are plain byte
    // positions with no alignment.
    EXPECT_EQ(tolscsi::be16(bytes, 3), 0xBA98u);
}

// A READ TRACK INFORMATION reply: count, byte 7's flags, start, size and
// last recorded address; `length` is the count field, `size` the bytes that
// came.
Bytes trackInformation(std::uint16_t length, std::size_t size, std::uint8_t flags,
                       std::uint32_t start, std::uint32_t blocks, std::uint32_t lastRecorded) {
    Bytes reply(36, 0);
    tolscsi::putBe16(reply, 0, length);
    reply[7] = flags;
    tolscsi::putBe32(reply, 8, start);
    tolscsi::putBe32(reply, 24, blocks);
    tolscsi::putBe32(reply, 28, lastRecorded);
    // Cutting the reply after filling it drops whichever fields lie past `size`, as from a drive
    // that sends fewer bytes than its count promises.
    reply.resize(size);
    return reply;
}

// Start 100 plus 900 blocks ends at 1000, so a last recorded address of 896 gives 897 and 999
// gives 0. A size field outside the counted bytes gives no answer: a count of 24 covers bytes 0 to
// 25. An address outside them gives 0: a count of 26 covers the size but not byte 28. An address
// of 0x7FFFFFFF, or one that reads negative as int32, also gives no answer.
TEST(WrittenEndOfTrack, BelievesOnlyTheBytesThatCameAndThatTheCountCovers) {
    struct Case {
        const char* name;
        Bytes reply;
        std::optional<std::int32_t> end;
    };
    const Case cases[] = {
        {"a run-out behind the track", trackInformation(34, 36, 0x02, 100, 900, 896), 897},
        {"recorded to its end", trackInformation(34, 36, 0x02, 100, 900, 999), 0},
        {"no last recorded address", trackInformation(34, 36, 0x00, 100, 900, 896), 0},
        {"a count of zero over a full reply", trackInformation(0, 36, 0x02, 100, 900, 896),
         std::nullopt},
        {"a count that ends before the size", trackInformation(24, 36, 0x02, 100, 900, 896),
         std::nullopt},
        {"a count that ends before the address", trackInformation(26, 36, 0x02, 100, 900, 896), 0},
        {"an address that never came", trackInformation(34, 30, 0x02, 100, 900, 896), 0},
        {"too short for the size", trackInformation(34, 27, 0x02, 100, 900, 896), std::nullopt},
        {"an address at 2^31", trackInformation(34, 36, 0x02, 100, 900, 0x7FFFFFFF), std::nullopt},
        {"an address read as negative", trackInformation(34, 36, 0x02, 100, 900, 0xFFFFFFF0),
         std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrittenEndOfTrack(c.reply), c.end) << c.name;
    }
}

}  // namespace
}  // namespace kel::server
