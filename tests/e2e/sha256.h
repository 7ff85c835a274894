// SHA-256 of a byte string, as lower-case hexadecimal.
#pragma once

#include <string>
#include <string_view>

std::string sha256_hex(std::string_view bytes);
