// The built programs under test, and the normal run of each, made once per
// test process and shared by the tests that compare against it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "process_runner.h"

// The path of a built program: one of the six, or a probe of tests/e2e.
std::string program_path(std::string_view name);
// The library that makes the heap refuse large blocks (refuse_alloc.cpp).
std::string refuse_alloc_library();
// A run whose heap refuses every block of exactly `size` bytes, serving
// smaller and larger ones; through that library.
run_options alloc_refused(size_t size);
// The library that logs, refuses or faults a program's writes (write_spy.cpp).
std::string write_spy_library();
// A run with that library preloaded and these of its settings.
run_options write_spy(std::vector<std::pair<std::string, std::string>> settings);

struct program_run {
    run_result result;
    std::map<std::string, std::string> files;  // what the run left in its folder
};

// The program run without arguments in a fresh folder.
const program_run& reference_run(const std::string& program);
