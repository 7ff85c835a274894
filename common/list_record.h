// List records: one output statement writes one line of items, each real in
// its shortest text, one blank before every item except a text right after a
// text, ended by CR LF. Unit 6 is standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "locus.h"

constexpr int64_t standard_output_unit = 6;

void list_write_begin(int64_t unit, source_locus at);
void list_write_text(const char* text, size_t count);
void list_write_real(float value);
void list_write_reals(const float* values, size_t count);
void list_write_end();

inline void list_write_text(std::string_view text) { list_write_text(text.data(), text.size()); }
