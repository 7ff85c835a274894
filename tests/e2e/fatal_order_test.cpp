// The order in which each fatal path writes its diagnostic and the records
// pending on an open unit, read from the write spy's log: a unit with its
// first record written out into its file and two pending when the path
// fires.
#include <gtest/gtest.h>

#include "expected_diagnostics.h"
#include "probe_loci.h"
#include "programs.h"
#include "support/temp_folder.h"
#include "write_log.h"

namespace {

// One stretch of bytes that reached one place: "file", "out" or "err".
using stretch = std::pair<std::string, std::string>;

struct order_case {
    std::string name;  // the fault probe's case
    std::vector<stretch> writes;
    std::vector<std::string> preload = {};  // besides the write spy
    std::vector<std::pair<std::string, std::string>> environment = {};
};

void PrintTo(const order_case& c, std::ostream* out) { *out << c.name; }

const std::string cut = " one\r\n";
const std::string pending = " two\r\n three\r\n";
const std::string locus_line = "At line " + std::to_string(fault_probe_locus::in_progress_line) +
                               " of file fault_probe (Unit 1 \"probe.txt\")\n";
const std::string traceback_line = no_traceback_line + "\n";

const std::vector<order_case> order_cases = {
    // The closes come first, so the locus is the one kept from before them.
    {"long_record_on_file",
     {{"file", cut + pending}, {"err", locus_line + memory_refused_diagnostic()}},
     {refuse_alloc_library()},
     {{"REFUSE_ALLOC_FROM", std::to_string(2u << 20 | 1)}}},
    // The locus while the unit still exists, then the closes, then the message.
    {"record_too_long_on_file",
     {{"file", cut},
      {"err", locus_line + traceback_line},
      {"file", pending},
      {"err", "Calcon runtime error: Writing more data than the record size (RECL)\n"}}},
    // The exception's name and the locus, then the closes.
    {"access_violation",
     {{"file", cut}, {"err", "Exception: Access Violation\n" + locus_line + traceback_line}, {"file", pending}}},
    // Nothing pending is written.
    {"block_held_with_records_pending",
     {{"file", cut}, {"err", traceback_line + "Internal Error: Temporary memory remains allocated\n"}}},
};

std::string place(int fd) { return fd == 1 ? "out" : fd == 2 ? "err" : "file"; }

class fatal_order : public testing::TestWithParam<order_case> {};

TEST_P(fatal_order, diagnostic_and_pending_records_in_their_order) {
    const order_case& c = GetParam();
    temp_folder folder, logs;
    run_options options = {.arguments = {c.name}, .preload = c.preload, .environment = c.environment};
    options.preload.push_back(write_spy_library());
    options.environment.emplace_back("WRITE_SPY_LOG", (logs / "writes").string());
    run_program(program_path("fault_probe"), folder.path(), options);

    std::vector<stretch> writes;
    for (const logged_write& write : joined_writes(read_write_log(logs / "writes")))
        writes.emplace_back(place(write.fd), write.bytes);
    EXPECT_EQ(writes, c.writes);
}

INSTANTIATE_TEST_SUITE_P(each, fatal_order, testing::ValuesIn(order_cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
