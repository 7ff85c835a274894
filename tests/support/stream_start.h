// Puts both generator streams back at their fixed start states, so that a
// test can check known answers counted from the start of a run.
#pragma once

#include "uniform.h"

inline void restart_streams() {
    legacy_z = 0x35172FDE;
    legacy_y = 0x01F70CEB;
    legacy_x = 0x34E3C321;
    rand_state[0] = 0x9B62C7C5;
    rand_state[1] = 0x46BC6141;
    rand_state[2] = 0x011ADE40;
    rand_state[3] = 0xBD4A6263;
}
