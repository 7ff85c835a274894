// The one place that talks to the operating system. The rest of the runtime
// library reaches files, standard streams, the heap, signals and the
// floating-point control registers only through these functions; the build's
// start check and the tests reach the system themselves.
#pragma once

#include <cstddef>
#include <cstdint>

using platform_handle = int;

// The standard streams' handles: input, output, error.
constexpr platform_handle platform_stdin = 0;
constexpr platform_handle platform_stdout = 1;
constexpr platform_handle platform_stderr = 2;

// Makes the process safe to run whatever state it was started in: a closed
// standard descriptor is put on /dev/null, so that no file opened later takes
// its number, and a broken pipe or a file-size limit becomes a refused write
// instead of a signal.
void platform_start();

// Files. A failing call records its error for platform_error_text().
bool platform_file_is_read_only(const char* name);
// What an open found: the handle, -1 on failure, and whether the unit on it
// can take no record.
struct platform_file {
    platform_handle handle;
    bool read_only;
};
// Opens the name for writing, creating the file when missing. A name found
// read-only is only named, and what the open finds there decides between a
// failure and a read-only unit: a directory or a socket fails with the error
// that an open for writing gives this user, anything else gives a read-only
// unit. Nothing there at the open (a file gone in the meantime, a link whose
// end is missing): the open creates the file, and only a file that it made
// is writable.
platform_file platform_open(const char* name, bool found_read_only);
// A regular file: its handle can be moved and its end set. Pipes, FIFOs,
// terminals and other devices take their bytes in the order written.
bool platform_has_positions(platform_handle handle);
int64_t platform_seek(platform_handle handle, int64_t offset);     // from the start; -1 on failure
bool platform_set_end(platform_handle handle, int64_t length);
// Bytes taken, -1 on failure; waits while a non-blocking handle takes none.
int64_t platform_write(platform_handle handle, const void* bytes, size_t count);
void platform_close(platform_handle handle);

// The system's text for the last recorded error.
const char* platform_error_text();
// Records the system's file-not-found error as the last one.
void platform_record_not_found();

// Heap. A refusal records the system's out-of-memory error.
void* platform_alloc(size_t size);
void* platform_alloc_zeroed(size_t size);
void* platform_realloc(void* block, size_t size);
void platform_free(void* block);

// x87 control word 0x037F and MXCSR 0x1F80: 64-bit significand, round to
// nearest even, every exception masked, every flag clear.
void platform_set_fp_environment();

// Processor faults arrive as signals; the handler gets the exception code
// that platform_fault_code() gives the signal. It runs on its own stack, so
// that a stack overflow can be reported too. The same signals sent by a
// process are no faults: they end the run by the signal, and the handler is
// not called.
void platform_install_fault_handler(void (*handler)(uint32_t code));
uint32_t platform_fault_code(int signal_number, int signal_code, bool stack_overflow);
// Whether a fault at address, with the stack pointer where the fault left
// it, is the stack running out of room below stack_top; unmapped: the
// address has no mapping (not a page that refused the access).
bool platform_is_stack_overflow(uintptr_t address, bool unmapped, uintptr_t stack_pointer, uintptr_t stack_top);

[[noreturn]] void platform_exit(int status);
[[noreturn]] void platform_exit_now(int status);  // safe inside a fault handler
