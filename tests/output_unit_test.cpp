/*
 * Exercises output units end to end through their files. open_output_unit ties a number to a named
 * file and close_output_unit writes out what is pending and frees the number again. The file's old
 * bytes survive the open, and the first record cuts them and reaches the file at once. Later
 * records wait in the stream buffer until it fills or the unit closes. A read-only file makes the
 * first record end the run with status 2. Standard output writes each piece through and, after a
 * partial refusal, keeps the rest for the next record.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "list_record.h"
#include "output_unit.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

constexpr source_locus here = {"unit_test", 5};

void write_real(int64_t unit, float value) {
    list_write_begin(unit, here);
    list_write_real(value);
    list_write_end();
}

TEST(OutputUnit, FirstRecordCutsTheOldContentAtOnce) {
    temp_folder dir;
    const std::string name = (dir / "old.txt").string();
    write_file(name, std::string(5000, '#'));
    open_output_unit(1, name, here);
    EXPECT_EQ(read_file(name).size(), 5000u) << "the open empties nothing";
    write_real(1, 1.5f);
    // The cut and the first record both happen at once, so 5,000 '#' bytes become just this
    // record.
    EXPECT_EQ(read_file(name), " 1.5\r\n") << "right after the first record";
    write_real(1, 2.5f);
    EXPECT_EQ(read_file(name), " 1.5\r\n") << "later records wait in the buffer";
    close_output_unit(1, here);
    EXPECT_EQ(read_file(name), " 1.5\r\n 2.5\r\n");
}

TEST(OutputUnit, FullBuffersReachTheFileInOrder) {
    temp_folder dir;
    const std::string name = (dir / "many.txt").string();
    // The 10,000 records total 78,890 bytes (10 x 5 + 90 x 6 + 900 x 7 + 9,000 x 8), less than the
    // old 100,000, so the final comparison also shows that the old tail was cut.
    write_file(name, std::string(100000, '#'));
    open_output_unit(1, name, here);
    std::string expected;
    for (int i = 0; i < 10000; ++i) {
        write_real(1, float(i));
        expected += ' ';
        expected += std::to_string(i);
        expected += ".\r\n";
    }
    // Everything but the last part of a buffer is out while the unit is open.
    const std::string so_far = read_file(name);
    // At most one buffer's worth of records is still pending.
    EXPECT_GT(so_far.size(), expected.size() - stream_buffer_size);
    // Whatever has reached the file is an exact prefix of the records, so full buffers landed in
    // the order they were written.
    EXPECT_EQ(so_far, expected.substr(0, so_far.size()));
    close_output_unit(1, here);
    EXPECT_EQ(read_file(name), expected);
}

TEST(OutputUnit, OpenAndCloseWithoutARecordChangesNothing) {
    temp_folder dir;
    const std::string existing = (dir / "kept.txt").string();
    write_file(existing, "old bytes\n");
    open_output_unit(1, existing, here);
    close_output_unit(1, here);
    EXPECT_EQ(read_file(existing), "old bytes\n");

    const std::string missing = (dir / "new.txt").string();
    // A number that has never been used before and is not open yet; the open alone creates the
    // missing file, empty.
    open_output_unit(2, missing, here);
    close_output_unit(2, here);
    EXPECT_TRUE(std::filesystem::exists(missing));
    EXPECT_EQ(read_file(missing), "");
}

TEST(OutputUnit, TrailingBlanksAreNotPartOfTheName) {
    temp_folder dir;
    // Three blanks are appended to the name, yet the record lands in blank.txt.
    open_output_unit(1, (dir / "blank.txt").string() + "   ", here);
    write_real(1, 0.25f);
    close_output_unit(1, here);
    EXPECT_EQ(read_file((dir / "blank.txt").string()), " 0.25\r\n");
}

TEST(OutputUnit, NumbersAreFreeAgainAfterTheirClose) {
    temp_folder dir;
    close_output_unit(3, here);  // not open: nothing happens
    open_output_unit(3, (dir / "first.txt").string(), here);
    write_real(3, 1.0f);
    close_output_unit(3, here);
    // The same number opens a second file after its close, and each file gets only its own record.
    open_output_unit(3, (dir / "second.txt").string(), here);
    write_real(3, 2.0f);
    close_output_unit(3, here);
    EXPECT_EQ(read_file((dir / "first.txt").string()), " 1.\r\n");
    EXPECT_EQ(read_file((dir / "second.txt").string()), " 2.\r\n");
}

TEST(OutputUnitDeathTest, ReadOnlyFileTakesNoRecordAndKeepsItsBytes) {
    temp_folder dir;
    const std::string name = (dir / "locked.txt").string();
    write_file(name, "keep me\n");
    // Mode 0444 lets nobody write, so the first record cannot cut the file or write to it.
    chmod(name.c_str(), 0444);
    // The child opens with locus ("locked", 3), but the diagnostic names the write's locus, then
    // the unit number and the quoted file name, a traceback line, and the runtime error; the run
    // ends with status 2.
    EXPECT_EXIT(
        {
            open_output_unit(1, name, {"locked", 3});
            write_real(1, 1.0f);
        },
        testing::ExitedWithCode(2),
        "^At line 5 of file unit_test \\(Unit 1 \".*locked.txt\"\\)\n"
        "Traceback: not available, .*\n"
        "Calcon runtime error: Cannot write to file opened for READ\n$");
    // Checked in the parent: neither the open nor the failed record changed the file.
    EXPECT_EQ(read_file(name), "keep me\n");
}

// Standard output passes every piece on at once and keeps what the platform
// refuses for the next record. A file-size limit makes the platform take part
// of a piece and refuse the rest; once the limit is lifted the rest follows,
// and nothing is written twice. Exits 0 when the file is right.
[[noreturn]] void write_through_a_size_limit(const std::string& name) {
    // Ignoring SIGXFSZ turns a write past the size limit into a short or failed write rather than
    // the end of the process.
    signal(SIGXFSZ, SIG_IGN);
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 1);
    // The first record " 1234.5\r\n" takes 9 of the 10 bytes, so only the blank that opens the
    // second record fits.
    rlimit limit = {10, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    write_real(standard_output_unit, 1234.5f);  // 9 bytes with CR LF
    write_real(standard_output_unit, 0.125f);   // one byte taken, the rest refused
    limit.rlim_cur = RLIM_INFINITY;
    setrlimit(RLIMIT_FSIZE, &limit);
    // With the limit lifted, the kept "0.125\r\n" must go out before " 8.\r\n"; resending the
    // blank that was taken would put two blanks in the file.
    write_real(standard_output_unit, 8.0f);
    // _exit ends the forked child without running atexit handlers or static destructors, and hands
    // back the verdict as its status.
    _exit(read_file(name) == " 1234.5\r\n 0.125\r\n 8.\r\n" ? 0 : 1);
}

TEST(OutputUnitDeathTest, BytesTakenBeforeARefusalAreNotWrittenTwice) {
    temp_folder dir;
    EXPECT_EXIT(write_through_a_size_limit((dir / "limited.txt").string()), testing::ExitedWithCode(0), "");
}

}  // namespace
