/*
 * Lists every block from temp_alloc until temp_free_block on a ring through the fixed head held,
 * so memory_done can end the run when one is still held. get_mem and resize_mem give unlisted
 * memory, and every refusal of the heap goes to os_error.
 */
#include "heap_block.h"

#include "fatal_error.h"
#include "platform.h"

namespace {

// A doubly linked ring through a fixed head: registering and unregistering
// take constant time.
struct block_header {
    block_header* previous;
    block_header* next;
    size_t size;
    size_t padding;  // keeps the block behind the header 16-byte aligned
};

static_assert(sizeof(block_header) == temp_block_overhead);

// The empty ring is the head linked to itself both ways, which is what memory_done tests for.
block_header held = {&held, &held, 0, 0};

[[noreturn]] void memory_refused() { os_error("Memory allocation failed"); }

}  // namespace

void* temp_alloc(int32_t size) {
    auto* header = static_cast<block_header*>(platform_alloc(sizeof(block_header) + size_t(size < 0 ? 0 : size)));
    if (!header) memory_refused();
    header->size = size_t(size);
    header->previous = &held;
    header->next = held.next;
    held.next->previous = header;
    held.next = header;
    // The caller gets the bytes just past the 32-byte header. temp_free_block steps back one
    // header from that pointer to find the links.
    return header + 1;
}

void temp_free_block(void*& block) {
    if (!block) return;
    block_header* header = static_cast<block_header*>(block) - 1;
    header->previous->next = header->next;
    header->next->previous = header->previous;
    platform_free(header);
    // Nulling the caller's pointer makes a second free of it return at once.
    block = nullptr;
}

void memory_done() {
    if (held.next != &held) internal_error("Temporary memory remains allocated");
}

void* get_mem(size_t size) {
    void* block = platform_alloc_zeroed(size);
    if (!block) memory_refused();
    return block;
}

void* resize_mem(void* block, size_t size) {
    void* moved = platform_realloc(block, size);
    if (!moved) memory_refused();
    return moved;
}

void free_mem(void* block) { platform_free(block); }
