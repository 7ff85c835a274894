// Reaches the fatal paths of the run frame that no program reaches by
// itself. Started as "fault_probe CASE"; each case is one main procedure.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "fatal_error.h"
#include "heap_block.h"
#include "list_record.h"
#include "output_unit.h"
#include "probe_loci.h"
#include "run_frame.h"

namespace {

using namespace fault_probe_locus;

void write_record(int64_t unit, int line, std::string_view text) {
    list_write_begin(unit, {source, line});
    list_write_text(text.data(), text.size());
    list_write_end();
}

// Unit 1 open on probe.txt with three records, the last two still in its
// buffer, and a statement on it begun: what a fault interrupts.
void statement_in_progress_on_file() {
    open_output_unit(1, "probe.txt", {source, open_line});
    for (std::string_view text : {"one", "two", "three"}) write_record(1, write_line, text);
    list_write_begin(1, {source, in_progress_line});
}

void temporary_block_held() {
    open_output_unit(1, "probe.txt", {source, open_line});
    write_record(1, write_line, "one");
    write_record(1, write_line, "two");
    close_output_unit(1, {source, close_line});
    write_record(standard_output_unit, standard_output_line, "done");
    temp_alloc(64);  // never released
}

// The last statement before the end-of-run check is an open, or a close:
// each clears the locus when it completes, so the check shows none.
void block_held_after_open() {
    open_output_unit(1, "probe.txt", {source, open_line});
    temp_alloc(64);  // never released
}

void block_held_after_close() {
    open_output_unit(1, "probe.txt", {source, open_line});
    write_record(1, write_line, "one");
    close_output_unit(1, {source, close_line});
    temp_alloc(64);  // never released
}

// The same with the unit left open, two records still pending on it: the
// end-of-run check ends the run without writing them.
void block_held_with_records_pending() {
    open_output_unit(1, "probe.txt", {source, open_line});
    for (std::string_view text : {"one", "two", "three"}) write_record(1, write_line, text);
    temp_alloc(64);  // never released
}

// A failure already being reported: the next fatal path ends the run at once.
void second_failure(void (*fatal_path)()) {
    open_output_unit(1, "probe.txt", {source, open_line});
    write_record(1, write_line, "one");
    list_write_begin(1, {source, in_progress_line});
    recursion_check();
    fatal_path();
}

// The faults below are the point of the probe: the sanitizers must not catch
// them first.
#define UNSANITIZED __attribute__((noinline, no_sanitize("address", "undefined")))

UNSANITIZED void access_violation() {
    statement_in_progress_on_file();
    volatile int* volatile target = nullptr;
    *target = 1;
}

// A fault while a failure is being reported still gets its diagnostic: the
// exception path does not use the failure flag.
UNSANITIZED void access_violation_while_failing() {
    statement_in_progress_on_file();
    recursion_check();
    volatile int* volatile target = nullptr;
    *target = 1;
}

UNSANITIZED void integer_division() {
    // Not 1 / zero: the compiler turns that into a comparison.
    volatile int dividend = 7, zero = 0;
    volatile int quotient = dividend / zero;
    (void)quotient;
}

UNSANITIZED void breakpoint() {
    statement_in_progress_on_file();
    __asm__ volatile("int3");
}

UNSANITIZED void illegal_instruction() { __asm__ volatile("ud2"); }

// A read from a mapped page that lies wholly behind the end of its file.
UNSANITIZED void page_error() {
    const int fd = open("mapped.bin", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    unlink("mapped.bin");
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    volatile char value = *static_cast<volatile char*>(page);
    (void)value;
}

// Records pending on units 1 and 2, then a stray store over the word that
// the C library keeps in front of unit 1's block (its size, which it checks
// when the block is released), then a fault: what follows a store through a
// wild pointer.
UNSANITIZED void fault_after_a_stray_store() {
    open_output_unit(2, "second.txt", {source, open_line});
    for (std::string_view text : {"first", "second"}) write_record(2, write_line, text);
    statement_in_progress_on_file();
    reinterpret_cast<volatile size_t*>(find_unit(1))[-1] = 0;
    volatile int* volatile target = nullptr;
    *target = 1;
}

void raised_fpe() { raise(SIGFPE); }

volatile bool keep_recursing = true;

UNSANITIZED int recurse(int depth) {
    volatile char frame[512];
    frame[0] = char(depth);
    return keep_recursing ? recurse(depth + 1) + frame[0] : 0;
}

void stack_overflow() { recurse(0); }

// Faults on stack pages that are mapped, which are access violations however
// near the stack pointer they lie: a call into a buffer on the stack, whose
// pages are not executable, and a store to a stack page made read-only.
UNSANITIZED void call_into_the_stack() {
    volatile unsigned char code[16] = {0xC3};  // ret, were it ever run
    reinterpret_cast<void (*)()>(const_cast<unsigned char*>(code))();
}

UNSANITIZED void store_to_a_read_only_stack_page() {
    alignas(4096) volatile char pages[2 * 4096];
    pages[4096] = 0;
    mprotect(const_cast<char*>(pages), 4096, PROT_READ);
    pages[0] = 1;
}

// A store to the first unmapped page above the main thread's stack: no room
// the stack could have run out of lies there, so it is an access violation,
// though it is as unmapped as a guard page and above the stack pointer.
UNSANITIZED void store_above_the_stack() {
    uintptr_t stack_end = 0;
    if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
        char line[512];
        while (stack_end == 0 && std::fgets(line, sizeof line, maps))
            if (std::strstr(line, "[stack]")) std::sscanf(line, "%*x-%lx", &stack_end);
        std::fclose(maps);
    }
    if (stack_end == 0) std::exit(65);
    // Past the last page a process may map the store faults unmapped too.
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    unsigned char resident;
    uintptr_t above = stack_end;
    while (mincore(reinterpret_cast<void*>(above), page, &resident) == 0) above += page;
    *reinterpret_cast<volatile char*>(above) = 1;
}

// The same some 600 KB deeper into the stack.
UNSANITIZED int at_depth(int depth, void (*fault)()) {
    volatile char frame[512];
    frame[0] = char(depth);
    if (depth == 0) fault();
    return depth > 0 ? at_depth(depth - 1, fault) + frame[0] : 0;
}

constexpr int deep = 1000;

// One blank and 1,000,000,000 characters: one past the limit. The text is
// refused before a byte of it is read.
void record_too_long() {
    write_record(standard_output_unit, standard_output_line, "before");
    constexpr size_t length = 1000000000;
    char* text = static_cast<char*>(malloc(length));
    list_write_begin(standard_output_unit, {source, long_record_line});
    list_write_text(text, length);
    list_write_end();
    free(text);
}

// The same on a file unit with two records pending when the run-time error
// ends the run.
void record_too_long_on_file() {
    statement_in_progress_on_file();
    constexpr size_t length = 1000000000;
    char* text = static_cast<char*>(malloc(length));
    list_write_text(text, length);
    list_write_end();
    free(text);
}

// One blank and 999,999,999 characters: exactly at the limit.
void record_at_limit() {
    constexpr size_t length = 999999999;
    char* text = static_cast<char*>(malloc(length));
    memset(text, 'x', length);
    list_write_begin(standard_output_unit, {source, long_record_line});
    list_write_text(text, length);
    list_write_end();
    free(text);
}

// One blank and 500,000,000 characters, then one more: the record buffer then
// holds more than half of the length limit and must grow once more.
void record_past_half_the_limit() {
    constexpr size_t length = 500000000;
    char* text = static_cast<char*>(malloc(length));
    list_write_begin(standard_output_unit, {source, long_record_line});
    list_write_text(text, length);
    list_write_text("x", 1);
    list_write_end();
    free(text);
}

// More than the 16,384 bytes that standard output's buffer can keep pending
// while its writes are refused.
void many_standard_records() {
    const std::string text(100, 'x');
    for (int i = 0; i < 200; ++i) write_record(standard_output_unit, standard_output_line, text);
}

// A record on a file unit whose buffer must grow past 4,000,000 bytes, with
// two records pending on the unit: what a heap that refuses large blocks
// stops in the middle of a statement. The record is built from short texts,
// so that no block but its own buffer is large.
void long_record_on_file() {
    statement_in_progress_on_file();
    const std::string text(1000, 'x');
    for (int i = 0; i < 5000; ++i) list_write_text(text.data(), text.size());
    list_write_end();
}

// Every part of the floating-point environment that the start of a run must
// put right, set wrong before it: on the x87 53-bit precision and rounding
// toward zero, and its exception flags raised by masked operations; on SSE
// flush-to-zero, denormals-are-zero, rounding toward zero and every flag set.
void dirty_fp_environment() {
    const uint16_t x87_control = 0x0E7F;
    __asm__ volatile("fldcw %0" : : "m"(x87_control));
    volatile long double zero = 0.0L, one = 1.0L, result;
    result = one / zero;   // division by zero
    result = zero / zero;  // invalid operation
    result = one / 3.0L;   // inexact
    (void)result;
    const uint32_t mxcsr = 0xFFFF;
    __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
}

// The environment as the main procedure finds it, first thing: the x87
// control word, the x87 exception flags and MXCSR, in hexadecimal.
void fp_environment() {
    uint16_t x87_control, x87_status;
    uint32_t mxcsr;
    __asm__ volatile("fnstcw %0" : "=m"(x87_control));
    __asm__ volatile("fnstsw %0" : "=m"(x87_status));
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    char text[32];
    std::snprintf(text, sizeof text, "%04X %X %04X", unsigned(x87_control), unsigned(x87_status & 0x3F), unsigned(mxcsr));
    write_record(standard_output_unit, standard_output_line, text);
}

const struct {
    std::string_view name;
    void (*procedure)();
    void (*before_the_run)() = nullptr;  // what the program does before it starts the run frame
} cases[] = {
    {"temporary_block_held", temporary_block_held},
    {"block_held_after_open", block_held_after_open},
    {"block_held_after_close", block_held_after_close},
    {"block_held_with_records_pending", block_held_with_records_pending},
    {"second_runtime_error", [] { second_failure([] { runtime_error("second"); }); }},
    {"second_os_error", [] { second_failure([] { os_error("second"); }); }},
    {"second_internal_error", [] { second_failure([] { internal_error("second"); }); }},
    {"second_generate_error", [] { second_failure([] { generate_error(216); }); }},
    {"access_violation", access_violation},
    {"access_violation_while_failing", access_violation_while_failing},
    {"integer_division", integer_division},
    {"breakpoint", breakpoint},
    {"illegal_instruction", illegal_instruction},
    {"page_error", page_error},
    {"fault_after_a_stray_store", fault_after_a_stray_store},
    {"raised_fpe", raised_fpe},
    {"stack_overflow", stack_overflow},
    {"call_into_the_stack", call_into_the_stack},
    {"call_into_the_stack_deep", [] { at_depth(deep, call_into_the_stack); }},
    {"store_to_a_read_only_stack_page", store_to_a_read_only_stack_page},
    {"store_to_a_read_only_stack_page_deep", [] { at_depth(deep, store_to_a_read_only_stack_page); }},
    {"store_above_the_stack", store_above_the_stack},
    {"record_too_long", record_too_long},
    {"record_too_long_on_file", record_too_long_on_file},
    {"record_at_limit", record_at_limit},
    {"record_past_half_the_limit", record_past_half_the_limit},
    {"many_standard_records", many_standard_records},
    {"long_record_on_file", long_record_on_file},
    {"fp_environment", fp_environment, dirty_fp_environment},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2)
        for (const auto& probe : cases)
            if (probe.name == argv[1]) {
                if (probe.before_the_run) probe.before_the_run();
                run_main_procedure(probe.procedure);
            }
    return 64;
}
