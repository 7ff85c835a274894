// Heap memory. Temporary blocks hold the main procedures' large arrays and
// are listed from temp_alloc to temp_free, so that the end of a run can tell
// whether one was left held. Any refusal of the heap ends the run.
#pragma once

#include <cstddef>
#include <cstdint>

// What temp_alloc asks the heap for beyond the size it is given: the header
// that lists the block.
constexpr size_t temp_block_overhead = 32;

void* temp_alloc(int32_t size);  // contents undefined
void temp_free_block(void*& block);

template <class T>
void temp_free(T*& block) {
    void* untyped = block;
    temp_free_block(untyped);
    block = nullptr;
}

// Ends the run when a temporary block is still held.
void memory_done();

// The shared layer's own memory, not listed: get_mem's block comes
// zero-filled; what resize_mem adds to a block is undefined.
void* get_mem(size_t size);
void* resize_mem(void* block, size_t size);
void free_mem(void* block);
