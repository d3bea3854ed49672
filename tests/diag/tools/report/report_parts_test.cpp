// The pieces of the problem report that can be checked without a fault:
// exception names, the question, the header time, the report file's
// failure rules, the memory probe and the register dumps.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "diag/report/exception_names.h"
#include "diag/report/loaded_symbols.h"
#include "diag/report/problem_report.h"
#include "diag/report/register_dumps.h"
#include "diag/services/messages.h"
#include "tests/support/temp_folder.h"

namespace kel::diag::report {
namespace {

namespace fs = std::filesystem;

// Reads the file in binary mode into one string, so the tests can compare exact bytes, including
// the zero bytes of length prefixes and header fields.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two pages: the first readable, the second not.
class GuardedPages {
public:
    // Maps two read-write pages, fills the first with each byte's offset modulo 256, then makes
    // the second page inaccessible. A byte's value therefore shows where it was read from: offset
    // 259 reads 3, and offset 768 reads 0.
    GuardedPages() {
        page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        memory_ = static_cast<std::uint8_t*>(
            ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        for (std::size_t i = 0; i < page_; ++i) {
            memory_[i] = static_cast<std::uint8_t>(i);
        }
        ::mprotect(memory_ + page_, page_, PROT_NONE);
    }
    // Unmaps both pages in one call, including the guard page that was made inaccessible.
    ~GuardedPages() { ::munmap(memory_, 2 * page_); }
    std::uintptr_t readable() const { return reinterpret_cast<std::uintptr_t>(memory_); }
    // First byte of the PROT_NONE page; any read at or past it faults, so ranges that reach it
    // must be refused.
    std::uintptr_t guard() const { return readable() + page_; }
    std::size_t page() const { return page_; }

private:
    // Page size taken from sysconf; the mapping is twice this size.
    std::size_t page_;
    std::uint8_t* memory_;
};

// Codes in the table give fixed names, and codes absent from it fall back to "Unknown", including
// the all-ones value.
TEST(ExceptionNames, TableAndFallback) {
    EXPECT_STREQ(ExceptionName(0xC0000005), "Access violation");
    EXPECT_STREQ(ExceptionName(0x00000000), "Wait 0");
    EXPECT_STREQ(ExceptionName(0xC000013A), "Control-C exit");
    EXPECT_STREQ(ExceptionName(0xE06D7363), "Unknown");
    EXPECT_STREQ(ExceptionName(0xFFFFFFFF), "Unknown");
}

// ExceptionCodeForSignal takes the signal, its si_code, the fault address and the stack pointer.
// An access error at an address near the stack pointer, whether 8 bytes below it or a page above
// it, counts as a stack overflow, while a mapping error at address 0 counts as an access
// violation.
TEST(ExceptionNames, SignalsMapToTheirExceptions) {
    const std::uintptr_t sp = 0x7ffd00000000;
    EXPECT_STREQ(ExceptionName(ExceptionCodeForSignal(SIGSEGV, SEGV_MAPERR, 0, sp)),
                 "Access violation");
    EXPECT_STREQ(ExceptionName(ExceptionCodeForSignal(SIGSEGV, SEGV_ACCERR, sp - 8, sp)),
                 "Stack overflow");
    EXPECT_STREQ(ExceptionName(ExceptionCodeForSignal(SIGSEGV, SEGV_ACCERR, sp + 4096, sp)),
                 "Stack overflow")
        << "a big frame moves the stack pointer past the guard first";
    EXPECT_STREQ(ExceptionName(ExceptionCodeForSignal(SIGFPE, FPE_INTDIV, 0, sp)),
                 "Divide by zero");
    EXPECT_STREQ(ExceptionName(ExceptionCodeForSignal(SIGFPE, FPE_FLTINV, 0, sp)),
                 "Float invalid operation");
    EXPECT_STREQ(ExceptionName(ExceptionCodeForSignal(SIGILL, ILL_ILLOPC, 0, sp)),
                 "Illegal instruction");
    EXPECT_STREQ(ExceptionName(ExceptionCodeForSignal(SIGILL, ILL_PRVOPC, 0, sp)),
                 "Privileged instruction");
    EXPECT_STREQ(ExceptionName(ExceptionCodeForSignal(SIGBUS, BUS_ADRALN, 0, sp)),
                 "Data type misalignment");
    EXPECT_STREQ(ExceptionName(ExceptionCodeForSignal(SIGBUS, BUS_ADRERR, 0, sp)), "In page error");
    // An abort has no exception of its own, so its name is the fallback.
    EXPECT_STREQ(ExceptionName(ExceptionCodeForSignal(SIGABRT, SI_TKILL, 0, sp)), "Unknown")
        << "an escaped exception ends in an abort";
}

// The pattern comes from string 401. The address prints as at least eight lower-case hex digits,
// so 0xBEEF gets leading zeros. A wider address prints in full, so only the first 38 characters
// are compared.
TEST(FaultQuestion, TheStringTableQuestion) {
    const std::string pattern = LoadResString(401);
    char text[600];
    FormatFaultQuestion(text, sizeof text, pattern.c_str(), "Access violation", 0xBEEF);
    EXPECT_STREQ(text,
                 "Access violation Exception in Quillon at 0000beef\n\n"
                 "Do you want to create an bug report?");
    FormatFaultQuestion(text, sizeof text, pattern.c_str(), "Unknown", 0x7f0012345678);
    EXPECT_EQ(std::string(text).substr(0, 38), "Unknown Exception in Quillon at 7f0012");
}

// Output is cut to the buffer with room for the terminator: 12 bytes hold 11 characters. In the
// second pattern, "%%" gives "%", "%d" is copied unchanged, "%X" takes the number in upper case,
// and a trailing lone "%" stays as it is. The "n" argument is never used.
TEST(FaultQuestion, CutToTheBufferAndOddPatterns) {
    char text[12];
    FormatFaultQuestion(text, sizeof text, "%s at %08x", "Access violation", 1);
    EXPECT_STREQ(text, "Access viol");
    char other[40];
    FormatFaultQuestion(other, sizeof other, "100%% %d %X%", "n", 0xab);
    EXPECT_STREQ(other, "100% %d AB%");
}

// The eight fields are year, month, day of week counted from Sunday as 0, day, hour, minute,
// second and milliseconds. The epoch, a Thursday, gives 4 for the day of week. Nanoseconds are cut
// to milliseconds: 789000000 gives 789.
TEST(ReportHeaderTime, CivilDateOfTheEpochAndALeapDay) {
    std::uint16_t fields[8];
    SystemTimeFields(timespec{0, 0}, fields);
    EXPECT_EQ(std::vector<std::uint16_t>(fields, fields + 8),
              (std::vector<std::uint16_t>{1970, 1, 4, 1, 0, 0, 0, 0}));
    // 2024-02-29 23:59:58.789, a Thursday.
    SystemTimeFields(timespec{1709251198, 789000000}, fields);
    EXPECT_EQ(std::vector<std::uint16_t>(fields, fields + 8),
              (std::vector<std::uint16_t>{2024, 2, 4, 29, 23, 59, 58, 789}));
    // 2000-03-01 00:00:00, a Wednesday after the century's leap day.
    SystemTimeFields(timespec{951868800, 0}, fields);
    EXPECT_EQ(std::vector<std::uint16_t>(fields, fields + 8),
              (std::vector<std::uint16_t>{2000, 3, 3, 1, 0, 0, 0, 0}));
}

// The version is cut so that a terminator still fits, keeping the first 19 characters here. The
// computer and user names must also end inside their arrays, whatever the machine supplies.
TEST(ReportHeaderTime, IdentityFieldsAreCutAndTerminated) {
    const ReportIdentity identity = ReadReportIdentity("1.2.3.4-and-a-very-long-tail");
    EXPECT_STREQ(identity.version, "1.2.3.4-and-a-very-");
    EXPECT_LT(std::strlen(identity.computerName), sizeof identity.computerName);
    EXPECT_LT(std::strlen(identity.userName), sizeof identity.userName);
}

// Create accepts the folder with or without a trailing slash. Each name is "PRB", four more
// characters and ".TMP", 11 characters in all, and two reports in one folder get different names.
TEST(ReportFileTest, NewNamesInTheFolder) {
    test::TempFolder folder;
    ReportFile first;
    ReportFile second;
    ASSERT_TRUE(first.Create((folder.path().string() + "/").c_str()));
    ASSERT_TRUE(second.Create(folder.path().c_str()));
    const fs::path a(first.path());
    const fs::path b(second.path());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), folder.path());
    EXPECT_EQ(a.filename().string().substr(0, 3), "PRB");
    EXPECT_EQ(a.extension(), ".TMP");
    EXPECT_EQ(a.filename().string().size(), 11u);
}

// Once Create has failed, writing and closing fail as well rather than acting on a file that does
// not exist.
TEST(ReportFileTest, NoFolderNoFile) {
    ReportFile file;
    EXPECT_FALSE(file.Create("/nonexistent-folder/below"));
    EXPECT_FALSE(file.WriteReportBlock("x", 1));
    EXPECT_FALSE(file.Close());
}

// The header is written raw. Passing true as the third argument puts a 4-byte little-endian length
// before the data, so the position is kHeaderSize + 4 + 3. RewriteHeader overwrites the start
// without changing the end: the file stays kHeaderSize + 7 bytes long, and frameCount 7 shows up
// at offset 500.
TEST(ReportFileTest, LengthPrefixAndHeaderRewrite) {
    test::TempFolder folder;
    ReportFile file;
    ASSERT_TRUE(file.Create(folder.path().c_str()));
    ReportHeader header;
    ASSERT_TRUE(file.WriteReportBlock(&header, sizeof header));
    ASSERT_TRUE(file.WriteReportBlock("abc", 3, true));
    EXPECT_EQ(file.position(), kHeaderSize + 4 + 3);
    header.frameCount = 7;
    ASSERT_TRUE(file.RewriteHeader(header));
    const std::string path = file.path();
    ASSERT_TRUE(file.Close());
    const std::string bytes = readAll(path);
    ASSERT_EQ(bytes.size(), kHeaderSize + 7u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x10\x02\0\0", 4));
    EXPECT_EQ(bytes.substr(500, 2), std::string("\x07\0", 2));
    EXPECT_EQ(bytes.substr(kHeaderSize), std::string("\x03\0\0\0abc", 7));
}

// A source that cannot be read fails only that block. The report is not dropped, nothing of the
// failed block reaches the file, and later blocks still land; the file holds only "next".
TEST(ReportFileTest, UnreadableSourceKeepsTheFile) {
    test::TempFolder folder;
    GuardedPages pages;
    ReportFile file;
    ASSERT_TRUE(file.Create(folder.path().c_str()));
    EXPECT_FALSE(file.WriteReportBlock(reinterpret_cast<const void*>(pages.guard()), 16));
    EXPECT_FALSE(file.dropped());
    EXPECT_TRUE(file.WriteReportBlock("next", 4));
    const std::string path = file.path();
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(readAll(path), "next");
}

// Runs in a child: a file-size limit makes the second block fail as a full
// disk would; exits 0 when the report was dropped as it should be, and the
// next report of the same process, with room again, is whole and counts its
// own bytes only.
[[noreturn]] void writePastTheSizeLimit(const fs::path& where) {
    // With SIGXFSZ ignored, a write past the size limit returns an error instead of killing the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The old soft limit is kept so that room can be given back for the second report.
    const rlim_t room = limit.rlim_cur;
    // With 100 bytes allowed, the 10-byte block fits and the 200-byte block cannot.
    limit.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ReportFile file;
    if (!file.Create(where.c_str()) || !file.WriteReportBlock("0123456789", 10)) {
        std::_Exit(3);
    }
    const std::string big(200, 'x');
    const bool second = file.WriteReportBlock(big.data(), 200);
    // One byte would still fit under the limit, so this write must fail because the report is
    // already dropped, not because of the limit.
    const bool third = file.WriteReportBlock("y", 1);
    // A dropped report makes Close return false and removes the file from disk.
    const bool gone = file.dropped() && !file.Close() && !fs::exists(file.path());
    if (!second && !third && gone) {
        limit.rlim_cur = room;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The same object starts afresh: a position of 3 shows the byte count did not carry over
        // the 10 bytes of the dropped report.
        const bool next = file.Create(where.c_str()) && file.WriteReportBlock("abc", 3) &&
                          file.position() == 3 && file.Close();
        std::_Exit(next ? 0 : 5);
    }
    // Exit codes 3, 4 and 5 tell which stage went wrong; only 0 passes.
    std::_Exit(4);
}

// Running in a child keeps the changed size limit and signal disposition out of the test process.
// Afterwards exactly one file must remain, holding "abc" with no length prefix.
TEST(ReportFileTest, AnyOtherWriteFailureDropsTheReportAndTheNextStartsAfresh) {
    test::TempFolder folder;
    EXPECT_EXIT(writePastTheSizeLimit(folder.path()), ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "the dropped report is deleted, the next one stays";
    EXPECT_EQ(readAll(fs::directory_iterator(folder.path())->path()), "abc");
}

// readable refuses everything until open succeeds. It accepts a whole page and refuses one byte
// more, which reaches the guard. It also refuses address 0, a zero length and a range that would
// wrap past the top of the address space.
TEST(MemoryProbeTest, ReadableAndGuardedMemory) {
    GuardedPages pages;
    MemoryProbe probe;
    EXPECT_FALSE(probe.readable(pages.readable(), 16)) << "not open yet";
    ASSERT_TRUE(probe.open());
    EXPECT_TRUE(probe.readable(pages.readable(), pages.page()));
    EXPECT_FALSE(probe.readable(pages.readable(), pages.page() + 1));
    EXPECT_FALSE(probe.readable(pages.guard(), 1));
    EXPECT_FALSE(probe.readable(0, 16));
    EXPECT_FALSE(probe.readable(pages.readable(), 0));
    EXPECT_FALSE(probe.readable(~std::uintptr_t{0} - 4, 16)) << "a range that wraps";
    // A big range goes through the pipe in parts and leaves it empty.
    std::vector<std::uint8_t> big(3 * MemoryProbe::kChunk + 5, 0x5A);
    // Over three chunks and a bit, so the probe takes this range in four parts.
    EXPECT_TRUE(probe.readable(reinterpret_cast<std::uintptr_t>(big.data()), big.size()));

    std::uint8_t out[64] = {};
    // copy returns how many bytes it copied: starting 10 bytes before the guard, fewer than 64 can
    // be read.
    EXPECT_LT(probe.copy(pages.guard() - 10, 64, out), 64u);
    EXPECT_EQ(probe.copy(pages.readable() + 3, 4, out), 4u);
    // The fill pattern puts value 3 at offset 3, so the copy started at the right byte.
    EXPECT_EQ(out[0], 3);
}

// Each test gets an open probe, a new report file and a zeroed context, so every register not set
// reads 0.
class RegisterDumps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(probe_.open());
        ASSERT_TRUE(file_.Create(folder_.path().c_str()));
        std::memset(&context_, 0, sizeof context_);
    }
    void set(int reg, std::uintptr_t value) {
        context_.uc_mcontext.gregs[reg] = static_cast<greg_t>(value);
    }
    // Closes the report and reads it back, so a test can call it only once.
    std::string written() {
        const std::string path = file_.path();
        file_.Close();
        return readAll(path);
    }

    test::TempFolder folder_;
    MemoryProbe probe_;
    // Declared after folder_ and so destroyed before it: the file is closed before the temporary
    // folder goes.
    ReportFile file_;
    ucontext_t context_;
    GuardedPages pages_;
};

// Of the six registers set, only RBX and RIP get records, written in that order. Each record
// covers 512 bytes starting 256 before the value. RBX at offset 1024 dumps from offset 768, whose
// byte is 768 mod 256 = 0. RCX at 100 bytes before the guard would reach past it and gets no
// record.
TEST_F(RegisterDumps, OnlyReadableUserAddressesGetARecord) {
    // RAX = 0 as after a null dereference; RBX in the middle of the readable
    // page; RCX too close to the guard; RSI below 64 KiB; RDI beyond user
    // space; RIP 256 bytes into the page, so its dump starts right there.
    set(REG_RAX, 0);
    set(REG_RBX, pages_.readable() + 1024);
    set(REG_RCX, pages_.guard() - 100);
    set(REG_RSI, 0x8000);
    set(REG_RDI, 0xFFFF800000001000);
    set(REG_RIP, pages_.readable() + 256);
    const std::uint16_t count = DumpRegisterMemory(context_, probe_, file_);
    const std::string bytes = written();
    // The file holds only the records, with no length prefixes, so its size is an exact multiple
    // of the record size.
    ASSERT_EQ(bytes.size(), count * sizeof(MemoryDumpRecord));
    ASSERT_EQ(count, 2);
    MemoryDumpRecord first;
    std::memcpy(&first, bytes.data(), sizeof first);
    EXPECT_EQ(first.length, 512);
    EXPECT_EQ(first.registerId, kRbx);
    EXPECT_EQ(first.value, pages_.readable() + 1024);
    EXPECT_EQ(first.bytes[0], static_cast<std::uint8_t>(1024 - 256));
    MemoryDumpRecord second;
    std::memcpy(&second, bytes.data() + sizeof first, sizeof second);
    EXPECT_EQ(second.registerId, kRip);
    EXPECT_EQ(second.bytes[0], 0);
}

}  // namespace
}  // namespace kel::diag::report

namespace kel::diag::report {
namespace {

// Stands in for a user declining the question; the text shown is ignored.
bool answerNo(const char*) {
    return false;
}

// Outside a signal handler the unwinder never meets the context's program
// counter: the report then holds the context's own frame alone.
TEST(WriteProblemReportTest, OutcomesAndTheFallbackFrame) {
    // getcontext captures a context outside any fault, and the reporter path names a program that
    // does not exist.
    test::TempFolder folder;
    ucontext_t context;
    ASSERT_EQ(::getcontext(&context), 0);
    const FaultState fault{SIGSEGV, SEGV_MAPERR, 0, &context};
    MemoryProbe probe;
    ASSERT_TRUE(probe.open());
    ReportSetup setup;
    std::strcpy(setup.folder, folder.path().c_str());
    std::strcpy(setup.reporter, (folder.path() / "missing-reporter").c_str());

    ReportFile written;
    EXPECT_EQ(WriteProblemReport(fault, setup, probe, written), ReportOutcome::Written);
    const std::string bytes = readAll(written.path());
    ReportHeader header;
    ASSERT_GT(bytes.size(), sizeof header);
    std::memcpy(&header, bytes.data(), sizeof header);
    EXPECT_EQ(header.frameCount, 1);
    FrameRecord frame;
    // Frame records follow the memory dump records, so the first frame sits at dumpOffset plus
    // dumpCount records.
    const std::size_t frameAt = header.dumpOffset + header.dumpCount * sizeof(MemoryDumpRecord);
    ASSERT_GE(bytes.size(), frameAt + sizeof frame);
    std::memcpy(&frame, bytes.data() + frameAt, sizeof frame);
    EXPECT_EQ(frame.pc.offset, static_cast<std::uint64_t>(context.uc_mcontext.gregs[REG_RIP]));
    // The report must end right after the single frame and its dataLength bytes of data.
    EXPECT_EQ(bytes.size(), frameAt + sizeof frame + frame.dataLength);

    setup.ask = answerNo;
    ReportFile unwanted;
    // When ask answers no, the outcome is NotWanted.
    EXPECT_EQ(WriteProblemReport(fault, setup, probe, unwanted), ReportOutcome::NotWanted);
    setup.ask = nullptr;
    std::strcpy(setup.folder, "/nonexistent-folder");
    ReportFile nowhere;
    // A folder that does not exist gives NoFile.
    EXPECT_EQ(WriteProblemReport(fault, setup, probe, nowhere), ReportOutcome::NoFile);
    // Only the first report is left in the folder, so the declined report leaves no file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kel::diag::report

extern "C" void KelReportTestFault(volatile int* target);

namespace kel::diag::report {
namespace {

// Not exported: its module is known, its name is not.
__attribute__((noinline)) int hiddenFunction(int value) {
    // An empty asm with a memory clobber acts as a compiler barrier inside the function body.
    asm volatile("" ::: "memory");
    return value + 1;
}

void* vdsoFunction() {
    // RTLD_NOLOAD returns a handle only for a module already mapped, so nothing new is loaded. A
    // null result fails the test's address check.
    void* vdso = ::dlopen("linux-vdso.so.1", RTLD_LAZY | RTLD_NOLOAD);
    return vdso != nullptr ? ::dlsym(vdso, "__vdso_clock_gettime") : nullptr;
}

// The loader's own lookup, outside a fault, is the reference for the names
// read from its tables: the program (its modules are placed anywhere), a
// shared library, the C++ runtime and the kernel's module, whose dynamic
// section the loader leaves as it was linked.
TEST(LocateCodeTest, NamesWhatTheLoadersOwnLookupNames) {
    const struct {
        const char* what;
        void* address;
    } kCases[] = {
        {"exported program function", reinterpret_cast<void*>(&KelReportTestFault)},
        {"hidden program function", reinterpret_cast<void*>(&hiddenFunction)},
        {"C library", reinterpret_cast<void*>(&::getpid)},
        {"C++ runtime", reinterpret_cast<void*>(&std::terminate)},
        {"kernel module", vdsoFunction()},
    };
    for (const auto& entry : kCases) {
        ASSERT_NE(entry.address, nullptr) << entry.what;
        // The start and a byte inside, as a return address would be.
        for (std::uintptr_t offset : {0, 1}) {
            SCOPED_TRACE(std::string(entry.what) + " + " + std::to_string(offset));
            const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(entry.address) + offset;
            Dl_info expected{};
            // The loader's dladdr answer is the reference for each address.
            ASSERT_NE(::dladdr(reinterpret_cast<void*>(address), &expected), 0);
            CodeLocation location;
            ASSERT_TRUE(LocateCode(address, location));
            EXPECT_EQ(location.moduleBase, reinterpret_cast<std::uintptr_t>(expected.dli_fbase));
            ASSERT_NE(location.modulePath, nullptr);
            EXPECT_STREQ(location.modulePath, expected.dli_fname);
            // When dladdr finds no symbol, as for the hidden function, LocateCode must not name
            // one either.
            if (expected.dli_sname == nullptr) {
                EXPECT_EQ(location.function, nullptr);
                continue;
            }
            ASSERT_NE(location.function, nullptr);
            // The name comes as a pointer and a length, so it is compared as a string of that
            // length.
            EXPECT_EQ(std::string(location.function, location.functionLength), expected.dli_sname);
            EXPECT_EQ(location.functionStart, reinterpret_cast<std::uintptr_t>(expected.dli_saddr));
        }
    }
    EXPECT_EQ(hiddenFunction(1), 2);
}

// Heap memory and address 0 lie in no module, so LocateCode returns false for both.
TEST(LocateCodeTest, AnAddressOutsideEveryModuleIsNotFound) {
    const std::vector<int> heap(16);
    CodeLocation location;
    EXPECT_FALSE(LocateCode(reinterpret_cast<std::uintptr_t>(heap.data()), location));
    EXPECT_FALSE(LocateCode(0, location));
}

}  // namespace
}  // namespace kel::diag::report
