// whole_runs: times two commands as whole processes, run in turn (A B A B
// ...) so that a drift of the machine's speed falls on both, each run in a
// fresh temporary folder. Reports the median wall time of each, their
// ratio, and the peak resident memory of each (wait4's ru_maxrss), and
// checks that every run wrote the same bytes: standard output, or the file
// named by --file in the run's folder.
//
//   whole_runs [--runs N] [--warmup N] [--file NAME] 'COMMAND A' 'COMMAND B'
//
// A command is split at blanks, with no shell; a program given with a path
// is found from the current folder, so relative paths work. Exit status 0
// when every run ended with status 0 and wrote the same bytes, 1 otherwise,
// 2 for unusable arguments.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct command {
    std::string text;
    std::vector<std::string> words;
};

struct run_result {
    double wall = 0;  // seconds
    double cpu = 0;   // user + system seconds
    long peak_kb = 0;
    int status = 0;   // exit status, or 128 + signal
    bool wrote = false;  // the compared output exists
    bool same = false;   // and holds the reference bytes
};

// The first run's output, kept in a folder of our own. The outputs are
// compared on disk, never held: a forked child starts with this process's
// memory, and wait4's peak would count it.
struct reference_output {
    std::string folder;
    std::string path;
    bool taken = false;
    long long size = 0;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "whole_runs: %s\nusage: whole_runs [--runs N] [--warmup N] [--file NAME] 'COMMAND A' 'COMMAND B'\n", why);
    std::exit(2);
}

command parse_command(const std::string& text) {
    command c{text, {}};
    std::istringstream in(text);
    for (std::string word; in >> word;) c.words.push_back(word);
    if (c.words.empty()) usage("empty command");
    // The runs start in another folder: a program given with a path is made absolute.
    std::string& program = c.words[0];
    if (program.find('/') != std::string::npos) {
        char resolved[PATH_MAX];
        if (!realpath(program.c_str(), resolved)) usage(("cannot find " + program).c_str());
        program = resolved;
    }
    return c;
}

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool same_bytes(const std::string& a_path, const std::string& b_path) {
    std::ifstream a(a_path, std::ios::binary), b(b_path, std::ios::binary);
    if (!a || !b) return false;
    static char a_chunk[65536], b_chunk[65536];
    for (;;) {
        a.read(a_chunk, sizeof a_chunk);
        b.read(b_chunk, sizeof b_chunk);
        if (a.gcount() != b.gcount() || std::memcmp(a_chunk, b_chunk, size_t(a.gcount())) != 0) return false;
        if (a.gcount() == 0) return true;
    }
}

void remove_folder(const std::string& folder) {
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = folder + "/" + name;
            struct stat s;
            if (lstat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode))
                remove_folder(path);
            else
                unlink(path.c_str());
        }
        closedir(d);
    }
    rmdir(folder.c_str());
}

std::string temp_root() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// One run in a fresh folder; standard output goes to a file beside it.
run_result run_once(const command& c, const std::string& output_file, reference_output& reference) {
    std::string folder_template = temp_root() + "/whole_runs.XXXXXX";
    if (!mkdtemp(folder_template.data())) {
        std::perror("whole_runs: mkdtemp");
        std::exit(1);
    }
    const std::string folder = folder_template;
    std::string capture_template = temp_root() + "/whole_runs_stdout.XXXXXX";
    const int capture = mkstemp(capture_template.data());
    if (capture < 0) {
        std::perror("whole_runs: mkstemp");
        std::exit(1);
    }

    std::vector<char*> argv;
    for (const std::string& w : c.words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);

    run_result r;
    const double start = now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("whole_runs: fork");
        std::exit(1);
    }
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        dup2(capture, STDOUT_FILENO);
        close(capture);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage_of_child;
    while (wait4(child, &status, 0, &usage_of_child) < 0)
        if (errno != EINTR) {
            std::perror("whole_runs: wait4");
            std::exit(1);
        }
    r.wall = now() - start;
    r.cpu = seconds(usage_of_child.ru_utime) + seconds(usage_of_child.ru_stime);
    r.peak_kb = usage_of_child.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    close(capture);

    const std::string compared = output_file.empty() ? capture_template : folder + "/" + output_file;
    struct stat written;
    r.wrote = stat(compared.c_str(), &written) == 0;
    if (r.wrote && !reference.taken) {
        reference.taken = rename(compared.c_str(), reference.path.c_str()) == 0;
        reference.size = written.st_size;
        r.same = reference.taken;
    } else if (r.wrote) {
        r.same = same_bytes(compared, reference.path);
    }
    unlink(capture_template.c_str());
    remove_folder(folder);
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void report(const char* label, const command& c, const std::vector<run_result>& runs) {
    std::vector<double> wall, cpu, peak;
    for (const run_result& r : runs) {
        wall.push_back(r.wall);
        cpu.push_back(r.cpu);
        peak.push_back(double(r.peak_kb));
    }
    std::printf("%s: %s\n", label, c.text.c_str());
    std::printf("   wall  median %.3f s  (min %.3f, max %.3f)\n", median(wall), *std::min_element(wall.begin(), wall.end()),
                *std::max_element(wall.begin(), wall.end()));
    std::printf("   cpu   median %.3f s\n", median(cpu));
    std::printf("   peak RSS  median %.0f KB  (max %.0f KB = %.1f MB)\n", median(peak), *std::max_element(peak.begin(), peak.end()),
                *std::max_element(peak.begin(), peak.end()) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7, warmup = 1;
    std::string output_file;
    std::vector<std::string> commands;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--runs" || a == "--warmup" || a == "--file") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (a == "--file")
                output_file = value;
            else
                (a == "--runs" ? runs : warmup) = std::atoi(value.c_str());
        } else if (a.rfind("--", 0) == 0) {
            usage(("unknown option " + a).c_str());
        } else {
            commands.push_back(a);
        }
    }
    if (commands.size() != 2) usage("give two commands");
    if (runs < 1 || warmup < 0) usage("--runs must be at least 1 and --warmup at least 0");
    const command a = parse_command(commands[0]), b = parse_command(commands[1]);

    reference_output reference;
    std::string folder_template = temp_root() + "/whole_runs_reference.XXXXXX";
    if (!mkdtemp(folder_template.data())) {
        std::perror("whole_runs: mkdtemp");
        return 1;
    }
    reference.folder = folder_template;
    reference.path = reference.folder + "/output";

    // Warm-up runs are compared too, but not timed.
    std::vector<run_result> a_warm, b_warm, a_runs, b_runs;
    for (int w = 0; w < warmup; ++w) {
        a_warm.push_back(run_once(a, output_file, reference));
        b_warm.push_back(run_once(b, output_file, reference));
    }
    for (int r = 0; r < runs; ++r) {
        a_runs.push_back(run_once(a, output_file, reference));
        b_runs.push_back(run_once(b, output_file, reference));
    }
    remove_folder(reference.folder);

    std::printf("%d runs each, in turn, after %d warm-up run%s each\n", runs, warmup, warmup == 1 ? "" : "s");
    report("A", a, a_runs);
    report("B", b, b_runs);
    std::vector<double> a_wall, b_wall, pair_ratio;
    for (int r = 0; r < runs; ++r) {
        a_wall.push_back(a_runs[r].wall);
        b_wall.push_back(b_runs[r].wall);
        pair_ratio.push_back(a_runs[r].wall / b_runs[r].wall);
    }
    const double ratio = median(a_wall) / median(b_wall);
    std::printf("ratio A/B of median walls %.3f (B/A %.2f); median of pairwise ratios %.3f\n", ratio, 1 / ratio,
                median(pair_ratio));

    bool good = true;
    const std::string what = output_file.empty() ? "standard output" : output_file;
    const struct { const char* label; const std::vector<run_result>* set; } sets[] = {
        {"A warm-up", &a_warm}, {"B warm-up", &b_warm}, {"A", &a_runs}, {"B", &b_runs}};
    for (const auto& [label, set] : sets)
        for (size_t r = 0; r < set->size(); ++r) {
            const run_result& run = (*set)[r];
            const char* fault = run.status != 0 ? "exit status not 0"
                                : !run.wrote    ? "no output written"
                                : !run.same     ? "output differs from the first run's"
                                                : nullptr;
            if (fault) {
                std::printf("MISMATCH: %s run %zu: %s (%s, exit status %d)\n", label, r + 1, fault, what.c_str(), run.status);
                good = false;
            }
        }
    if (good)
        std::printf("output (%s): the same %lld bytes in all %d runs; every exit status 0\n", what.c_str(), reference.size,
                    2 * (runs + warmup));
    return good ? 0 : 1;
}
