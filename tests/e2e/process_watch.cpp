#include "process_watch.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

std::string read_proc(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

bool comes_to_wait_in_an_open(pid_t pid) {
    const std::string process = "/proc/" + std::to_string(pid);
    const std::string in_openat = std::to_string(SYS_openat) + " ";
    for (;;) {
        // "PID (NAME) STATE ...": the name may hold blanks and parentheses.
        const std::string status = read_proc(process + "/stat");
        const size_t name_end = status.rfind(')');
        if (name_end == std::string::npos || name_end + 2 >= status.size()) return false;
        const char state = status[name_end + 2];
        if (state == 'Z' || state == 'X') return false;
        // Asleep, not merely passing through: an open that waits.
        if (state == 'S' && read_proc(process + "/syscall").starts_with(in_openat)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::function<void(pid_t)> once_waiting_in_an_open(bool& waited, std::function<void(pid_t)> then) {
    return [&waited, then = std::move(then)](pid_t pid) {
        waited = comes_to_wait_in_an_open(pid);
        if (waited) then(pid);
    };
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
