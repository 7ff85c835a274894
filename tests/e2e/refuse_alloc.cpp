// Preloaded into a program under test, makes the heap refuse blocks as a
// heap that has run out would: a null pointer and errno ENOMEM; and logs the
// blocks asked for.
//
//   REFUSE_ALLOC_FROM=N  refuses every block of N bytes or more
//   REFUSE_ALLOC_SIZE=N  refuses every block of exactly N bytes, so that one
//                        chosen block fails while smaller and larger ones
//                        are served
//   REFUSE_ALLOC_LOG=PATH  appends a line to PATH for each call, served or
//                        refused, in order, with the blocks passed and
//                        returned as numbers (0: none, or refused):
//                        "malloc N BLOCK", "calloc N BLOCK" (N the whole
//                        size), "realloc OLD N BLOCK" or "free BLOCK"
//
// Other blocks come from the C library as usual.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace {

// Read once, on the first allocation; a missing variable refuses nothing.
size_t setting(const char* name, size_t missing) {
    const char* text = getenv(name);
    return text ? size_t(strtoull(text, nullptr, 10)) : missing;
}

bool refused(size_t size) {
    static const size_t from = setting("REFUSE_ALLOC_FROM", size_t(-1));
    static const size_t exact = setting("REFUSE_ALLOC_SIZE", 0);
    if (size < from && (exact == 0 || size != exact)) return false;
    errno = ENOMEM;
    return true;
}

// On a high descriptor, so that the program's own descriptors are numbered as
// without the log; -1 when there is none.
int open_log() {
    const char* path = getenv("REFUSE_ALLOC_LOG");
    if (!path) return -1;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 100);
    close(fd);
    return high;
}

// One log line, formatted by hand: nothing here may allocate.
size_t format_line(char* line, const char* kind, std::initializer_list<uintptr_t> numbers) {
    size_t length = 0;
    while (*kind) line[length++] = *kind++;
    for (uintptr_t number : numbers) {
        line[length++] = ' ';
        char digits[24];
        size_t count = 0;
        do {
            digits[count++] = char('0' + number % 10);
            number /= 10;
        } while (number != 0);
        while (count > 0) line[length++] = digits[--count];
    }
    line[length++] = '\n';
    return length;
}

// Written with the system call itself, so that a preloaded write spy does not
// count the log's writes. The caller sees the errno of its own call.
void log_call(const char* kind, std::initializer_list<uintptr_t> numbers) {
    const int call_error = errno;
    static const int log_fd = open_log();
    if (log_fd >= 0) {
        char line[96];
        syscall(SYS_write, log_fd, line, format_line(line, kind, numbers));
    }
    errno = call_error;
}

uintptr_t address(const void* block) { return reinterpret_cast<uintptr_t>(block); }

}  // namespace

extern "C" {

void* malloc(size_t size) {
    void* block = refused(size) ? nullptr : __libc_malloc(size);
    log_call("malloc", {size, address(block)});
    return block;
}

void* calloc(size_t count, size_t size) {
    // An overflowing product is left to the C library, which refuses it.
    const size_t total = count * size;
    const bool overflows = size != 0 && total / size != count;
    void* block = !overflows && refused(total) ? nullptr : __libc_calloc(count, size);
    log_call("calloc", {total, address(block)});
    return block;
}

void* realloc(void* old, size_t size) {
    void* block = refused(size) ? nullptr : __libc_realloc(old, size);
    log_call("realloc", {address(old), size, address(block)});
    return block;
}

void free(void* block) {
    log_call("free", {address(block)});
    __libc_free(block);
}
}
