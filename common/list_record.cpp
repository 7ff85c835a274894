/*
 * Builds one list record at a time in its unit's record buffer, from list_write_begin to
 * list_write_end, which hands it to write_unit_record. The state here names the unit and the
 * record's length, so only one record can be in progress. Each item first gets its blank from
 * begin_item, then its text from append_piece.
 */
#include "list_record.h"

#include <cstring>

#include "fatal_error.h"
#include "heap_block.h"
#include "output_unit.h"
#include "real_text.h"

namespace {

// The record in progress; one statement at a time.
output_unit* record_unit = nullptr;
size_t record_length = 0;
bool first_item = true;
bool last_was_text = false;

constexpr size_t first_record_capacity = 2000;

void append_piece(const char* piece, size_t count) {
    output_unit& unit = *record_unit;
    const size_t needed = record_length + count;
    // A record that would pass the limit ends the run with code 216 before anything is copied.
    if (needed > size_t(record_length_limit)) generate_error(216);
    if (needed > unit.record_capacity) {
        const size_t limit = size_t(record_length_limit);
        // Capacity doubles, but becomes the limit once it is past half of it. For example, 2000
        // with 2001 needed grows to 4000, and a piece longer than that is met by taking exactly
        // the needed size.
        size_t grown = unit.record_capacity > limit / 2 ? limit : 2 * unit.record_capacity;
        if (grown < needed) grown = needed;
        unit.record = static_cast<char*>(resize_mem(unit.record, grown));
        unit.record_capacity = grown;
    }
    std::memcpy(unit.record + record_length, piece, count);
    record_length = needed;
}

// The first blank of the record, or the separator, as the item needs.
void begin_item(bool is_text) {
    // Only a text right after a text goes without a blank, so the items "A", "B" and 1.5 become "
    // AB 1.5".
    if (first_item || !(is_text && last_was_text)) append_piece(" ", 1);
    first_item = false;
    last_was_text = is_text;
}

}  // namespace

void list_write_begin(int64_t unit_number, source_locus at) {
    locus_begin(at);
    output_unit* unit = find_unit(unit_number);
    if (!unit) runtime_error("Unit is not open");
    locus_set_unit(unit->number, unit->name);
    if (unit->read_only) generate_error(206, "Cannot write to file opened for READ");
    // The buffer stays with the unit across statements, so only a unit's first statement allocates
    // the first 2000 bytes.
    if (!unit->record) {
        unit->record = static_cast<char*>(resize_mem(nullptr, first_record_capacity));
        unit->record_capacity = first_record_capacity;
    }
    record_unit = unit;
    record_length = 0;
    first_item = true;
    last_was_text = false;
}

void list_write_text(const char* text, size_t count) {
    begin_item(true);
    append_piece(text, count);
}

void list_write_real(float value) {
    char text[real_text_capacity];
    const size_t count = real_text(value, text);
    begin_item(false);
    append_piece(text, count);
}

void list_write_reals(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) list_write_real(values[i]);
}

void list_write_end() {
    // The unit keeps its buffer; only the length and the unit of this record are forgotten.
    write_unit_record(*record_unit, record_unit->record, record_length);
    record_length = 0;
    record_unit = nullptr;
    locus_clear();
}
