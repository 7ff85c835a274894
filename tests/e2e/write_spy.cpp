// Preloaded into a program under test, stands between it and the system's
// write(): logs every call, and refuses or faults the calls a test names.
//
//   WRITE_SPY_LOG=PATH     appends each call to PATH, in order: a line
//                          "FD REQUESTED TAKEN" (TAKEN -1 when refused), then
//                          the bytes taken
//   WRITE_SPY_REFUSE=LIST  refuses calls with ENOSPC, as a full disk would:
//                          "2" the second, "2,5" two of them, "3-" the third
//                          and every later one
//   WRITE_SPY_FAULT=N      call N takes a real access violation inside the
//                          write, as a faulting driver would
//
// Calls are counted from 1 over the writes to every descriptor but standard
// error, so that a diagnostic is never counted, refused or faulted.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int log_fd = -1;
uint64_t calls = 0;
uint64_t fault_at = 0;
uint64_t refuse_from = 0;  // 0: none
uint64_t refused[16];
int refused_count = 0;

ssize_t raw_write(int fd, const void* bytes, size_t count) {
    return ssize_t(syscall(SYS_write, fd, bytes, count));
}

void log_call(int fd, size_t requested, ssize_t taken, const void* bytes) {
    if (log_fd < 0) return;
    char line[64];
    const int length = snprintf(line, sizeof line, "%d %zu %zd\n", fd, requested, taken);
    raw_write(log_fd, line, size_t(length));
    if (taken > 0) raw_write(log_fd, bytes, size_t(taken));
}

bool is_refused(uint64_t call) {
    if (refuse_from != 0 && call >= refuse_from) return true;
    for (int i = 0; i < refused_count; ++i)
        if (refused[i] == call) return true;
    return false;
}

// Read before the program's main runs. The log goes to a high descriptor, so
// that the program's own descriptors are numbered as without the spy.
__attribute__((constructor)) void read_settings() {
    if (const char* path = getenv("WRITE_SPY_LOG")) {
        const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            log_fd = fcntl(fd, F_DUPFD_CLOEXEC, 100);
            close(fd);
        }
    }
    if (const char* text = getenv("WRITE_SPY_FAULT")) fault_at = strtoull(text, nullptr, 10);
    if (const char* text = getenv("WRITE_SPY_REFUSE")) {
        while (refused_count < 16) {
            char* end;
            const uint64_t call = strtoull(text, &end, 10);
            if (end == text) break;
            if (*end == '-') {
                refuse_from = call;
                ++end;
            } else {
                refused[refused_count++] = call;
            }
            if (*end != ',') break;
            text = end + 1;
        }
    }
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    if (fd == 2) {
        const ssize_t taken = raw_write(fd, bytes, count);
        log_call(fd, count, taken, bytes);
        return taken;
    }
    const uint64_t call = ++calls;
    if (call == fault_at) {
        // Through a volatile pointer: a store to a constant null pointer
        // would be compiled into a trap instruction instead of a fault.
        volatile int* volatile target = nullptr;
        *target = 1;
    }
    if (is_refused(call)) {
        log_call(fd, count, -1, bytes);
        errno = ENOSPC;
        return -1;
    }
    const ssize_t taken = raw_write(fd, bytes, count);
    log_call(fd, count, taken, bytes);
    return taken;
}
