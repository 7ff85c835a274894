/*
 * Exercises list-directed output records and checks the exact bytes they produce. write_record
 * always calls list_write_begin, then one call per item, then list_write_end, in that order.
 * record_in_file opens unit 1 on a file in a temporary folder, writes one record, closes the unit
 * and reads the file back. The expected bytes show the layout: every record with items starts with
 * a blank and ends with CR LF, and a real is set off by one blank. The same records also go
 * through standard output, and a 100,000-byte text checks long records.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "list_record.h"
#include "output_unit.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using item = std::variant<std::string, float, std::vector<float>>;

// Source locus handed to every begin, open and close call; a diagnostic raised by those calls
// would name it.
constexpr source_locus here = {"list_record_test", 1};

// An array item becomes a single list_write_reals call with its length, so an empty vector still
// makes a call with size 0.
void write_record(int64_t unit, const std::vector<item>& items) {
    list_write_begin(unit, here);
    for (const item& i : items) {
        if (auto* text = std::get_if<std::string>(&i)) list_write_text(*text);
        else if (auto* real = std::get_if<float>(&i)) list_write_real(*real);
        else {
            const auto& reals = std::get<std::vector<float>>(i);
            list_write_reals(reals.data(), reals.size());
        }
    }
    list_write_end();
}

// The unit is closed before the file is read, because records can wait in the stream buffer until
// then; temp_folder outlives the read because it is destroyed only on return.
std::string record_in_file(const std::vector<item>& items) {
    temp_folder dir;
    const std::string name = (dir / "record.txt").string();
    open_output_unit(1, name, here);
    write_record(1, items);
    close_output_unit(1, here);
    return read_file(name);
}

const float pi = 3.14159265358979f;
const float ten_to_minus_5 = std::bit_cast<float>(0x3727C5ACu);
const float first_draw = 0.6252617835998535f;

struct record_case {
    std::vector<item> items;
    std::string bytes;
};

// Two texts in a row join with no blank (" ab"), a real always gets a blank before it, a whole
// real keeps its point ("1."), and 1e7 prints as "1.E+7"; a record with no items is only "\r\n".
const record_case cases[] = {
    {{std::string("rand1 = "), std::vector<float>{0.5f, 0.25f, 1.0f}}, " rand1 =  0.5 0.25 1.\r\n"},
    {{std::string("The area of a circle is "), std::string("r*r"), pi}, " The area of a circle is r*r 3.1415927\r\n"},
    {{1.5f, -0.25f, 10000000.0f, ten_to_minus_5}, " 1.5 -0.25 1.E+7 0.00001\r\n"},
    {{std::string("The area of a circle is "), pi, std::string("r*r")}, " The area of a circle is  3.1415927 r*r\r\n"},
    {{1.0f}, " 1.\r\n"},
    {{}, "\r\n"},
    {{std::vector<float>{}}, "\r\n"},
    {{std::string("a"), std::string("b")}, " ab\r\n"},
    {{std::vector<float>(5, first_draw)}, " 0.6252618 0.6252618 0.6252618 0.6252618 0.6252618\r\n"},
    // An empty array between two texts writes nothing, not even a separator.
    {{std::string("a"), std::vector<float>{}, std::string("b")}, " ab\r\n"},
};

TEST(ListRecord, RecordsByteForByte) {
    for (const record_case& c : cases) EXPECT_EQ(record_in_file(c.items), c.bytes);
}

TEST(ListRecord, StandardOutputGetsTheSameBytes) {
    temp_folder dir;
    const std::string name = (dir / "stdout.txt").string();
    // Descriptor 1 is saved so it can be restored at the end; after dup2, closing the file's own
    // descriptor leaves it open through descriptor 1.
    const int saved = dup(1);
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 1);
    close(file);
    std::string expected;
    for (const record_case& c : cases) {
        // No close is made for the standard unit, so each record must already be in the file when
        // list_write_end returns.
        write_record(standard_output_unit, c.items);
        expected += c.bytes;
    }
    dup2(saved, 1);
    close(saved);
    EXPECT_EQ(read_file(name), expected);
}

TEST(ListRecord, LongRecordsGrowTheirBufferAndPassThroughWhole) {
    // 2,000 bytes at first; this record needs the buffer to grow several
    // times and reaches the file as a piece larger than the stream buffer.
    const std::string long_text(100000, 'x');
    temp_folder dir;
    const std::string name = (dir / "long.txt").string();
    open_output_unit(1, name, here);
    // The first record is 100,000 text bytes plus " 2.5", well over the 16,384-byte stream buffer.
    write_record(1, {long_text, 2.5f});
    write_record(1, {0.5f});
    write_record(1, {long_text});
    close_output_unit(1, here);
    EXPECT_EQ(read_file(name), " " + long_text + " 2.5\r\n 0.5\r\n " + long_text + "\r\n");
}

}  // namespace
