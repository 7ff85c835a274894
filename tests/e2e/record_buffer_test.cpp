// How a unit's record buffer grows, read from the log of a program's heap
// calls that the preloaded refuse_alloc.cpp keeps: made at the unit's first
// record with 2,000 bytes; when a record needs more, twice its size, or the
// length needed when that is more, or the record length limit once it holds
// more than half of it. It stays with the unit, so that records cost no
// allocation once it is large enough. A preloaded allocator does not work
// under the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>

#include "expected_diagnostics.h"
#include "support/file_bytes.h"
#include "probe_loci.h"
#include "programs.h"
#include "support/temp_folder.h"

namespace {

// One call from the log: the block passed (realloc, free), the size asked
// for (malloc, calloc, realloc) and the block returned, 0 when refused.
struct heap_call {
    std::string kind;
    uintptr_t passed = 0;
    size_t size = 0;
    uintptr_t returned = 0;
};

std::vector<heap_call> read_heap_log(const std::filesystem::path& path) {
    std::istringstream lines(std::filesystem::exists(path) ? read_file(path) : std::string());
    std::vector<heap_call> calls;
    for (std::string kind; lines >> kind;) {
        heap_call call = {kind};
        if (kind == "free") {
            lines >> call.passed;
        } else if (kind == "realloc") {
            lines >> call.passed >> call.size >> call.returned;
        } else {
            lines >> call.size >> call.returned;
        }
        calls.push_back(call);
    }
    return calls;
}

// The sizes that the record buffer took, in order: the first block made with
// 2,000 bytes, followed by its address through every realloc of it (the last
// one perhaps refused) up to its free. Any call may make it: link-time
// optimisation turns realloc(NULL, n) into malloc(n).
std::vector<size_t> record_buffer_sizes(const std::vector<heap_call>& calls) {
    std::vector<size_t> sizes;
    uintptr_t block = 0;
    for (const heap_call& call : calls) {
        if (block == 0) {
            if (call.kind != "free" && call.passed == 0 && call.size == 2000 && call.returned != 0) {
                sizes.push_back(call.size);
                block = call.returned;
            }
        } else if (call.passed == block) {
            if (call.kind == "free") break;
            sizes.push_back(call.size);
            if (call.returned != 0) block = call.returned;
        }
    }
    return sizes;
}

run_options logging_heap(const temp_folder& logs, run_options options = {}) {
    options.preload = {refuse_alloc_library()};
    options.environment.emplace_back("REFUSE_ALLOC_LOG", (logs / "heap").string());
    return options;
}

// Records of one text each, one blank before it: a record of text length n
// needs n + 1 bytes. The first record's text is too short to take a block of
// its own, so its buffer is the run's first block of 2,000 bytes.
TEST(record_buffer, doubles_or_grows_straight_to_the_length_needed) {
    const struct { size_t text; std::optional<size_t> grown_to; } records[] = {
        {10, 2000},         // made at the first record
        {1999, {}},         // needs exactly the 2,000 it has
        {2000, 4000},       // needs one byte more: twice its size
        {4500, 8000},       // twice again
        {20000, 20001},     // more than twice: at once the length needed
        {100, {}},          // a short record after a long one: it stays
        {30000, 40002},     // twice the length that the last growth gave
    };
    temp_folder folder, logs;
    run_options options = logging_heap(logs);
    options.arguments = {"records_of_lengths", "records.txt"};
    std::vector<size_t> expected_sizes;
    std::string expected_file;
    for (const auto& record : records) {
        options.arguments.push_back(std::to_string(record.text));
        if (record.grown_to) expected_sizes.push_back(*record.grown_to);
        expected_file.append(" ").append(record.text, 'x').append("\r\n");
    }
    const run_result result = run_program(program_path("unit_probe"), folder.path(), options);
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(record_buffer_sizes(read_heap_log(logs / "heap")), expected_sizes);
    EXPECT_TRUE(read_file(folder / "records.txt") == expected_file);
}

// 500,000,001 bytes are more than half of the limit: the next growth asks for
// the limit itself, not twice as much. The heap refuses it, so that the run
// stops there, with the memory diagnostic, before it takes the memory.
TEST(record_buffer, grows_to_the_limit_once_it_holds_more_than_half_of_it) {
    temp_folder folder, logs;
    run_options options = logging_heap(logs, {.arguments = {"record_past_half_the_limit"},
                                              .stdout_mode = stream_mode::null,
                                              .environment = {{"REFUSE_ALLOC_FROM", "1000000000"}}});
    const run_result result = run_program(program_path("fault_probe"), folder.path(), options);
    EXPECT_EQ(exit_status(result), 1);
    EXPECT_EQ(result.err, memory_refused_diagnostic("At line " + std::to_string(fault_probe_locus::long_record_line) +
                                                    " of file fault_probe (Unit 6)"));
    EXPECT_EQ(record_buffer_sizes(read_heap_log(logs / "heap")), (std::vector<size_t>{2000, 500000001, 1000000000}));
}

// bellpile's 1,000,000 records, none longer than 17 characters, all go
// through the one buffer that its unit's first record made; the whole run
// takes a handful of blocks.
TEST(record_buffer, stays_with_the_unit_so_records_cost_no_allocation) {
    temp_folder folder, logs;
    const run_result result = run_program(program_path("bellpile"), folder.path(), logging_heap(logs));
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(folder_files(folder.path()) == reference_run("bellpile").files);
    const std::vector<heap_call> calls = read_heap_log(logs / "heap");
    EXPECT_EQ(record_buffer_sizes(calls), std::vector<size_t>{2000});
    EXPECT_LT(calls.size(), 100u);
}

}  // namespace
