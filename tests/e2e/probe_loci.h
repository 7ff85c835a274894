// The source names and statement lines of the two probe programs, shared
// with the tests that read them back from the diagnostics.
#pragma once

namespace fault_probe_locus {
constexpr const char* source = "fault_probe";
constexpr int open_line = 10;
constexpr int write_line = 11;
constexpr int close_line = 12;
constexpr int standard_output_line = 13;
constexpr int in_progress_line = 40;  // the statement a fault interrupts
constexpr int long_record_line = 60;
}  // namespace fault_probe_locus

namespace unit_probe_locus {
constexpr const char* source = "unit_probe";
constexpr int open_line = 10;
constexpr int second_open_line = 11;
constexpr int write_line = 20;
constexpr int standard_output_line = 21;
constexpr int close_line = 30;
}  // namespace unit_probe_locus
