#include "fatal_error.h"

#include <algorithm>

#include "diagnostic.h"
#include "locus.h"
#include "output_unit.h"
#include "platform.h"

namespace {

bool failure_flag = false;

const char* standard_message(int code) {
    switch (code) {
    case 203: return "File already opened in another unit";
    case 206: return "Incorrect ACTION specified";
    case 216: return "Writing more data than the record size (RECL)";
    }
    return "Unknown error code";
}

}  // namespace

void recursion_check() {
    if (failure_flag) platform_exit(exit_second_failure);
    failure_flag = true;
}

const char* get_oserror() { return platform_error_text(); }

void os_error(const char* text) {
    recursion_check();
    // The locus is shown as it stood when the failure arose, but closing the
    // units releases the name it points to: keep a copy. A unit's name is at
    // most 259 bytes; with no unit there is none, and no pointer to copy from.
    locus_state at = locus;
    char unit_name[max_unit_name];
    const size_t name_length = std::min(at.unit_name.size(), sizeof unit_name);
    std::copy_n(at.unit_name.data(), name_length, unit_name);
    at.unit_name = {unit_name, name_length};
    close_all_units();
    show_locus(at);
    diag_write("Operating system error: ");
    diag_write(get_oserror());
    diag_write("\n");
    diag_write(text);
    diag_write("\n");
    platform_exit(exit_os_error);
}

void runtime_error(const char* text) {
    recursion_check();
    show_locus();
    close_all_units();
    diag_write("Calcon runtime error: ");
    diag_write(text);
    diag_write("\n");
    platform_exit(exit_runtime_error);
}

void internal_error(const char* text) {
    recursion_check();
    show_locus();
    diag_write("Internal Error: ");
    diag_write(text);
    diag_write("\n");
    platform_exit(exit_internal_error);
}

void generate_error(int code, const char* text) {
    if (!text) text = code == 1 ? get_oserror() : standard_message(code);
    runtime_error(text);
}

const char* exception_name(uint32_t exception) {
    switch (exception) {
    case 0x80000002: return "Data alignment";
    case 0x80000003: return "Breakpoint";
    case 0x80000004: return "Single Step";
    case 0xC0000005: return "Access Violation";
    case 0xC0000006: return "Page error";
    case 0xC000001D: return "Illegal instruction";
    case 0xC0000025: return "Noncontinuable exception";
    case 0xC0000026: return "Invalid disposition";
    case 0xC000008C: return "Subscript out of range";
    case 0xC000008D: return "Denormal operand";
    case 0xC000008E: return "Division by zero";
    case 0xC000008F: return "Inexact result";
    case 0xC0000090: return "Invalid operation";
    case 0xC0000091: return "Overflow";
    case 0xC0000092: return "FP stack overflow";
    case 0xC0000093: return "Underflow";
    case 0xC0000094: return "Integer division by zero";
    case 0xC0000095: return "Integer overflow";
    case 0xC0000096: return "Privileged instruction";
    case 0xC00000FD: return "Stack overflow";
    }
    return nullptr;
}

void handle_fpe(uint32_t exception) {
    diag_write("Exception: ");
    if (const char* name = exception_name(exception)) {
        diag_write(name);
    } else {
        diag_write("Unknown exception 0x");
        diag_write_hex(exception);
    }
    diag_write("\n");
    show_locus();
    // Not close_all_units: a fault often follows a stray store into the
    // heap's bookkeeping, and releasing a unit's block could then abort the
    // run before the later units' records are out.
    close_all_handles();
    platform_exit_now(exit_exception);
}
