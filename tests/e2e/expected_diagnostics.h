// Lines of the fatal diagnostics that every failure test expects.
#pragma once

#include <string>
#include <vector>

#include "support/file_bytes.h"

inline const std::string no_traceback_line = "Traceback: not available, the program was built without call tracing";

// A refused heap block: no statement is in progress, so no locus line.
inline std::string memory_refused_diagnostic() {
    return lf_lines({no_traceback_line, "Operating system error: Cannot allocate memory", "Memory allocation failed"});
}

// A failed statement: its locus line, the no-traceback line, the message.
inline std::string runtime_diagnostic(const std::string& locus_line, const std::string& message) {
    return lf_lines({locus_line, no_traceback_line, "Calcon runtime error: " + message});
}
