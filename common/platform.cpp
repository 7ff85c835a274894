#include "platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

int last_error = 0;

int record_error() {
    last_error = errno;
    return -1;
}

}  // namespace

void platform_start() {
    for (int fd = 0; fd <= 2; ++fd) {
        // open() takes the lowest free number, which is fd itself here
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
    }
    // A write past RLIMIT_FSIZE, as under `ulimit -f`, must come back as
    // EFBIG and be reported like any refused write, not kill the run.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

bool platform_file_is_read_only(const char* name) {
    // From the mode bits, not access(): a process running as root may write
    // to a file that nobody is meant to write to.
    struct stat status;
    return stat(name, &status) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

namespace {

platform_file failed() { return {record_error(), false}; }

// Judges what the open by name only found at a name found read-only: a
// read-only unit, or for a directory or a socket the failure that an open
// for writing gives this user. A directory is "Is a directory", whatever the
// user may do with it; a socket, which no open takes, "Permission denied"
// where the user may not write to it, as that check comes first, else "No
// such device or address".
platform_file judge_found(int fd) {
    struct stat status;
    int refusal = 0;
    if (fstat(fd, &status) != 0) {
        refusal = errno;
    } else if (S_ISDIR(status.st_mode)) {
        refusal = EISDIR;
    } else if (S_ISSOCK(status.st_mode)) {
        const bool writable = faccessat(fd, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0;
        refusal = !writable && errno == EACCES ? EACCES : ENXIO;
    }
    if (refusal == 0) return {fd, true};
    close(fd);
    errno = refusal;
    return failed();
}

// Makes folder the folder that the last part of name lies in, and name that
// part alone, NUL written over the slash before it. False when that folder
// cannot be opened.
bool enter_folder_of(int& folder, char*& name) {
    char* slash = strrchr(name, '/');
    if (!slash) return true;
    *slash = '\0';
    const int inner = openat(folder, slash == name ? "/" : name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (inner < 0) return false;
    if (folder != AT_FDCWD) close(folder);
    folder = inner;
    name = slash + 1;
    return true;
}

// Where a walk through links stands: the folder that the name being followed
// lies in, held open, and two buffers of the heap that take turns, one
// holding that name, the other the text of the link found there. Both are
// taken only once a link is to be followed.
struct link_walk {
    int folder = AT_FDCWD;
    char (*texts)[PATH_MAX] = nullptr;
};

// A link whose end is missing is followed as the system follows it, from the
// folder that the link lies in, so that no path is ever joined and the only
// limits are the system's: a name or a link's text under PATH_MAX bytes, and
// as many links as the system follows in one name, which the open by name
// only counts. Goes round again only to follow a link of the chain that the
// open just before found no longer than that, or when another process has
// put something where that open found nothing, or has taken away the link
// that the create found: a name changed a bounded number of times always
// ends.
platform_file open_following_links(const char* name, link_walk& walk) {
    const char* at = name;  // looked up from walk.folder
    int held = 0;           // which of walk.texts holds `at`, once it is there
    for (;;) {
        const int fd = openat(walk.folder, at, O_PATH | O_CLOEXEC);
        if (fd >= 0) return judge_found(fd);
        if (errno != ENOENT) return failed();
        // Gone since it was found read-only, or a link whose end is missing:
        // created, and then an ordinary unit. Only a file that this open
        // made is written to: whatever is at the name by then, writable or
        // not, is judged again as a read-only name.
        const int created = openat(walk.folder, at, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (created >= 0) return {created, false};
        if (errno != EEXIST) return failed();
        // An exclusive create does not follow a link: the create goes on at
        // the link's end, as an open for writing creates a missing file
        // through a link.
        if (!walk.texts) {
            walk.texts = static_cast<char(*)[PATH_MAX]>(malloc(2 * PATH_MAX));
            if (!walk.texts) return failed();
            // A name that the system looked up has fewer than PATH_MAX bytes.
            strcpy(walk.texts[held], name);
            at = walk.texts[held];
        }
        char* part = const_cast<char*>(at);  // in walk.texts by now
        if (!enter_folder_of(walk.folder, part)) return failed();
        at = part;
        char* text = walk.texts[1 - held];
        const ssize_t length = readlinkat(walk.folder, part, text, PATH_MAX);
        if (length < 0) {
            // No link there any more: the name has changed, and is judged
            // again in the folder that the link lay in.
            if (errno == EINVAL || errno == ENOENT) continue;
            return failed();
        }
        if (length == PATH_MAX) {  // a text that no link of this system holds
            errno = ENAMETOOLONG;
            return failed();
        }
        text[length] = '\0';
        held = 1 - held;
        at = text;
    }
}

// A read-only unit takes no record, so its handle only names the file: a
// FIFO is then not opened at all, nothing waits and no lease is broken. Out
// of line, so that only such a name costs the stack this open's frames: a
// few words and a struct stat.
[[gnu::noinline]] platform_file open_read_only(const char* name) {
    link_walk walk;
    const platform_file found = open_following_links(name, walk);
    if (walk.folder != AT_FDCWD) close(walk.folder);
    free(walk.texts);
    return found;
}

}  // namespace

platform_file platform_open(const char* name, bool found_read_only) {
    // Created when missing, never emptied: no O_TRUNC. The open waits as any
    // program's does: a FIFO until a process reads it, a file that another
    // process holds a lease on until the lease is given up or the system
    // breaks it after its lease-break time. Written only: a FIFO opened for
    // reading too would have the program for its reader, and its records
    // would go nowhere. A name found writable gives a writable unit. For a
    // name found read-only, what the open finds there decides: a directory
    // or a socket fails, anything else gives a read-only unit, and where
    // nothing is at its end by then the file is created, with a writable
    // unit.
    if (found_read_only) return open_read_only(name);
    const int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    return {fd >= 0 ? fd : record_error(), false};
}

bool platform_has_positions(platform_handle handle) {
    struct stat status;
    return fstat(handle, &status) == 0 && S_ISREG(status.st_mode);
}

int64_t platform_seek(platform_handle handle, int64_t offset) {
    const off_t position = lseek(handle, offset, SEEK_SET);
    return position >= 0 ? position : record_error();
}

bool platform_set_end(platform_handle handle, int64_t length) {
    if (ftruncate(handle, length) == 0) return true;
    record_error();
    return false;
}

int64_t platform_write(platform_handle handle, const void* bytes, size_t count) {
    for (;;) {
        const ssize_t taken = write(handle, bytes, count);
        if (taken > 0 || (taken == 0 && count == 0)) return taken;
        if (taken < 0 && errno == EINTR) continue;
        // A descriptor that another process left non-blocking says "not
        // now", not "no": wait until it takes bytes. A closed reader then
        // shows as a refusal of the next write.
        if (taken < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable = {handle, POLLOUT, 0};
            if (poll(&writable, 1, -1) >= 0 || errno == EINTR) continue;
        }
        if (taken == 0) errno = EIO;
        return record_error();
    }
}

void platform_close(platform_handle handle) { close(handle); }

const char* platform_error_text() { return strerror(last_error); }

void platform_record_not_found() { last_error = ENOENT; }

void* platform_alloc(size_t size) {
    void* block = malloc(size);
    if (!block) record_error();
    return block;
}

void* platform_alloc_zeroed(size_t size) {
    void* block = calloc(1, size);
    if (!block) record_error();
    return block;
}

void* platform_realloc(void* block, size_t size) {
    void* moved = realloc(block, size);
    if (!moved) record_error();
    return moved;
}

void platform_free(void* block) { free(block); }

void platform_set_fp_environment() {
    const uint16_t x87_control = 0x037F;
    const uint32_t mxcsr = 0x1F80;
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(x87_control));
    __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
}

// Signals to exception codes. The names belong to the run frame; this table
// says which processor fault each signal stands for:
//
//   SIGSEGV  where the stack could not grow       0xC00000FD  Stack overflow
//            anywhere else                       0xC0000005  Access Violation
//   SIGBUS   BUS_ADRALN                          0x80000002  Data alignment
//            other (BUS_ADRERR, BUS_OBJERR)      0xC0000006  Page error
//   SIGILL   ILL_PRVOPC, ILL_PRVREG              0xC0000096  Privileged instruction
//            other                               0xC000001D  Illegal instruction
//   SIGFPE   FPE_INTDIV                          0xC0000094  Integer division by zero
//            FPE_INTOVF                          0xC0000095  Integer overflow
//            FPE_FLTDIV                          0xC000008E  Division by zero
//            FPE_FLTOVF                          0xC0000091  Overflow
//            FPE_FLTUND                          0xC0000093  Underflow
//            FPE_FLTRES                          0xC000008F  Inexact result
//            FPE_FLTINV                          0xC0000090  Invalid operation
//            FPE_FLTSUB                          0xC000008C  Subscript out of range
//   SIGTRAP  TRAP_TRACE                          0x80000004  Single Step
//            other (int3 gives SI_KERNEL)        0x80000003  Breakpoint
//
// A fault code not listed gets 0xE0000000 with the signal number in bits 8 to
// 15 and the signal code's low byte in bits 0 to 7, which the run frame writes
// as an unknown exception. Signals that a process sent never come here.
uint32_t platform_fault_code(int signal_number, int signal_code, bool stack_overflow) {
    const uint32_t unknown = 0xE0000000u | (uint32_t(signal_number & 0xFF) << 8) | uint32_t(signal_code & 0xFF);
    switch (signal_number) {
    case SIGSEGV: return stack_overflow ? 0xC00000FDu : 0xC0000005u;
    case SIGBUS: return signal_code == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGILL: return signal_code == ILL_PRVOPC || signal_code == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
    case SIGTRAP: return signal_code == TRAP_TRACE ? 0x80000004u : 0x80000003u;
    case SIGFPE:
        switch (signal_code) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTINV: return 0xC0000090u;
        case FPE_FLTSUB: return 0xC000008Cu;
        }
        return unknown;
    }
    return unknown;
}

bool platform_is_stack_overflow(uintptr_t address, bool unmapped, uintptr_t stack_pointer, uintptr_t stack_top) {
    // A stack that cannot grow faults on an address with no mapping, at the
    // stack pointer or just below it (a call or a push writes 8 bytes below,
    // a leaf function's red zone reaches 128 bytes below), or above it,
    // inside a frame just made larger than the room that was left. A stack
    // that can grow takes every such access without a fault, so one there
    // means it could not, whatever the limit: a lack of room under `ulimit -s
    // unlimited` as much as the limit. A fault on a page that is mapped (a
    // jump into a buffer on the stack, a store to a page made read-only) is
    // an access violation wherever it lies.
    //
    // Below the stack pointer the rule reaches 64 KiB, far more than those
    // 128 bytes: about the margin that Linux itself long allowed below the
    // stack pointer before it took an access for a stray one (64 KiB and 32
    // words, room for an `enter`). A stray access to an unmapped address that
    // near is named a stack overflow too; further below, an access violation.
    constexpr uintptr_t below = 64 * 1024;
    return unmapped && address < stack_top && address + below >= stack_pointer;
}

namespace {

const int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};

void (*fault_handler)(uint32_t) = nullptr;
alignas(16) char fault_stack[64 * 1024];
// Above every frame of the main thread's stack: where the system put the
// program's name at its start, at the top of that stack. No name there: no
// bound from above.
uintptr_t stack_top = UINTPTR_MAX;

// The path of a signal sent from outside is left out of AddressSanitizer's
// instrumentation: before a call that does not return, instrumented code
// calls into the sanitizer's runtime, which may wait for a lock that the
// interrupted code holds, and such a signal may land anywhere. handle_fpe,
// which only a processor fault reaches, is instrumented like the rest of
// the run frame.
#define NOT_ADDRESS_SANITIZED __attribute__((no_sanitize("address")))

// A signal that some process sent (kill, sigqueue, tgkill: a signal code of
// 0 or less) is no processor fault. It takes its default action, as in any
// program that never asked for it, and nothing of the run frame runs: the
// interrupted code may be halfway through updating a unit's buffer, and
// flushing it from here could write a block of the file twice.
[[noreturn]] NOT_ADDRESS_SANITIZED void take_default_action(int signal_number) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    raise(signal_number);  // pending while the handler blocks it
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + signal_number);  // if the default action did not end the process
}

NOT_ADDRESS_SANITIZED void on_fault(int signal_number, siginfo_t* info, void* context) {
    if (info->si_code <= 0) take_default_action(signal_number);
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    const auto* interrupted = static_cast<const ucontext_t*>(context);
    const auto stack_pointer = uintptr_t(interrupted->uc_mcontext.gregs[REG_RSP]);
    const bool overflow = signal_number == SIGSEGV &&
                          platform_is_stack_overflow(address, info->si_code == SEGV_MAPERR, stack_pointer, stack_top);
    fault_handler(platform_fault_code(signal_number, info->si_code, overflow));
}

}  // namespace

void platform_install_fault_handler(void (*handler)(uint32_t code)) {
    fault_handler = handler;
    if (const unsigned long name = getauxval(AT_EXECFN)) stack_top = uintptr_t(name);

    stack_t alternate = {};
    alternate.ss_sp = fault_stack;
    alternate.ss_size = sizeof fault_stack;
    sigaltstack(&alternate, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigset_t faults;
    sigemptyset(&faults);
    for (int signal_number : fault_signals) {
        sigaction(signal_number, &action, nullptr);
        sigaddset(&faults, signal_number);
    }
    // A parent may start the program with these blocked. A fault on a
    // blocked signal cannot be caught: the system ends the process by it at
    // once, without a word and with the records still pending.
    sigprocmask(SIG_UNBLOCK, &faults, nullptr);
}

void platform_exit(int status) { exit(status); }

void platform_exit_now(int status) { _exit(status); }
