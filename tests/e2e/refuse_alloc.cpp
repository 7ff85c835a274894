// Preloaded into a program under test, makes the heap refuse blocks as a
// heap that has run out would: a null pointer and errno ENOMEM.
//
//   REFUSE_ALLOC_FROM=N  refuses every block of N bytes or more
//   REFUSE_ALLOC_SIZE=N  refuses every block of exactly N bytes, so that one
//                        chosen block fails while smaller and larger ones
//                        are served
//
// Other blocks come from the C library as usual.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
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

}  // namespace

extern "C" {

void* malloc(size_t size) { return refused(size) ? nullptr : __libc_malloc(size); }

void* calloc(size_t count, size_t size) {
    // An overflowing product is left to the C library, which refuses it.
    const size_t total = count * size;
    if (size != 0 && total / size == count && refused(total)) return nullptr;
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) { return refused(size) ? nullptr : __libc_realloc(block, size); }
}
