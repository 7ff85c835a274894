#include "process_runner.h"

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdexcept>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "preload_links.h"

extern char** environ;

namespace {

struct child_stream {
    int target;           // 1 or 2
    stream_mode mode;
    int child_end = -1;   // what the child gets on target
    int parent_end = -1;  // what the runner reads, for capture
    std::string filler;   // what a full pipe held before the child started
};

void make_pipe(int ends[2]) {
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
}

void prepare(child_stream& stream) {
    int ends[2];
    switch (stream.mode) {
    case stream_mode::capture:
        make_pipe(ends);
        stream.parent_end = ends[0];
        stream.child_end = ends[1];
        break;
    case stream_mode::broken_pipe:
        // The reading end is gone before the child exists: no process can
        // ever read, so every write gets EPIPE.
        make_pipe(ends);
        close(ends[0]);
        stream.child_end = ends[1];
        break;
    case stream_mode::full_nonblocking_pipe: {
        make_pipe(ends);
        stream.parent_end = ends[0];
        stream.child_end = ends[1];
        fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
        const std::string chunk(4096, 'f');
        for (;;) {
            const ssize_t taken = write(ends[1], chunk.data(), chunk.size());
            if (taken <= 0) break;
            stream.filler.append(chunk, 0, size_t(taken));
        }
        break;
    }
    case stream_mode::null:
        stream.child_end = open("/dev/null", O_WRONLY | O_CLOEXEC);
        break;
    case stream_mode::closed:
        break;
    }
}

std::vector<std::string> child_environment(const run_options& options) {
    std::vector<std::pair<std::string, std::string>> added = options.environment;
    if (!options.preload.empty()) added.emplace_back("LD_PRELOAD", preload_value(options.preload));
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& [name, value] : added) replaced = replaced || text.starts_with(name + "=");
        if (!replaced) entries.push_back(text);
    }
    for (const auto& [name, value] : added) entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// The steps of starting the child that can fail, as the child reports them.
enum start_step : int { dropping_privileges, entering_the_folder, starting_the_program };
const char* const start_step_names[] = {"dropping privileges", "entering the folder", "starting the program"};

struct start_failure {
    int step;
    int error;  // errno
};

constexpr uid_t unprivileged_id = 65534;  // "nobody", and its group

bool drops_privileges(const run_options& options) { return options.unprivileged && geteuid() == 0; }

// Tells the runner through the start pipe why the program could not start.
[[noreturn]] void start_failed(int start_pipe, start_step step) {
    const start_failure failure = {step, errno};
    (void)!write(start_pipe, &failure, sizeof failure);
    _exit(step == starting_the_program ? 127 : 126);
}

// Only async-signal-safe calls between fork and exec. The start pipe closes
// at the exec; before it, the child writes why it could not get there.
[[noreturn]] void start_child(const std::string& program, const std::filesystem::path& folder,
                              child_stream (&streams)[2], const run_options& options, char** argv, char** envp,
                              int start_pipe) {
    // The groups before the user: once it is not root, they stay as they
    // are. The child is the forking thread alone, so the new ids hold for
    // all of it.
    if (drops_privileges(options) && (setgroups(0, nullptr) != 0 || setgid(unprivileged_id) != 0 ||
                                      setuid(unprivileged_id) != 0))
        start_failed(start_pipe, dropping_privileges);
    if (chdir(folder.c_str()) != 0) start_failed(start_pipe, entering_the_folder);
    const int null_input = open("/dev/null", O_RDONLY);
    if (null_input != 0) {
        dup2(null_input, 0);
        close(null_input);
    }
    for (child_stream& stream : streams) {
        if (stream.child_end >= 0) {
            dup2(stream.child_end, stream.target);  // the copy is not close-on-exec
        } else {
            close(stream.target);
        }
    }
    if (options.file_size_limit) {
        const struct rlimit limit = {*options.file_size_limit, *options.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.stack_limit) {
        struct rlimit limit;
        getrlimit(RLIMIT_STACK, &limit);
        limit.rlim_cur = *options.stack_limit;
        setrlimit(RLIMIT_STACK, &limit);
    }
    if (options.address_space_limit) {
        const struct rlimit limit = {*options.address_space_limit, *options.address_space_limit};
        setrlimit(RLIMIT_AS, &limit);
    }
    // The program must set up its own signal handling, not inherit ours.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) signal(signal_number, SIG_DFL);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal_number : options.blocked_signals) sigaddset(&blocked, signal_number);
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    execve(program.c_str(), argv, envp);
    start_failed(start_pipe, starting_the_program);
}

using run_clock = std::chrono::steady_clock;

// Milliseconds from now until a moment, for poll: 0 when it has come.
int ms_until(run_clock::time_point moment) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - run_clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// The signal to send, if any, and when; sent once, at the first moment the
// runner sees that its time has come.
struct pending_signal {
    pid_t child;
    std::optional<sent_signal> send;
    run_clock::time_point due;

    // Milliseconds until it is due, for poll; -1 when there is none.
    int wait_ms() const { return send ? ms_until(due) : -1; }
    void send_when_due() {
        if (send && run_clock::now() >= due) {
            kill(child, send->signal);
            send.reset();
        }
    }
};

// Reads every captured stream to its end. A late stream is read only once
// the gate, when there is one, has closed: its writing end is the watcher's.
void collect(child_stream (&streams)[2], std::string* sinks[2], int gate, pending_signal& pending) {
    struct reader {
        int fd;
        std::string* sink;
        bool late;
    } readers[2];
    int count = 0;
    for (int i = 0; i < 2; ++i)
        if (streams[i].parent_end >= 0)
            readers[count++] = {streams[i].parent_end, sinks[i], streams[i].mode == stream_mode::full_nonblocking_pipe};
    int open_count = count;
    char chunk[65536];
    while (open_count > 0) {
        // A late stream is left out while the gate is open: poll passes over
        // a negative descriptor.
        pollfd polled[3];
        for (int i = 0; i < count; ++i) polled[i] = {readers[i].late && gate >= 0 ? -1 : readers[i].fd, POLLIN, 0};
        polled[count] = {gate, POLLIN, 0};
        if (poll(polled, nfds_t(count + 1), pending.wait_ms()) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        pending.send_when_due();
        if (gate >= 0 && polled[count].revents != 0) {
            close(gate);
            gate = -1;
        }
        for (int i = 0; i < count; ++i) {
            if (polled[i].fd < 0 || polled[i].revents == 0) continue;
            const ssize_t taken = read(polled[i].fd, chunk, sizeof chunk);
            if (taken > 0) {
                readers[i].sink->append(chunk, size_t(taken));
            } else if (taken == 0 || errno != EINTR) {
                close(readers[i].fd);
                readers[i].fd = -1;
                --open_count;
            }
        }
    }
    if (gate >= 0) close(gate);
}

}  // namespace

run_result run_program(const std::string& program, const std::filesystem::path& folder, const run_options& options) {
    std::vector<std::string> argument_texts = {program};
    argument_texts.insert(argument_texts.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> environment_texts = child_environment(options);
    std::vector<char*> argv = pointers(argument_texts);
    std::vector<char*> envp = pointers(environment_texts);

    child_stream streams[2] = {{1, options.stdout_mode}, {2, options.stderr_mode}};
    for (child_stream& stream : streams) prepare(stream);
    int start_pipe[2];
    make_pipe(start_pipe);

    // The unprivileged user must enter the folder and make files in it; its
    // own mode comes back after the run.
    std::optional<std::filesystem::perms> folder_mode;
    if (drops_privileges(options)) {
        folder_mode = std::filesystem::status(folder).permissions();
        std::filesystem::permissions(folder, std::filesystem::perms::all);
    }

    // Every signal stays blocked from the fork until the child has put them
    // all at their default action: one sent in between would meet the test
    // process's own handlers (a sanitizer's, say) instead.
    sigset_t every_signal, runner_mask;
    sigfillset(&every_signal);
    pthread_sigmask(SIG_SETMASK, &every_signal, &runner_mask);
    const run_clock::time_point started = run_clock::now();
    const pid_t child = fork();
    if (child == 0) start_child(program, folder, streams, options, argv.data(), envp.data(), start_pipe[1]);
    pthread_sigmask(SIG_SETMASK, &runner_mask, nullptr);
    close(start_pipe[1]);
    if (child < 0) throw std::runtime_error("fork failed");

    for (child_stream& stream : streams)
        if (stream.child_end >= 0) close(stream.child_end);
    run_result result;
    std::string* sinks[2] = {&result.out, &result.err};
    for (int i = 0; i < 2; ++i) sinks[i]->assign(streams[i].filler);
    pending_signal pending = {child, options.send, started + (options.send ? options.send->after : std::chrono::microseconds(0))};
    std::thread watcher;
    int gate = -1;
    if (options.meanwhile) {
        int ends[2];
        make_pipe(ends);
        gate = ends[0];
        watcher = std::thread([&options, child, gate_end = ends[1]] {
            options.meanwhile(child);
            close(gate_end);
        });
    }
    collect(streams, sinks, gate, pending);
    if (watcher.joinable()) watcher.join();
    // With no stream left to read, the runner waits for the end of the child
    // or the moment of the signal, whichever comes first. A child that has
    // ended is a zombie until it is waited for: a signal sent then reaches
    // nothing.
    int wait_status = 0;
    bool ended = false;
    while (pending.send && !ended) {
        ended = waitpid(child, &wait_status, WNOHANG) == child;
        if (!ended) {
            std::this_thread::sleep_for(std::min<run_clock::duration>(std::chrono::milliseconds(1),
                                                                      pending.due - run_clock::now()));
            pending.send_when_due();
        }
    }
    while (!ended && waitpid(child, &wait_status, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    result.exited = WIFEXITED(wait_status);
    if (result.exited) result.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
    if (folder_mode) std::filesystem::permissions(folder, *folder_mode);

    start_failure failure;
    if (read(start_pipe[0], &failure, sizeof failure) == ssize_t(sizeof failure))
        result.not_started = std::string(start_step_names[failure.step]) + ": " + strerror(failure.error);
    close(start_pipe[0]);
    return result;
}
