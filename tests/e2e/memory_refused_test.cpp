// A heap that refuses a program's temporary block, of exactly its size: the
// memory diagnostic, status 1, and the program's files neither made nor
// changed, since the block is taken before the first statement.
#include <gtest/gtest.h>

#include "expected_diagnostics.h"
#include "heap_block.h"
#include "support/file_bytes.h"
#include "probe_loci.h"
#include "programs.h"
#include "sanitizer_build.h"
#include "support/temp_folder.h"

namespace {

struct refusal_case {
    std::string program;
    size_t block;  // the temporary block the program takes first
    std::vector<std::string> files;
};

void PrintTo(const refusal_case& c, std::ostream* out) { *out << c.program; }

constexpr size_t mib = size_t(1) << 20;

// Whether freed memory keeps what it held until it is used again, as the C
// library leaves it by default, or is filled at once, as a user's shell may
// ask of it (MALLOC_PERTURB_) or of AddressSanitizer: a fatal path that shows
// text from a freed block then shows the filling.
enum class freed_memory { kept, filled };

constexpr int fill_byte = 0xA5;

// Makes the heap refuse every block of `from` bytes or more. Under the
// sanitizers a preloaded allocator cannot stand in for the sanitizer's, and
// AddressSanitizer refuses by itself, in whole MiB: every block above the
// last whole MiB below `from`. It writes a warning for each refused block,
// which goes to a log in log_folder instead of the program's standard error;
// quoted, since its options are split at blanks and colons.
run_options refusing_from(size_t from, const temp_folder& log_folder, freed_memory freed = freed_memory::kept) {
    const bool fill = freed == freed_memory::filled;
    if (sanitizer_build)
        return {.environment = {asan_options(
                    "allocator_may_return_null=1:max_allocation_size_mb=" + std::to_string((from - 1) / mib) +
                    ":log_path='" + (log_folder / "asan").string() + "'" +
                    (fill ? ":max_free_fill_size=" + std::to_string(mib) + ":free_fill_byte=" + std::to_string(fill_byte)
                          : ""))}};
    run_options options = {.preload = {refuse_alloc_library()}, .environment = {{"REFUSE_ALLOC_FROM", std::to_string(from)}}};
    if (fill) options.environment.emplace_back("MALLOC_PERTURB_", std::to_string(fill_byte));
    return options;
}

// Makes the heap refuse a temporary block of exactly `block` bytes: the heap
// is asked for the block and its header, and a block one byte larger or
// smaller is served. Under the sanitizers, which cannot refuse one size, every
// block from the block's last whole MiB up is refused instead.
run_options refusing_block(size_t block, const temp_folder& log_folder) {
    if (sanitizer_build) return refusing_from(block, log_folder);
    return alloc_refused(block + temp_block_overhead);
}

// A block of 1 MiB or less cannot be refused alone in whole MiB.
bool can_refuse_alone(size_t block) { return !sanitizer_build || block > mib; }

class memory_refused : public testing::TestWithParam<refusal_case> {};

TEST_P(memory_refused, ends_with_status_1_and_touches_no_file) {
    const refusal_case& c = GetParam();
    if (!can_refuse_alone(c.block))
        GTEST_SKIP() << "AddressSanitizer refuses only in whole MiB: a block of " << c.block
                     << " bytes cannot be refused alone there; the normal build refuses exactly it";
    for (const bool files_exist : {false, true}) {
        SCOPED_TRACE(files_exist ? "files there before" : "no files before");
        temp_folder folder, logs;
        std::map<std::string, std::string> before;
        if (files_exist)
            for (const std::string& name : c.files) write_file(folder / name, before[name] = " old " + name + "\r\n");

        const run_result result = run_program(program_path(c.program), folder.path(), refusing_block(c.block, logs));
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, memory_refused_diagnostic());
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(folder_files(folder.path()), before);
    }
}

INSTANTIATE_TEST_SUITE_P(each, memory_refused,
                         testing::Values(refusal_case{"bellpile", 4000000, {"bellpile.txt"}},
                                         refusal_case{"beamload", 65536,
                                                      {"beamload_backdata.txt", "beamload_beamdata.txt", "beamload_grid.txt"}},
                                         refusal_case{"slopebins", 800000, {"slopebins.txt"}}),
                         [](const auto& info) { return info.param.program; });

// The refusing heap itself changes nothing while the blocks stay below its
// limit: the refusals above come from the sizes alone.
TEST(memory_refused_control, blocks_below_the_limit_are_served) {
    temp_folder folder, logs;
    const run_result result = run_program(program_path("slopebins"), folder.path(), refusing_from(mib + 1, logs));
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(folder_files(folder.path()), reference_run("slopebins").files);
}

// Refused in the middle of a statement, when a record buffer must grow past
// 2 MiB: the locus still names the unit and its file, although the units are
// closed before it is written and the unit's freed block, which held the
// name, is filled at once; and the unit's earlier records are in its file,
// the two that were still pending included.
TEST(memory_refused_in_a_statement, names_the_statement_and_its_unit) {
    temp_folder folder, logs;
    run_options options = refusing_from(2 * mib + 1, logs, freed_memory::filled);
    options.arguments = {"long_record_on_file"};
    const run_result result = run_program(program_path("fault_probe"), folder.path(), options);
    EXPECT_EQ(exit_status(result), 1);
    EXPECT_EQ(result.err, "At line " + std::to_string(fault_probe_locus::in_progress_line) +
                              " of file fault_probe (Unit 1 \"probe.txt\")\n" + memory_refused_diagnostic());
    EXPECT_EQ(folder_files(folder.path()),
              (std::map<std::string, std::string>{{"probe.txt", " one\r\n two\r\n three\r\n"}}));
}

}  // namespace
