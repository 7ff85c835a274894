// Preloaded into a program under test, stands between it and the system's
// write(), ftruncate() and open(): logs every write, and refuses, faults or
// interrupts the calls a test names, or changes a name right before its open.
//
//   WRITE_SPY_LOG=PATH       appends each write to PATH, in order: a line
//                            "FD REQUESTED TAKEN" (TAKEN -1 when refused),
//                            then the bytes taken
//   WRITE_SPY_REFUSE=LIST    refuses writes with ENOSPC, as a full disk
//                            would: "2" the second, "2,5" two of them, "3-"
//                            the third and every later one
//   WRITE_SPY_FAULT=N        write N takes a real access violation in the
//                            spy, before the system is called
//   WRITE_SPY_SCRIBBLE=1     with WRITE_SPY_FAULT: first a stray store over
//                            the heap's bookkeeping in front of the unit
//                            whose stream buffer starts at the bytes
//   WRITE_SPY_SIGNAL=N:SIG   once write N has returned, the process sends
//                            itself signal SIG, as a Ctrl-C at that instant
//   WRITE_SPY_REFUSE_CUT=LIST  refuses ftruncate() calls with EIO, counted
//                            on their own
//   WRITE_SPY_BEFORE_OPEN=LIST  changes names as another process may
//                            between a program's look at a name and its
//                            open, or between two opens: the Nth change of
//                            the list comes right before the Nth open of a
//                            name in the working folder (one without a
//                            slash), which it replaces by a FIFO ("fifo"),
//                            by nothing ("gone"), by a link to the missing
//                            name "link_end.txt" ("dangling") or by a file
//                            of mode 0444 holding " put back\r\n"
//                            ("read-only"); "gone,read-only" removes a name
//                            at its first open and puts a file back at the
//                            second. Opens by open() and by openat() from
//                            the working folder count alike
//   WRITE_SPY_BEFORE_LINK_READ=LIST  the same changes, the Nth right
//                            before the Nth readlinkat() of a name in the
//                            working folder
//
// Writes are counted from 1 over every descriptor but standard error, so
// that a diagnostic is never counted, refused or faulted.
#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "output_unit.h"

namespace {

// The calls of one kind that a list names.
struct call_list {
    uint64_t from = 0;  // this one and every later one; 0: none
    uint64_t calls[16] = {};
    int count = 0;

    void read(const char* text) {
        while (text && count < 16) {
            char* end;
            const uint64_t call = strtoull(text, &end, 10);
            if (end == text) break;
            if (*end == '-') {
                from = call;
                ++end;
            } else {
                calls[count++] = call;
            }
            if (*end != ',') break;
            text = end + 1;
        }
    }
    bool holds(uint64_t call) const {
        if (from != 0 && call >= from) return true;
        for (int i = 0; i < count; ++i)
            if (calls[i] == call) return true;
        return false;
    }
};

int log_fd = -1;
uint64_t writes = 0, cuts = 0;
uint64_t fault_at = 0;
bool scribble = false;
uint64_t signal_after = 0;
int signal_sent = 0;
enum class name_change { fifo, gone, dangling, read_only };
// The changes that one list names, and how many of them have come.
struct change_list {
    name_change changes[8] = {};
    int count = 0, done = 0;

    void read(const char* text);
    // Right before a call on path from the working folder.
    void before(int folder, const char* path);
};
// constinit: filled by read_settings, which may run before any dynamic
// initialisation of this library.
constinit call_list refused_writes, refused_cuts;
constinit change_list before_open, before_link_read;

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

// The size word that the C library keeps just in front of every block it
// hands out, here the block of the unit whose own buffer starts at bytes.
void scribble_over_the_unit_block(const void* bytes) {
    const size_t buffer_offset = offsetof(output_unit, stream) + offsetof(file_stream, own_buffer);
    auto* unit_block = static_cast<const char*>(bytes) - buffer_offset;
    *reinterpret_cast<volatile size_t*>(const_cast<char*>(unit_block) - sizeof(size_t)) = 0;
}

void change_list::read(const char* text) {
    static const struct {
        const char* word;
        name_change change;
    } words[] = {{"fifo", name_change::fifo},
                 {"gone", name_change::gone},
                 {"dangling", name_change::dangling},
                 {"read-only", name_change::read_only}};
    while (text && *text && count < 8) {
        const size_t length = strcspn(text, ",");
        for (const auto& w : words)
            if (strlen(w.word) == length && strncmp(text, w.word, length) == 0) changes[count++] = w.change;
        text += length;
        if (*text == ',') ++text;
    }
}

void change_name(const char* path, name_change change) {
    unlink(path);
    switch (change) {
    case name_change::fifo: mkfifo(path, 0666); break;
    case name_change::gone: break;
    case name_change::dangling: symlink("link_end.txt", path); break;
    case name_change::read_only: {
        // Not through open(), which is this library's own.
        const int fd = int(syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444));
        fchmod(fd, 0444);  // whatever the umask
        raw_write(fd, " put back\r\n", 11);
        close(fd);
        break;
    }
    }
}

void change_list::before(int folder, const char* path) {
    if (done < count && folder == AT_FDCWD && !strchr(path, '/')) change_name(path, changes[done++]);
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
    scribble = getenv("WRITE_SPY_SCRIBBLE") != nullptr;
    if (const char* text = getenv("WRITE_SPY_SIGNAL")) {
        char* end;
        signal_after = strtoull(text, &end, 10);
        if (*end == ':') signal_sent = int(strtol(end + 1, nullptr, 10));
    }
    refused_writes.read(getenv("WRITE_SPY_REFUSE"));
    refused_cuts.read(getenv("WRITE_SPY_REFUSE_CUT"));
    before_open.read(getenv("WRITE_SPY_BEFORE_OPEN"));
    before_link_read.read(getenv("WRITE_SPY_BEFORE_LINK_READ"));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    if (fd == 2) {
        const ssize_t taken = raw_write(fd, bytes, count);
        log_call(fd, count, taken, bytes);
        return taken;
    }
    const uint64_t call = ++writes;
    if (call == fault_at) {
        if (scribble) scribble_over_the_unit_block(bytes);
        // Through a volatile pointer: a store to a constant null pointer
        // would be compiled into a trap instruction instead of a fault.
        volatile int* volatile target = nullptr;
        *target = 1;
    }
    if (refused_writes.holds(call)) {
        log_call(fd, count, -1, bytes);
        errno = ENOSPC;
        return -1;
    }
    const ssize_t taken = raw_write(fd, bytes, count);
    log_call(fd, count, taken, bytes);
    if (call == signal_after && signal_sent != 0) kill(getpid(), signal_sent);
    return taken;
}

extern "C" int ftruncate(int fd, off_t length) {
    if (refused_cuts.holds(++cuts)) {
        errno = EIO;
        return -1;
    }
    return int(syscall(SYS_ftruncate, fd, length));
}

// The same call under its large-file name.
extern "C" int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }

extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = flags & (O_CREAT | O_TMPFILE) ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    before_open.before(folder, path);
    return int(syscall(SYS_openat, folder, path, flags, mode));
}

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = flags & (O_CREAT | O_TMPFILE) ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    return openat(AT_FDCWD, path, flags, mode);
}

extern "C" ssize_t readlinkat(int folder, const char* path, char* text, size_t size) {
    before_link_read.before(folder, path);
    return ssize_t(syscall(SYS_readlinkat, folder, path, text, size));
}

// The same calls under their large-file names.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));
extern "C" int openat64(int folder, const char* path, int flags, ...) __attribute__((alias("openat")));
