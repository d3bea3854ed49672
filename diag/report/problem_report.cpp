/*
 * Turns a fault into a problem report: WriteProblemReport may first ask the user, with a question
 * that FormatFaultQuestion builds from the setup's pattern. It then fills the ReportFile in a
 * fixed order, patches the header's counts and, once the file closes complete, passes its path to
 * StartReporter, which launches the outside program in a forked child. The question is written
 * through a bounded Output cursor, so it can never run past the caller's buffer.
 */
#include "diag/report/problem_report.h"

#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "diag/report/exception_names.h"
#include "diag/report/register_dumps.h"
#include "diag/report/stack_walk.h"

extern char** environ;

namespace kel::diag::report {
namespace {

// Bounded cursor: characters that would pass `end` are dropped without notice, and the byte at
// `end` stays free for the terminator written at `at`.
struct Output {
    char* at;
    char* end;  // room for the terminator stays behind it
    void put(char c) {
        if (at < end) {
            *at++ = c;
        }
    }
};

void putHex(Output& out, std::uint64_t value, int width, bool zeros, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[16];
    int length = 0;
    // Digits come out least significant first and are emitted in reverse; the do-while makes 0
    // give "0", and 16 slots hold any 64-bit value.
    do {
        text[length++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    // Padding counts from the digit count: width 8 and value 0x1234 give four pad characters and
    // then "1234", while a width below the digit count adds none.
    for (int pad = length; pad < width; ++pad) {
        out.put(zeros ? '0' : ' ');
    }
    while (length > 0) {
        out.put(text[--length]);
    }
}

}  // namespace

void FormatFaultQuestion(char* out, std::size_t size, const char* pattern, const char* name,
                         std::uint64_t address) {
    if (size == 0) {
        return;
    }
    Output output{out, out + size - 1};
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p != '%') {
            output.put(*p);
            continue;
        }
        // A leading '0' selects zero padding and the digits that follow form the width, so "%08x"
        // gives zeros with width 8; `start` stays on the '%' so that an unknown directive can be
        // echoed.
        const char* start = p++;
        const bool zeros = *p == '0';
        int width = 0;
        while (*p >= '0' && *p <= '9') {
            width = width * 10 + (*p++ - '0');
        }
        if (*p == 's') {
            for (const char* n = name; *n != '\0'; ++n) {
                output.put(*n);
            }
        } else if (*p == 'x' || *p == 'X') {
            putHex(output, address, width, zeros, *p == 'X');
        } else if (*p == '%') {
            output.put('%');
        } else {
            // Not one this question uses: shown as written.
            for (const char* q = start; q <= p && *q != '\0'; ++q) {
                output.put(*q);
            }
            // A pattern ending in a lone '%' leaves p on the terminator; breaking here keeps the
            // loop's ++p from stepping past it.
            if (*p == '\0') {
                break;
            }
        }
    }
    *output.at = '\0';
}

void StartReporter(const char* program, const char* argument) {
    // _Fork runs no fork handlers: the fault may have happened inside one of
    // the locks they take.
    const pid_t child = ::_Fork();
    if (child != 0) {
        return;
    }
    // The signal mask of the handler would go on into the program.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setsid();
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    char* const argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    ::execve(program, argv, environ);
    ::_exit(127);
}

ReportOutcome WriteProblemReport(const FaultState& fault, const ReportSetup& setup,
                                 MemoryProbe& probe, ReportFile& file) {
    const ExceptionRecord exception = MakeExceptionRecord(fault);
    if (setup.ask != nullptr) {
        // The pattern's full size plus 64 bytes leaves room for the exception name and the hex
        // address; anything longer is cut.
        char question[sizeof setup.questionPattern + 64];
        FormatFaultQuestion(question, sizeof question, setup.questionPattern,
                            ExceptionName(exception.code), exception.address);
        if (!setup.ask(question)) {
            return ReportOutcome::NotWanted;
        }
    }
    if (!file.Create(setup.folder)) {
        return ReportOutcome::NoFile;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    ReportHeader header = MakeReportHeader(setup.identity, now);
    // The header is written first, with zero counts, so it sits at offset 0, where RewriteHeader
    // overwrites it later; only the next two blocks carry their lengths.
    file.WriteReportBlock(&header, sizeof header);
    file.WriteReportBlock(&exception, sizeof exception, true);
    const ThreadContext context = MakeThreadContext(*fault.context);
    file.WriteReportBlock(&context, sizeof context, true);
    // The dumps begin right after the context block, so the offset is taken before
    // DumpRegisterMemory writes anything.
    header.dumpOffset = static_cast<std::uint32_t>(file.position());
    header.dumpCount = DumpRegisterMemory(*fault.context, probe, file);
    header.frameCount = WriteStackFrames(*fault.context, probe, file);
    file.RewriteHeader(header);
    if (!file.Close()) {
        return ReportOutcome::Dropped;
    }
    // Only a report that closed complete is handed on, and this call does not wait for the
    // reporter.
    StartReporter(setup.reporter, file.path());
    return ReportOutcome::Written;
}

}  // namespace kel::diag::report
