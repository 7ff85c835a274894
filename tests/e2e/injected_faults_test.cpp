// The output statements that no fault of the file system reaches: the
// records of drawdemo and diskhits on standard output, beamload's close of
// the beam file, and an open whose unit the heap refuses. A preloaded library
// refuses one heap block or one write(), or makes a write() take a real
// access violation. Neither library works under the sanitizers.
#include <gtest/gtest.h>

#include <csignal>

#include "expected_diagnostics.h"
#include "failure_rows.h"
#include "output_unit.h"
#include "programs.h"

namespace {

// The first record on standard output makes unit 6's record buffer of
// exactly 2,000 bytes; no other block of the run has that size.
run_options record_buffer_refused() { return alloc_refused(2000); }

// An open takes one block for the unit and a copy of its name; the standard
// connections' blocks, made at the start, hold no name.
run_options unit_refused(std::string_view name) { return alloc_refused(sizeof(output_unit) + name.size() + 1); }

// Writes are counted from 1 over every descriptor but standard error.
run_options write_faulted(int call) {
    return write_spy({{"WRITE_SPY_FAULT", std::to_string(call)}});
}

run_options blocking_segv(run_options options) {
    options.blocked_signals = {SIGSEGV};
    return options;
}

const std::string drawdemo_record_1 = " rand1 =  0.6252618 0.6252618 0.6252618 0.6252618 0.6252618\r\n";
const std::string drawdemo_record_2 = " rand2 =  0.28006387 0.48096544 0.13854234 0.39345932 0.03178629\r\n";
const std::string drawdemo_record_3 = " rand3 =  0.9839003 0.6999507 0.27531183 0.6611019 0.8098419\r\n";
const std::string diskhits_record_1 = " N_lucky / N_total =  0.7854496\r\n";
const std::string diskhits_record_2 = " The area of a circle is  3.1417985 r*r\r\n";

// Without CR LF: the characters of a record whose write was interrupted.
std::string characters(const std::string& record) { return record.substr(0, record.size() - 2); }

const std::vector<failure_row> injected_rows = {
    // Refused in the first statement: no record is out yet.
    {"drawdemo_line_15_memory", "drawdemo", {}, record_buffer_refused(), 1,
     memory_refused_diagnostic("At line 15 of file drawdemo (Unit 6)"), {}},
    {"diskhits_line_21_memory", "diskhits", {}, record_buffer_refused(), 1,
     memory_refused_diagnostic("At line 21 of file diskhits (Unit 6)"), {}},

    // The open's locus names the file being opened, which is never made.
    {"bellpile_line_8_memory", "bellpile", {}, unit_refused("bellpile.txt"), 1,
     memory_refused_diagnostic("At line 8 of file bellpile file: \"bellpile.txt\""), {}},

    // Nothing is allocated or reported in the later statements; a fault
    // inside the write of a record's characters (each record takes two
    // writes, its characters and then CR LF) reaches them. The interrupted
    // characters were never taken, so the handler's closing of the units
    // passes them again: standard output ends with them, without CR LF.
    {"drawdemo_line_16_fault", "drawdemo", {}, write_faulted(3), 95,
     processor_exception_diagnostic("Access Violation", "At line 16 of file drawdemo (Unit 6)"), {},
     drawdemo_record_1 + characters(drawdemo_record_2)},
    {"drawdemo_line_17_fault", "drawdemo", {}, write_faulted(5), 95,
     processor_exception_diagnostic("Access Violation", "At line 17 of file drawdemo (Unit 6)"), {},
     drawdemo_record_1 + drawdemo_record_2 + characters(drawdemo_record_3)},
    {"diskhits_line_22_fault", "diskhits", {}, write_faulted(3), 95,
     processor_exception_diagnostic("Access Violation", "At line 22 of file diskhits (Unit 6)"), {},
     diskhits_record_1 + characters(diskhits_record_2)},
    // The same fault in a program that its parent started with SIGSEGV
    // blocked: it is caught all the same.
    {"drawdemo_line_16_fault_blocked", "drawdemo", {}, blocking_segv(write_faulted(3)), 95,
     processor_exception_diagnostic("Access Violation", "At line 16 of file drawdemo (Unit 6)"), {},
     drawdemo_record_1 + characters(drawdemo_record_2)},

    // A stray store has damaged the heap's bookkeeping of the unit's block
    // before the fault in bellpile's third write-out, the first to start at
    // the start of the unit's buffer. The handler writes that buffer out and
    // releases nothing, so the file keeps the first record and two buffers,
    // 32,758 bytes.
    {"bellpile_fault_after_a_stray_store", "bellpile", {},
     write_spy({{"WRITE_SPY_FAULT", "3"}, {"WRITE_SPY_SCRIBBLE", "1"}}), 95,
     processor_exception_diagnostic("Access Violation", "At line 18 of file bellpile (Unit 1 \"bellpile.txt\")"),
     {{"bellpile.txt", left::first_bytes, 32758}}},

    // Calls 1 to 24 write the background file, 25 to 47 the beam file, call
    // 47 being the write-out of its close (line 59); every later write is
    // refused too, the failure path's own close included. The beam file
    // keeps what reached it before its close, all but its last 3,588 bytes,
    // and the grid is never made.
    {"beamload_line_59_refused", "beamload", {}, write_refused("47-"), 2,
     runtime_diagnostic("At line 59 of file beamload (Unit 2 \"beamload_beamdata.txt\")", "No space left on device"),
     {{"beamload_backdata.txt", left::whole}, {"beamload_beamdata.txt", left::first_bytes, 343861}}},
};

class injected_fault : public testing::TestWithParam<failure_row> {};

TEST_P(injected_fault, names_its_statement_and_leaves_what_was_written) { expect_failure(GetParam()); }

INSTANTIATE_TEST_SUITE_P(each, injected_fault, testing::ValuesIn(injected_rows),
                         [](const auto& info) { return info.param.name; });

}  // namespace
