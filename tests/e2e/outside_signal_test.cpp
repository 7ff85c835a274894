// Fault signals that another process sends to a running program (kill -ILL,
// -SEGV, -FPE, -BUS, -TRAP). They are no processor exceptions: the program
// ends by the signal, as one that never asked for it would, and nothing is
// flushed on the way out. Whenever the signal lands, each file on disk is then
// an exact prefix of the file a normal run writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>

#include "support/file_bytes.h"
#include "programs.h"
#include "sanitizer_build.h"
#include "support/temp_folder.h"

namespace {

using std::chrono::microseconds;

// The files a run left, less a core dump that a signal's default action may
// leave beside them.
std::map<std::string, std::string> program_files(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files = folder_files(folder);
    std::erase_if(files, [](const auto& entry) { return entry.first.starts_with("core"); });
    return files;
}

// The offset of the first byte where the two differ, or the shorter length.
size_t first_difference(const std::string& a, const std::string& b) {
    const size_t length = std::min(a.size(), b.size());
    return size_t(std::mismatch(a.begin(), a.begin() + std::ptrdiff_t(length), b.begin()).first - a.begin());
}

// Under the sanitizers, the sanitizer's own handlers catch these signals until
// the program puts its handler in place. A signal that lands so early must
// meet the default action there too, as in the normal build.
run_options sending(int signal, microseconds after) {
    run_options options = {.send = sent_signal{signal, after}};
    if (sanitizer_build) options.environment = {asan_options("handle_segv=0:handle_sigbus=0:handle_sigfpe=0")};
    return options;
}

microseconds time_of(const auto& run) {
    const auto started = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - started);
}

// Runs the program again and again, each run sent a signal at a moment drawn
// over the length of a normal run, until `wanted` runs have ended by the
// signal, the signals taking turns; checks every run. A run that ends before
// its signal comes proves nothing and is drawn again: the programs take
// milliseconds, the length measured holds the runner's own work, and on a
// busy machine the signal comes late. The bound is counted in runs, never in
// time: only where fewer than one run in twenty ends by its signal, or a
// program outlives the signals, does it fail.
void expect_runs_ended_by_the_signal(const std::string& program, const std::vector<int>& signals) {
    constexpr int wanted = 20;
    constexpr int most_runs = 20 * wanted;
    const program_run& good = reference_run(program);
    EXPECT_EQ(exit_status(good.result), 0);
    // The length of a normal run, here and now. On a busy machine one run may
    // take several times as long as the next: the shortest seen so far counts.
    microseconds length = microseconds::max();
    for (int run = 0; run < 3; ++run) {
        temp_folder folder;
        length = std::min(length, time_of([&] { run_program(program_path(program), folder.path()); }));
    }
    std::mt19937 generator(uint32_t(signals.front()));  // the same draws on every run of the test
    std::uniform_real_distribution<double> fraction(0, 1);
    int ended_by_signal = 0, runs = 0;
    for (; ended_by_signal < wanted && runs < most_runs; ++runs) {
        const int signal = signals[size_t(ended_by_signal) % signals.size()];
        const microseconds after(int64_t(fraction(generator) * double(length.count())));
        SCOPED_TRACE(program + ": " + strsignal(signal) + " after " + std::to_string(after.count()) + " us");
        temp_folder folder;
        run_result result;
        const microseconds took =
            time_of([&] { result = run_program(program_path(program), folder.path(), sending(signal, after)); });
        EXPECT_EQ(result.err, "");
        const std::map<std::string, std::string> files = program_files(folder.path());
        if (exit_status(result) == 0) {
            // The run was over before the signal came.
            EXPECT_TRUE(files == good.files) << "a normal end with files other than a normal run's";
            length = std::min(length, took);
            continue;
        }
        EXPECT_EQ(exit_status(result), 128 + signal);
        ++ended_by_signal;
        for (const auto& [name, bytes] : files) {
            const auto found = good.files.find(name);
            if (found == good.files.end()) {
                ADD_FAILURE() << name << " is no file of " << program;
                continue;
            }
            EXPECT_TRUE(found->second.starts_with(bytes))
                << name << " holds " << bytes.size() << " bytes that differ from the good file at byte "
                << first_difference(bytes, found->second);
        }
    }
    EXPECT_EQ(ended_by_signal, wanted) << "only " << ended_by_signal << " of " << runs << " runs ended by the signal";
}

class signal_from_outside : public testing::TestWithParam<int> {};

// The corruption this guards against needs the signal to land between a
// buffer's write and the update of its counters. When the handler flushed
// the units on such a signal, about one run in ten hit that window.
TEST_P(signal_from_outside, ends_bellpile_by_the_signal_with_its_file_a_prefix_of_the_good_one) {
    expect_runs_ended_by_the_signal("bellpile", {GetParam()});
}

INSTANTIATE_TEST_SUITE_P(each, signal_from_outside, testing::Values(SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGTRAP),
                         [](const auto& info) { return sigabbrev_np(info.param); });

// Three files written in turn: whichever is open when the signal lands,
// every file on disk is a prefix of its good one.
TEST(signal_from_outside_beamload, leaves_every_file_a_prefix_of_the_good_one) {
    expect_runs_ended_by_the_signal("beamload", {SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGTRAP});
}

}  // namespace
