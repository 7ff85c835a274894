// Whether the programs under test carry the sanitizers, and how a test passes
// options to AddressSanitizer in them.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>

constexpr bool sanitizer_build = E2E_SANITIZER_BUILD;

// The ASAN_OPTIONS entry for a program under test: whatever the test process
// was given, then these options, which win.
inline std::pair<std::string, std::string> asan_options(const std::string& options) {
    const char* given = std::getenv("ASAN_OPTIONS");
    return {"ASAN_OPTIONS", given && *given ? std::string(given) + ":" + options : options};
}
