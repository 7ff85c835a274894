/*
 * Holds the single locus of the statement in progress. locus_begin and locus_set_unit fill it as a
 * statement starts, locus_clear empties it, and show_locus prints it or a copy of it for a fatal
 * diagnostic.
 */
#include "locus.h"

#include "diagnostic.h"

locus_state locus;

void locus_begin(source_locus at) {
    locus = {};
    locus.source = at.source;
    locus.line = at.line;
}

void locus_set_unit(int64_t number, std::string_view name) {
    locus.has_unit = true;
    locus.unit_number = number;
    locus.unit_name = name;
    // Once a unit is found, show_locus prints the unit, not the opening name.
    locus.opening_name = {};
}

void locus_set_opening(std::string_view name) { locus.opening_name = name; }

void locus_clear() { locus = {}; }

void show_locus(const locus_state& at) {
    // A line of 0 means no statement is in progress, and then only the traceback line is written.
    if (at.line != 0) {
        diag_write("At line ");
        diag_write_decimal(at.line);
        diag_write(" of file ");
        diag_write(at.source);
        if (at.has_unit) {
            diag_write(" (Unit ");
            diag_write_decimal(at.unit_number);
            if (!at.unit_name.empty()) {
                diag_write(" \"");
                diag_write(at.unit_name);
                diag_write("\"");
            }
            diag_write(")");
        } else if (!at.opening_name.empty()) {
            diag_write(" file: \"");
            diag_write(at.opening_name);
            diag_write("\"");
        }
        diag_write("\n");
    }
    diag_write("Traceback: not available, the program was built without call tracing\n");
}
