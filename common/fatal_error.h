// The ways a run ends when the shared layer cannot go on. Each writes its
// diagnostic to standard error and ends the process with its own status.
#pragma once

#include <cstdint>

enum exit_status : int {
    exit_normal = 0,
    exit_os_error = 1,        // the heap refused memory
    exit_runtime_error = 2,   // an input or output statement failed
    exit_internal_error = 3,  // a temporary block outlived the main procedure
    exit_second_failure = 4,  // a failure arose while one was being reported
    exit_exception = 95,      // a processor exception
};

[[noreturn]] void os_error(const char* text);
[[noreturn]] void runtime_error(const char* text);
[[noreturn]] void internal_error(const char* text);
// text may be null: code 1 then reports the system's text, other codes their
// standard message.
[[noreturn]] void generate_error(int code, const char* text = nullptr);

// Ends the run at once with status 4 when a fatal failure is already being
// reported; otherwise marks that one is.
void recursion_check();

const char* get_oserror();

// The last-chance handler for processor exceptions.
void handle_fpe(uint32_t exception);
// The name handle_fpe writes for an exception code; null for a code it does
// not know, which it writes in hexadecimal instead.
const char* exception_name(uint32_t exception);
