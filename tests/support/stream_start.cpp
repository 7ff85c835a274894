/*
 * Saves the three legacy generator words and the four-word routine state so restart_streams can
 * put every stream back there; before take_stream_start runs, restart sets them all to zero.
 */
#include "support/stream_start.h"

#include <cstdint>
#include <cstring>

#include "uniform.h"

namespace {

struct stream_states {
    uint32_t z, y, x;
    uint32_t routine[4];
};

stream_states start;

}  // namespace

void take_stream_start() {
    start.z = legacy_z;
    start.y = legacy_y;
    start.x = legacy_x;
    std::memcpy(start.routine, rand_state, sizeof rand_state);
}

void restart_streams() {
    legacy_z = start.z;
    legacy_y = start.y;
    legacy_x = start.x;
    std::memcpy(rand_state, start.routine, sizeof rand_state);
}
