#include <gtest/gtest.h>

#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "list_record.h"
#include "output_unit.h"
#include "support/scratch_dir.h"

namespace {

constexpr source_locus here = {"unit_test", 5};

void write_real(int64_t unit, float value) {
    list_write_begin(unit, here);
    list_write_real(value);
    list_write_end();
}

TEST(OutputUnit, FirstRecordCutsTheOldContentAtOnce) {
    scratch_dir dir;
    const std::string name = dir.file("old.txt");
    write_bytes(name, std::string(5000, '#'));
    open_output_unit(1, name, here);
    EXPECT_EQ(read_bytes(name).size(), 5000u) << "the open empties nothing";
    write_real(1, 1.5f);
    EXPECT_EQ(read_bytes(name), " 1.5\r\n") << "right after the first record";
    write_real(1, 2.5f);
    EXPECT_EQ(read_bytes(name), " 1.5\r\n") << "later records wait in the buffer";
    close_output_unit(1, here);
    EXPECT_EQ(read_bytes(name), " 1.5\r\n 2.5\r\n");
}

TEST(OutputUnit, FullBuffersReachTheFileInOrder) {
    scratch_dir dir;
    const std::string name = dir.file("many.txt");
    write_bytes(name, std::string(100000, '#'));
    open_output_unit(1, name, here);
    std::string expected;
    for (int i = 0; i < 10000; ++i) {
        write_real(1, float(i));
        expected += ' ';
        expected += std::to_string(i);
        expected += ".\r\n";
    }
    // Everything but the last part of a buffer is out while the unit is open.
    const std::string so_far = read_bytes(name);
    EXPECT_GT(so_far.size(), expected.size() - stream_buffer_size);
    EXPECT_EQ(so_far, expected.substr(0, so_far.size()));
    close_output_unit(1, here);
    EXPECT_EQ(read_bytes(name), expected);
}

TEST(OutputUnit, OpenAndCloseWithoutARecordChangesNothing) {
    scratch_dir dir;
    const std::string existing = dir.file("kept.txt");
    write_bytes(existing, "old bytes\n");
    open_output_unit(1, existing, here);
    close_output_unit(1, here);
    EXPECT_EQ(read_bytes(existing), "old bytes\n");

    const std::string missing = dir.file("new.txt");
    open_output_unit(2, missing, here);
    close_output_unit(2, here);
    EXPECT_TRUE(std::filesystem::exists(missing));
    EXPECT_EQ(read_bytes(missing), "");
}

TEST(OutputUnit, TrailingBlanksAreNotPartOfTheName) {
    scratch_dir dir;
    open_output_unit(1, dir.file("blank.txt") + "   ", here);
    write_real(1, 0.25f);
    close_output_unit(1, here);
    EXPECT_EQ(read_bytes(dir.file("blank.txt")), " 0.25\r\n");
}

TEST(OutputUnit, NumbersAreFreeAgainAfterTheirClose) {
    scratch_dir dir;
    close_output_unit(3, here);  // not open: nothing happens
    open_output_unit(3, dir.file("first.txt"), here);
    write_real(3, 1.0f);
    close_output_unit(3, here);
    open_output_unit(3, dir.file("second.txt"), here);
    write_real(3, 2.0f);
    close_output_unit(3, here);
    EXPECT_EQ(read_bytes(dir.file("first.txt")), " 1.\r\n");
    EXPECT_EQ(read_bytes(dir.file("second.txt")), " 2.\r\n");
}

TEST(OutputUnitDeathTest, ReadOnlyFileTakesNoRecordAndKeepsItsBytes) {
    scratch_dir dir;
    const std::string name = dir.file("locked.txt");
    write_bytes(name, "keep me\n");
    chmod(name.c_str(), 0444);
    EXPECT_EXIT(
        {
            open_output_unit(1, name, {"locked", 3});
            write_real(1, 1.0f);
        },
        testing::ExitedWithCode(2),
        "^At line 5 of file unit_test \\(Unit 1 \".*locked.txt\"\\)\n"
        "Traceback: not available, .*\n"
        "Calcon runtime error: Cannot write to file opened for READ\n$");
    EXPECT_EQ(read_bytes(name), "keep me\n");
}

// Standard output passes every piece on at once and keeps what the platform
// refuses for the next record. A file-size limit makes the platform take part
// of a piece and refuse the rest; once the limit is lifted the rest follows,
// and nothing is written twice. Exits 0 when the file is right.
[[noreturn]] void write_through_a_size_limit(const std::string& name) {
    signal(SIGXFSZ, SIG_IGN);
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 1);
    rlimit limit = {10, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    write_real(standard_output_unit, 1234.5f);  // 9 bytes with CR LF
    write_real(standard_output_unit, 0.125f);   // one byte taken, the rest refused
    limit.rlim_cur = RLIM_INFINITY;
    setrlimit(RLIMIT_FSIZE, &limit);
    write_real(standard_output_unit, 8.0f);
    _exit(read_bytes(name) == " 1234.5\r\n 0.125\r\n 8.\r\n" ? 0 : 1);
}

TEST(OutputUnitDeathTest, BytesTakenBeforeARefusalAreNotWrittenTwice) {
    scratch_dir dir;
    EXPECT_EXIT(write_through_a_size_limit(dir.file("limited.txt")), testing::ExitedWithCode(0), "");
}

}  // namespace
