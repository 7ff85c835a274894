// Fails the build when the link adds start-up code that changes the
// floating-point environment before main. A process starts with the x87
// control word 0x037F and MXCSR 0x1F80; GCC's crtfastmath.o (linked for
// -Ofast, -ffast-math or -funsafe-math-optimizations on the link line) sets
// flush-to-zero and denormals-are-zero, and crtprec32.o or crtprec64.o
// (-mpc32, -mpc64) lower the x87 precision. The programs set their own
// environment when a run starts, but code that runs before it, or a test
// program, would compute under another. This program is linked like every
// other and reads both registers first thing.
#include <cstdint>
#include <cstdio>

int main() {
    uint16_t x87_control;
    uint32_t mxcsr;
    __asm__ volatile("fnstcw %0" : "=m"(x87_control));
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    if (x87_control == 0x037F && mxcsr == 0x1F80) return 0;
    std::fprintf(stderr,
                 "start_environment_check: at main the x87 control word is %04X and MXCSR %04X, not 037F and 1F80.\n"
                 "The link added start-up code that changes the floating-point environment: GCC's crtfastmath.o\n"
                 "for -Ofast (or -ffast-math, -funsafe-math-optimizations), crtprec32.o or crtprec64.o for -mpc32\n"
                 "or -mpc64. Take that flag out of CMAKE_CXX_FLAGS, CMAKE_CXX_FLAGS_<CONFIG> and\n"
                 "CMAKE_EXE_LINKER_FLAGS, or follow -Ofast with another -O level.\n",
                 unsigned(x87_control), unsigned(mxcsr));
    return 1;
}
