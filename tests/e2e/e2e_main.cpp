// The end-to-end tests start no run frame: its signal dispositions would pass
// to every program they start, which must find the world a shell gives it.
// The values they read back from the programs' output they compute with in
// the programs' floating-point environment, though, whatever start-up code
// set before main (GCC's crtfastmath.o sets flush-to-zero). That passes to no
// program: each starts with the default environment at its exec.
#include <gtest/gtest.h>

#include "platform.h"

int main(int argc, char** argv) {
    platform_set_fp_environment();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
