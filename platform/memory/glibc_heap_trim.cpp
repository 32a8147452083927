/*
 * Sets the process-wide malloc thresholds once in the constructor, then trims on each release().
 */
#include "platform/memory/glibc_heap_trim.h"

#include <malloc.h>

namespace {
constexpr int kHeapBlocks = 4 * 1024 * 1024;
}

GlibcHeapTrim::GlibcHeapTrim() {
    mallopt(M_MMAP_THRESHOLD, kHeapBlocks);
    mallopt(M_TRIM_THRESHOLD, kHeapBlocks);
}

void GlibcHeapTrim::release() { malloc_trim(0); }
