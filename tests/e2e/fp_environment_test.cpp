// The floating-point environment that the start of a run puts in force,
// whatever the process held before: the x87 control word 0x037F (64-bit
// significand, round to nearest even, every exception masked), its exception
// flags clear, and MXCSR 0x1F80 (the same, flush-to-zero and
// denormals-are-zero off, every flag clear).
#include <gtest/gtest.h>

#include "programs.h"
#include "support/temp_folder.h"

namespace {

// The probe sets every part wrong before it starts the run frame, then writes
// the control word, the x87 flags and MXCSR as its main procedure finds them.
TEST(fp_environment, is_set_whole_at_the_start_of_a_run) {
    temp_folder folder;
    const run_result result = run_program(program_path("fault_probe"), folder.path(), {.arguments = {"fp_environment"}});
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, " 037F 0 1F80\r\n");
}

}  // namespace
