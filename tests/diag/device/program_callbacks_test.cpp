// The device layer's messages as the program shows them: every id it raises
// is in the string table, and arguments and buttons reach ShowMessage.
#include <gtest/gtest.h>

#include "diag/device/program_callbacks.h"
#include "diag/services/messages.h"
#include "diag/services/string_table.h"

namespace kel::diag {
namespace {

TEST(ProgramCallbacks, EveryDeviceMessageIdIsInTheStringTable) {
    // The ids the device layer can raise; each must have a table entry, and a missing id is
    // streamed into the failure so the report names it.
    for (int id :
         {3004, 3007, 3008, 3009, 3010, 3011, 3012, 3201, 3202, 3203, 3204, 3205, 3206, 3207}) {
        EXPECT_TRUE(StringTableEntry(id)) << id;
    }
    // The program's string source also serves ids from 8000 up with a code added on: 0x11 has
    // text, while 0x12 has no entry, so the source yields nothing for it.
    StringSource strings = programStrings();
    EXPECT_EQ(strings(8000 + 0x11), "Unrecoverable read error");
    EXPECT_FALSE(strings(8000 + 0x12));
}

TEST(ProgramCallbacks, MessagesKeepTheirArgumentsAndButtons) {
    int shownId = 0;
    std::uint16_t shownStyle = 0xFFFF;
    std::string shownText;
    // The responder stands in for the message box: it records what ShowMessage passed and answers
    // Cancel, so the test can see that answer come back as MessageAnswer::Cancel.
    SetMessageResponder([&](int id, std::uint16_t styleWord, const std::string& text) {
        shownId = id;
        shownStyle = styleWord;
        shownText = text;
        return answer::kCancel;
    });
    MessageCallback show = programMessageCallback();
    EXPECT_EQ(show(DeviceMessage{3010, MessageButtons::OkCancel, {std::string("ACME CDROM-4000")}}),
              MessageAnswer::Cancel);
    EXPECT_EQ(shownId, 3010);
    EXPECT_EQ(shownStyle, style::kOkCancel);
    // rfind at position 0 only checks that the text starts with the table sentence, with the drive
    // name filled in.
    EXPECT_EQ(shownText.rfind("There is no media in the ACME CDROM-4000 device.", 0), 0u)
        << shownText;

    SetMessageResponder([&](int id, std::uint16_t styleWord, const std::string& text) {
        shownId = id;
        shownStyle = styleWord;
        shownText = text;
        return answer::kOk;
    });
    EXPECT_EQ(
        show(DeviceMessage{3007,
                           MessageButtons::Ok,
                           {std::int64_t{20}, std::string("ACME"), std::string("Sense=11 00")}}),
        MessageAnswer::Ok);
    EXPECT_EQ(shownStyle, style::kOk);
    EXPECT_EQ(shownText, "Error reading sector 20 from ACME\nSense=11 00");
    // An empty responder replaces the lambda, which captures locals that end with this test.
    SetMessageResponder({});
}

}  // namespace
}  // namespace kel::diag
