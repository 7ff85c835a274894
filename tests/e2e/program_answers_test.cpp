// Each program's normal run, byte for byte: what it prints, the files it
// makes and nothing else, the same bytes on a second run and with arguments.
// Every file and standard output is pinned whole by its SHA-256, the known
// records saying where a changed byte lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "support/file_bytes.h"
#include "programs.h"
#include "sha256.h"
#include "support/temp_folder.h"

namespace {

// Looked up by expect_file as records[number - 1]; the text is compared with the record as
// records_of gives it, its leading blank included.
struct record_answer {
    size_t number;  // counted from 1
    std::string_view text;
};

// One expected output file. A smallest of 0 turns off the extremes check; otherwise both fields
// are 1-based record numbers. For bellpile, record 544240 (" -1.7453551") must hold the smallest
// real and record 310788 (" 3.6628766") the largest.
struct file_answer {
    std::string name;
    size_t size;
    size_t records;
    std::string_view sha256;
    std::vector<record_answer> known = {};
    // For files of one real per record: the records holding the extremes.
    size_t smallest = 0, largest = 0;
};

// The expected output of one program: its standard output, compared both as text and by digest,
// and the complete set of files a run must leave behind.
struct program_answer {
    std::string program;
    std::string out;
    std::string_view out_sha256;
    std::vector<file_answer> files;
};

// The digest of no bytes: the standard output of the programs that write files.
constexpr std::string_view empty_sha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Found by gtest through argument lookup, so that failure messages name the parameter by its
// program instead of dumping its bytes.
void PrintTo(const program_answer& answer, std::ostream* out) { *out << answer.program; }

// Each entry becomes one instance of the parameterized suite. Programs that only print have no
// files; programs that write files print nothing, so their digest is empty_sha256.
const std::vector<program_answer> answers = {
    {"drawdemo",
     " rand1 =  0.6252618 0.6252618 0.6252618 0.6252618 0.6252618\r\n"
     " rand2 =  0.28006387 0.48096544 0.13854234 0.39345932 0.03178629\r\n"
     " rand3 =  0.9839003 0.6999507 0.27531183 0.6611019 0.8098419\r\n",
     "7e6ed9143dbd04878f4c2596370cc099ace9d1a7142fc6a1e12c9cc633367800",
     {}},
    {"bellpile",
     "",
     empty_sha256,
     {{"bellpile.txt", 12301588, 1000000, "0a17ad5f1abe18c9edcdf9b773a09f50c69c9d605254d1efe228307b12ceeedf",
       {{1, " -0.049920917"}, {2, " 0.2137078"}, {3, " 0.87306166"}, {4, " 0.9678333"},
        {5, " 0.97762173"}, {6, " 0.6687038"}, {7, " 0.47967422"}, {8, " 1.5505579"},
        {9, " 0.8767332"}, {10, " 0.4366449"}, {11, " 1.2440861"}, {12, " 1.1257093"},
        {115107, " 0.0000019669533"}, {310788, " 3.6628766"}, {544240, " -1.7453551"},
        {999998, " 1.8268579"}, {999999, " 2.060405"}, {1000000, " 1.6468585"}},
       544240, 310788}}},
    {"beamload",
     "",
     empty_sha256,
     {{"beamload_backdata.txt", 373012, 16384, "632dd9264d5681936dab468c5cf2ef24f88cdbf8abd2e4d25594e73dc2cf410b",
       {{1, " 0.15631545 -1.2259558"}, {2, " 0.056258537 0.16389632"}, {3, " 0.1331334 -1.2551153"},
        {256, " 0.22754881 0.2720447"}, {257, " 0.37957144 -0.8127235"}, {16384, " 15.828018 0.5063072"}}},
      {"beamload_beamdata.txt", 347449, 16384, "9e1e824120533f13b12e84e6ffc273682a5eb86c0a14608c0875254d967d5304",
       {{1, " 0.2333228 5.575366"}, {2, " 0.05881366 4.2384653"}, {3, " 0.20356469 5.1891375"},
        {16384, " 15.77137 5.241943"}}},
      {"beamload_grid.txt", 2442, 65, "6dec30818169ad304a11d4b4203b283319915e01eadda25e0c441244a1438930",
       {{1, " 0. 2024.6185 -2024.6185 -5015.826"}, {2, " 0.25 2140.7302 -2140.7302 -5466.146"},
        {3, " 0.5 2016.1235 -2016.1235 -4896.1465"}, {33, " 8. 2064.6157 -2064.6157 -5208.6235"},
        {64, " 15.75 2034.1628 -2034.1628 -5109.8755"}, {65, " 16. 2024.6185 -2024.6185 -5015.826"}}}}},
    {"slopedraw",
     "",
     empty_sha256,
     {{"slopedraw.txt", 2921, 250, "61f9656c12cc204209e2ccd92f9e05910656cc43fdf76890eb0b3045f24ba9c9",
       {{1, " 6.252618"}, {2, " 4.809654"}, {3, " 3.9345932"}, {4, " 4.4922686"}, {5, " 0.369317"},
        {6, " 6.8789263"}, {7, " 5.325336"}, {8, " 0.07563311"}, {9, " 0.9738349"}, {10, " 1.9214004"},
        {100, " 0.015250139"}, {155, " 0.50223"}, {206, " 9.772916"},
        {248, " 2.850431"}, {249, " 3.964257"}, {250, " 1.4635339"}},
       100, 206}}},
    {"slopebins",
     "",
     empty_sha256,
     {{"slopebins.txt", 130, 10, "5f126c39dcb4f29745201de7c480991f4afc656811ea9a43c9c4b512163f6072",
       {{1, " 0.5 29694."}, {2, " 1.5 29637."}, {3, " 2.5 29665."}, {4, " 3.5 29342."}, {5, " 4.5 24528."},
        {6, " 5.5 15610."}, {7, " 6.5 11206."}, {8, " 7.5 10109."}, {9, " 8.5 10193."}, {10, " 9.5 10016."}}}}},
    {"diskhits",
     " N_lucky / N_total =  0.7854496\r\n"
     " The area of a circle is  3.1417985 r*r\r\n",
     "0f0bb2c0b4db784f38402d2a966fa861f637d91bb4d129b2069f358def974c0d",
     {}},
};

// The items of a list record of reals: the texts between its blanks.
std::vector<std::string> items(const std::string& record) {
    std::vector<std::string> result;
    size_t start = 0;
    while ((start = record.find_first_not_of(' ', start)) != std::string::npos) {
        // find gives npos for the last item, which min clamps to the record's end. For example, "
        // 0.25 2140.7302 -2140.7302 -5466.146" gives four items, with no blanks kept.
        const size_t end = std::min(record.find(' ', start), record.size());
        result.push_back(record.substr(start, end - start));
        start = end;
    }
    return result;
}

// strtof skips the leading blank, so a one-real record parses whole. For a list record only its
// first real is read, and text that does not parse gives 0.
float real_of(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

// A record split that fails is reported without stopping the test and yields no records, so the
// caller's count check fails instead of indexing into nothing.
std::vector<std::string> records_of(const std::string& bytes) {
    auto records = split_records(bytes);
    EXPECT_TRUE(records) << "not a sequence of CR LF records";
    return records ? *records : std::vector<std::string>{};
}

// The ASSERT on the record count returns from this function on a mismatch, so known record numbers
// are never used past the end of records.
void expect_file(const file_answer& answer, const std::string& bytes) {
    SCOPED_TRACE(answer.name);
    EXPECT_EQ(bytes.size(), answer.size);
    EXPECT_EQ(sha256_hex(bytes), answer.sha256);
    const std::vector<std::string> records = records_of(bytes);
    ASSERT_EQ(records.size(), answer.records);
    for (const record_answer& known : answer.known) EXPECT_EQ(records[known.number - 1], known.text) << "record " << known.number;
    // min_element and max_element take the first of equal values, and adding 1 turns the index
    // into a record number. Ties therefore pin the earliest record.
    if (answer.smallest != 0) {
        std::vector<float> values;
        for (const std::string& record : records) values.push_back(real_of(record));
        EXPECT_EQ(size_t(std::min_element(values.begin(), values.end()) - values.begin()) + 1, answer.smallest);
        EXPECT_EQ(size_t(std::max_element(values.begin(), values.end()) - values.begin()) + 1, answer.largest);
    }
}

class program_answers : public testing::TestWithParam<program_answer> {};

TEST_P(program_answers, normal_run_writes_exactly_the_known_bytes) {
    const program_answer& answer = GetParam();
    // Comes from a shared run of the program, so several tests compare against one set of bytes.
    const program_run& run = reference_run(answer.program);
    EXPECT_TRUE(run.result.exited);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.result.out, answer.out);
    EXPECT_EQ(sha256_hex(run.result.out), answer.out_sha256);

    // Comparing the name sets catches both missing and extra files. The loop below then checks
    // only files that were made, so a missing one fails here once and at() never throws.
    std::set<std::string> expected_names;
    for (const file_answer& file : answer.files) expected_names.insert(file.name);
    std::set<std::string> made_names;
    for (const auto& [name, bytes] : run.files) made_names.insert(name);
    EXPECT_EQ(made_names, expected_names);
    for (const file_answer& file : answer.files)
        if (run.files.contains(file.name)) expect_file(file, run.files.at(file.name));
}

// Arguments change nothing, and a second run over the first one's files
// writes them again, byte for byte.
TEST_P(program_answers, second_run_and_arguments_change_no_byte) {
    // The run that writes with arguments comes first, into a fresh folder. The run without
    // arguments follows in the same folder, over the first run's files. Comparing the whole folder
    // also fails if an argument such as "-o out.txt" left a file behind.
    const program_run& reference = reference_run(GetParam().program);
    const std::string program = program_path(GetParam().program);
    temp_folder folder;
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"extra", "--help", "-o", "out.txt"},
                                                      std::vector<std::string>{}}) {
        SCOPED_TRACE(arguments.empty() ? "second run, no arguments" : "first run, with arguments");
        const run_result result = run_program(program, folder.path(), {.arguments = arguments});
        EXPECT_EQ(exit_status(result), 0);
        EXPECT_EQ(result.out, reference.result.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(folder_files(folder.path()), reference.files);
    }
}

// The program name becomes the suffix of each test's name, so names must stay distinct and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(each, program_answers, testing::ValuesIn(answers),
                         [](const testing::TestParamInfo<program_answer>& info) { return info.param.program; });

// Each count covers all 1000000 records, so a single digit changed in one value can shift it. A
// length of 12 is 10 characters of text plus the CR LF.
TEST(bellpile_values, signs_exponents_and_record_lengths) {
    const std::vector<std::string> records = records_of(reference_run("bellpile").files.at("bellpile.txt"));
    size_t negative = 0, zero = 0, with_exponent = 0, twelve_bytes = 0;
    size_t shortest = SIZE_MAX, longest = 0;
    for (const std::string& record : records) {
        const float value = real_of(record);
        negative += value < 0;
        zero += value == 0;
        with_exponent += record.find('E') != std::string::npos;
        const size_t length = record.size() + 2;  // with CR LF
        twelve_bytes += length == 12;
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
    }
    EXPECT_EQ(negative, 80324u);
    EXPECT_EQ(zero, 0u);
    EXPECT_EQ(with_exponent, 0u);
    EXPECT_EQ(shortest, 7u);
    EXPECT_EQ(longest, 19u);
    EXPECT_EQ(twelve_bytes, 602338u);
}

// Particle i lies in cell (i - 1) div 256, and the position draw entered at
// full precision: rounded first, background particle 270 would print
// 0.3996207.
TEST(beamload_particles, every_particle_lies_in_its_cell) {
    const program_run& run = reference_run("beamload");
    for (const char* name : {"beamload_backdata.txt", "beamload_beamdata.txt"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> records = records_of(run.files.at(name));
        ASSERT_EQ(records.size(), 16384u);
        // Index i is zero-based, so record 257 (i = 256, position 0.37957144) falls in cell
        // floor(0.37957144 / 0.25) = 1, which equals 256 / 256.
        for (size_t i = 0; i < records.size(); ++i) {
            const std::vector<std::string> particle = items(records[i]);
            ASSERT_EQ(particle.size(), 2u) << "record " << i + 1;
            const float position = real_of(particle[0]);
            EXPECT_EQ(int(std::floor(double(position / 0.25f))), int(i / 256)) << "record " << i + 1;
        }
    }
    // Index 269 is particle 270. items has dropped the leading blank, so the position is compared
    // exactly as printed.
    EXPECT_EQ(items(records_of(run.files.at("beamload_backdata.txt"))[269])[0], "0.39962068");
}

// The last node repeats the first, and the second array is the first with
// the opposite sign at every node.
TEST(beamload_grid, nodes_are_periodic_and_signs_opposite) {
    const std::vector<std::string> records = records_of(reference_run("beamload").files.at("beamload_grid.txt"));
    ASSERT_EQ(records.size(), 65u);
    // j is zero-based, so record 33 (j = 32) must hold position 0.25 * 32 = 8, printed as "8.".
    for (size_t j = 0; j < records.size(); ++j) {
        SCOPED_TRACE("node " + std::to_string(j));
        const std::vector<std::string> node = items(records[j]);
        ASSERT_EQ(node.size(), 4u);
        EXPECT_EQ(real_of(node[0]), 0.25f * float(j));
        // A textual comparison, so node[1] must print without a sign: "2024.6185" must be followed
        // by "-2024.6185".
        EXPECT_EQ(node[2], "-" + node[1]);
    }
    const std::vector<std::string> first = items(records.front()), last = items(records.back());
    // Only the values are compared. The positions, 0. and 16., differ by one period.
    EXPECT_EQ(std::vector(first.begin() + 1, first.end()), std::vector(last.begin() + 1, last.end()));
}

}  // namespace
