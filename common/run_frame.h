// The frame of every run: the start, the main procedure, the end-of-run
// check and the end, then exit status 0.
#pragma once

void runtime_start();
void runtime_stop();

// The whole entry of a program; never returns.
[[noreturn]] void run_main_procedure(void (*main_procedure)());
