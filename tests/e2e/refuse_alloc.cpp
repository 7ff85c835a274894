// Preloaded into a program under test, makes the heap refuse every block of
// REFUSE_ALLOC_FROM bytes or more, as a heap that has run out would: a null
// pointer and errno ENOMEM. Smaller blocks come from the C library as usual.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {

// Read once, on the first allocation; no limit when the variable is missing.
size_t refuse_from() {
    static const size_t limit = [] {
        const char* text = getenv("REFUSE_ALLOC_FROM");
        return text ? size_t(strtoull(text, nullptr, 10)) : size_t(-1);
    }();
    return limit;
}

bool refused(size_t size) {
    if (size < refuse_from()) return false;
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
