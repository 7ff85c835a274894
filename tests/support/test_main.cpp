// Every test binary runs inside the run frame, as the programs do: the
// standard units exist and the floating-point environment is in force.
#include <gtest/gtest.h>

#include "run_frame.h"
#include "support/stream_start.h"

int main(int argc, char** argv) {
    // The generators' start states, before anything can draw.
    take_stream_start();
    testing::InitGoogleTest(&argc, argv);
    runtime_start();
    return RUN_ALL_TESTS();
}
