// Puts both generator streams back where the library starts them, so that a
// test can check known answers counted from the start of a run. The start
// states are the library's own: the test main takes them before any test
// draws.
#pragma once

// Once, before anything draws.
void take_stream_start();

void restart_streams();
