// The end-to-end tests start no run frame: its signal dispositions would pass
// to every program they start, which must find the world a shell gives it.
// They read values back from the programs' output in the programs'
// floating-point environment, though, whatever start-up code set before main
// (GCC's crtfastmath.o sets flush-to-zero). A program starts afresh at its
// exec either way.
#include <gtest/gtest.h>

#include "platform.h"

int main(int argc, char** argv) {
    platform_set_fp_environment();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
