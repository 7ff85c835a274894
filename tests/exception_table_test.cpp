// The last-chance handler's text for every exception code it names and for
// codes it does not, which code each processor fault signal stands for, and
// the standard messages of the run-time error codes.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <string_view>

#include "fatal_error.h"
#include "platform.h"

namespace {

struct named_exception {
    uint32_t code;
    const char* name;
};

const named_exception named_exceptions[] = {
    {0x80000002, "Data alignment"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single Step"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "Page error"},
    {0xC000001D, "Illegal instruction"},
    {0xC0000025, "Noncontinuable exception"},
    {0xC0000026, "Invalid disposition"},
    {0xC000008C, "Subscript out of range"},
    {0xC000008D, "Denormal operand"},
    {0xC000008E, "Division by zero"},
    {0xC000008F, "Inexact result"},
    {0xC0000090, "Invalid operation"},
    {0xC0000091, "Overflow"},
    {0xC0000092, "FP stack overflow"},
    {0xC0000093, "Underflow"},
    {0xC0000094, "Integer division by zero"},
    {0xC0000095, "Integer overflow"},
    {0xC0000096, "Privileged instruction"},
    {0xC00000FD, "Stack overflow"},
};

// Codes the table does not name: hexadecimal, capitals, no leading zeros.
const named_exception unknown_exceptions[] = {
    {0xBAD, "Unknown exception 0xBAD"},
    {0x0, "Unknown exception 0x0"},
    {0xC0000001, "Unknown exception 0xC0000001"},  // between two named codes
    {0xE000080E, "Unknown exception 0xE000080E"},  // a fault signal the table lacks
};

// What handle_fpe writes with no statement in progress: the name, then only
// the no-traceback line; then the run ends with status 95. None of the texts
// holds a character that a regular expression reads as special.
std::string handler_output(const std::string& name) {
    return "^Exception: " + name + "\nTraceback: not available, the program was built without call tracing\n$";
}

TEST(exception_table, names_every_code_it_knows) {
    for (const named_exception& exception : named_exceptions) {
        SCOPED_TRACE(exception.name);
        EXPECT_EXIT(handle_fpe(exception.code), testing::ExitedWithCode(95), handler_output(exception.name));
    }
}

TEST(exception_table, writes_any_other_code_in_hexadecimal) {
    for (const named_exception& exception : unknown_exceptions) {
        SCOPED_TRACE(exception.name);
        EXPECT_EQ(exception_name(exception.code), nullptr);
        EXPECT_EXIT(handle_fpe(exception.code), testing::ExitedWithCode(95), handler_output(exception.name));
    }
}

struct standard_message {
    int code;
    const char* message;
};

// generate_error without a text reports its code's standard message; a code
// that has none reports "Unknown error code".
const standard_message standard_messages[] = {
    {203, "File already opened in another unit"},
    {206, "Incorrect ACTION specified"},
    {216, "Writing more data than the record size (RECL)"},
    {0, "Unknown error code"},
    {2, "Unknown error code"},
    {205, "Unknown error code"},
    {-206, "Unknown error code"},
};

// The whole of standard error, as a regular expression that matches only it.
std::string whole_output(const std::string& text) {
    std::string pattern = "^";
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    pattern += '$';
    return pattern;
}

TEST(error_code_table, reports_the_standard_message_of_a_code_without_a_text) {
    for (const standard_message& c : standard_messages) {
        SCOPED_TRACE(c.code);
        const std::string diagnostic = "Traceback: not available, the program was built without call tracing\n"
                                       "Calcon runtime error: " + std::string(c.message) + "\n";
        EXPECT_EXIT(generate_error(c.code), testing::ExitedWithCode(2), whole_output(diagnostic));
    }
}

struct fault_case {
    int signal;
    int signal_code;
    bool stack_overflow;
    uint32_t code;
};

const fault_case fault_cases[] = {
    {SIGSEGV, SEGV_MAPERR, false, 0xC0000005},
    {SIGSEGV, SEGV_ACCERR, false, 0xC0000005},
    {SIGSEGV, SI_KERNEL, false, 0xC0000005},  // a general protection fault
    {SIGSEGV, SEGV_MAPERR, true, 0xC00000FD},
    {SIGSEGV, SEGV_ACCERR, true, 0xC00000FD},
    {SIGBUS, BUS_ADRALN, false, 0x80000002},
    {SIGBUS, BUS_ADRERR, false, 0xC0000006},
    {SIGBUS, BUS_OBJERR, false, 0xC0000006},
    {SIGILL, ILL_ILLOPC, false, 0xC000001D},
    {SIGILL, ILL_ILLOPN, false, 0xC000001D},
    {SIGILL, ILL_PRVOPC, false, 0xC0000096},
    {SIGILL, ILL_PRVREG, false, 0xC0000096},
    {SIGTRAP, TRAP_TRACE, false, 0x80000004},
    {SIGTRAP, TRAP_BRKPT, false, 0x80000003},
    {SIGTRAP, SI_KERNEL, false, 0x80000003},  // int3
    {SIGFPE, FPE_INTDIV, false, 0xC0000094},
    {SIGFPE, FPE_INTOVF, false, 0xC0000095},
    {SIGFPE, FPE_FLTDIV, false, 0xC000008E},
    {SIGFPE, FPE_FLTOVF, false, 0xC0000091},
    {SIGFPE, FPE_FLTUND, false, 0xC0000093},
    {SIGFPE, FPE_FLTRES, false, 0xC000008F},
    {SIGFPE, FPE_FLTINV, false, 0xC0000090},
    {SIGFPE, FPE_FLTSUB, false, 0xC000008C},
    {SIGFPE, 14, false, 0xE000080E},  // FPE_FLTUNK, which the table lacks
};

TEST(fault_signal, stands_for_its_exception_code) {
    for (const fault_case& c : fault_cases) {
        SCOPED_TRACE(std::string(sigabbrev_np(c.signal)) + " code " + std::to_string(c.signal_code) +
                     (c.stack_overflow ? " where the stack could not grow" : ""));
        EXPECT_EQ(platform_fault_code(c.signal, c.signal_code, c.stack_overflow), c.code);
    }
}

// Where a fault lies against the stack pointer that it interrupted tells a
// stack overflow: at or just below the pointer, or inside a frame just made
// above it, but not far below it, nor outside the stack; and only on an
// address with no mapping, never on a page that refused the access.
struct stack_fault_case {
    const char* where;
    intptr_t from_stack_pointer;
    bool unmapped;
    bool overflow;
};

const stack_fault_case stack_fault_cases[] = {
    {"a call's return address", -8, true, true},
    {"a leaf function's red zone", -128, true, true},
    {"the far end of the room left below", -64 * 1024, true, true},
    {"beyond that room", -64 * 1024 - 1, true, false},
    {"a heap or null address far below", -(intptr_t(1) << 30), true, false},
    {"inside a frame just made", 100000, true, true},
    {"above the top of the stack", 1 << 21, true, false},
    {"a mapped page at the stack pointer", 0, false, false},
    {"a mapped page inside a frame", 4096, false, false},
    {"a mapped page just below", -8, false, false},
};

TEST(fault_address, tells_a_stack_overflow_from_the_stack_pointer) {
    const uintptr_t stack_pointer = uintptr_t(1) << 40;
    const uintptr_t stack_top = stack_pointer + (1 << 20);
    for (const stack_fault_case& c : stack_fault_cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(platform_is_stack_overflow(stack_pointer + uintptr_t(c.from_stack_pointer), c.unmapped, stack_pointer,
                                             stack_top),
                  c.overflow);
    }
}

}  // namespace
