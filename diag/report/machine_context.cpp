/*
 * Reads x86-64 registers out of the ucontext the kernel gave the signal handler, and builds the
 * report's records from it. MakeExceptionRecord passes the stack pointer to ExceptionCodeForSignal
 * so that a stack overflow can be told apart from an access violation. It records the signal, its
 * code, the fault address and, for SIGSEGV, the kind of access. MakeThreadContext copies the
 * general registers and the float state whole.
 */
#include "diag/report/machine_context.h"

#include <csignal>
#include <cstring>

#include "diag/report/exception_names.h"

namespace kel::diag::report {
namespace {

std::uintptr_t reg(const ucontext_t& context, int index) {
    return static_cast<std::uintptr_t>(context.uc_mcontext.gregs[index]);
}

// The page-fault error code's write and instruction-fetch bits.
constexpr std::uint64_t kPageFaultWrite = 0x2;
constexpr std::uint64_t kPageFaultFetch = 0x10;

// The page-fault error code is read from REG_ERR. The fetch bit is tested first, so a fetch yields
// 8 even if the write bit is also set; a write yields 1 and a read yields 0.
std::uint64_t accessKind(const ucontext_t& context) {
    const std::uint64_t error = reg(context, REG_ERR);
    if (error & kPageFaultFetch) {
        return 8;
    }
    return (error & kPageFaultWrite) ? 1 : 0;
}

}  // namespace

std::uintptr_t ProgramCounter(const ucontext_t& context) {
    return reg(context, REG_RIP);
}
std::uintptr_t StackPointer(const ucontext_t& context) {
    return reg(context, REG_RSP);
}
std::uintptr_t FramePointer(const ucontext_t& context) {
    return reg(context, REG_RBP);
}

std::uintptr_t RegisterValue(const ucontext_t& context, RegisterId id) {
    switch (id) {
        case kRax:
            return reg(context, REG_RAX);
        case kRbx:
            return reg(context, REG_RBX);
        case kRcx:
            return reg(context, REG_RCX);
        case kRdx:
            return reg(context, REG_RDX);
        case kRsi:
            return reg(context, REG_RSI);
        case kRdi:
            return reg(context, REG_RDI);
        case kRbp:
            return reg(context, REG_RBP);
        case kRip:
            return reg(context, REG_RIP);
        case kRsp:
            return reg(context, REG_RSP);
    }
    // Reached only for an id outside the enum's named values.
    return 0;
}

ExceptionRecord MakeExceptionRecord(const FaultState& fault) {
    ExceptionRecord record;
    // Without a context, both the program counter and the stack pointer are taken as 0.
    const std::uintptr_t pc = fault.context ? ProgramCounter(*fault.context) : 0;
    const std::uintptr_t sp = fault.context ? StackPointer(*fault.context) : 0;
    record.code = ExceptionCodeForSignal(fault.signal, fault.signalCode, fault.faultAddress, sp);
    record.flags = kNonContinuable;
    record.address = pc;
    record.parameterCount = 4;
    record.parameters[0] = static_cast<std::uint64_t>(fault.signal);
    // Casting through uint32_t zero-extends, so a code of -1 is stored as 0xFFFFFFFF rather than
    // sign-extended to 64 bits.
    record.parameters[1] = static_cast<std::uint64_t>(static_cast<std::uint32_t>(fault.signalCode));
    record.parameters[2] = fault.faultAddress;
    record.parameters[3] =
        fault.signal == SIGSEGV && fault.context != nullptr ? accessKind(*fault.context) : 0;
    return record;
}

ThreadContext MakeThreadContext(const ucontext_t& context) {
    ThreadContext out;
    static_assert(sizeof out.registers == sizeof context.uc_mcontext.gregs);
    std::memcpy(out.registers, context.uc_mcontext.gregs, sizeof out.registers);
    // With no float state in the context, floatState keeps whatever ThreadContext's construction
    // gave it.
    if (context.uc_mcontext.fpregs != nullptr) {
        static_assert(sizeof out.floatState == sizeof *context.uc_mcontext.fpregs);
        std::memcpy(out.floatState, context.uc_mcontext.fpregs, sizeof out.floatState);
    }
    return out;
}

}  // namespace kel::diag::report
