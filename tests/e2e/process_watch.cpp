#include "process_watch.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A /proc file of the process, or the error that kept it from being read.
bool read_proc(const std::string& path, std::string& text, int& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    char chunk[4096];
    const ssize_t taken = read(fd, chunk, sizeof chunk);
    error = errno;
    close(fd);
    if (taken < 0) return false;
    text.assign(chunk, size_t(taken));
    return true;
}

enum class seen { other, sleeping_in_a_call, hidden };

// Whether the process sleeps in one of the calls; `hidden` says why not
// where the system will not tell what it waits in.
seen look(pid_t pid, const std::vector<long>& calls, std::string& hidden) {
    const std::string process = "/proc/" + std::to_string(pid);
    std::string text;
    int error = 0;
    // "NR ARGS... SP PC" while it sleeps in a call, "running" while it runs.
    if (!read_proc(process + "/syscall", text, error)) {
        hidden = process + "/syscall: " + strerror(error);
        return seen::hidden;
    }
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) ||
        std::find(calls.begin(), calls.end(), std::atol(text.c_str())) == calls.end())
        return seen::other;
    // Asleep, not merely passing through: a call that waits. "PID (NAME)
    // STATE ...": the name may hold blanks and parentheses.
    if (!read_proc(process + "/stat", text, error)) return seen::other;
    const size_t name_end = text.rfind(')');
    const bool asleep = name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] == 'S';
    return asleep ? seen::sleeping_in_a_call : seen::other;
}

}  // namespace

bool has_ended(pid_t pid) {
    siginfo_t info = {};
    return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

bool comes_true_while_running(pid_t pid, const std::function<bool()>& holds) {
    for (;;) {
        if (has_ended(pid)) return false;
        if (holds()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::function<void(pid_t)> once_waiting_in(process_watch& watch, std::vector<long> calls,
                                           std::function<void(pid_t)> then) {
    return [&watch, calls = std::move(calls), then = std::move(then)](pid_t pid) {
        std::string hidden;
        seen what = seen::other;
        if (!comes_true_while_running(pid, [&] { return (what = look(pid, calls, hidden)) != seen::other; })) return;
        // A file of a process that has just ended may not be read either:
        // that is no hiding.
        if (what == seen::hidden && has_ended(pid)) return;
        watch.waited = what == seen::sleeping_in_a_call;
        watch.hidden = hidden;
        then(pid);
    };
}

std::function<void(pid_t)> once_waiting_in_an_open(process_watch& watch, std::function<void(pid_t)> then) {
    return once_waiting_in(watch, {SYS_openat, SYS_open}, std::move(then));
}

std::function<void(pid_t)> once_waiting_to_write(process_watch& watch, std::function<void(pid_t)> then) {
    return once_waiting_in(watch, {SYS_poll, SYS_ppoll}, std::move(then));
}

std::string read_fifo(const std::filesystem::path& path) {
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char chunk[65536];
    for (ssize_t taken; (taken = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, size_t(taken));
    close(fd);
    return bytes;
}
