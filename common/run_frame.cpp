#include "run_frame.h"

#include "fatal_error.h"
#include "heap_block.h"
#include "locus.h"
#include "output_unit.h"
#include "platform.h"

void runtime_start() {
    platform_start();
    connect_standard_units();
    platform_set_fp_environment();
    platform_install_fault_handler(handle_fpe);
    locus_clear();
}

void runtime_stop() {
    // A unit whose pending bytes cannot be written out here is reported as a
    // failed write, status 2: a full disk must not end in status 0 with a
    // file that lacks its last records, or holds none of them.
    if (!close_all_units()) generate_error(1);
}

void run_main_procedure(void (*main_procedure)()) {
    runtime_start();
    main_procedure();
    memory_done();
    runtime_stop();
    platform_exit(exit_normal);
}
