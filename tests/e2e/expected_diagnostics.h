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

// A heap block refused inside a statement: the memory diagnostic behind the
// statement's locus line.
inline std::string memory_refused_diagnostic(const std::string& locus_line) {
    return locus_line + "\n" + memory_refused_diagnostic();
}

// A processor fault inside a statement: the exception's name, then the
// statement's locus line and the no-traceback line.
inline std::string processor_exception_diagnostic(const std::string& name, const std::string& locus_line) {
    return lf_lines({"Exception: " + name, locus_line, no_traceback_line});
}

// A failed statement: its locus line, the no-traceback line, the message.
inline std::string runtime_diagnostic(const std::string& locus_line, const std::string& message) {
    return lf_lines({locus_line, no_traceback_line, "Calcon runtime error: " + message});
}
