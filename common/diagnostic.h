// Pieces of a fatal diagnostic, each written to standard error at once:
// nothing is buffered, so whatever is written before the process ends is out.
#pragma once

#include <cstdint>
#include <string_view>

void diag_write(std::string_view text);
void diag_write_decimal(int64_t value);
void diag_write_hex(uint32_t value);  // capital letters, no leading zeros
