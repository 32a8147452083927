#pragma once

#include "platform/core/heap_trim.h"

// glibc keeps freed heap pages for reuse; malloc_trim(0) returns the unused ones
// of every arena. Made before the first large images: from then on every block from
// 128 KiB up (images, tiles, glows) is mapped on its own and given back when freed.
// Left to itself glibc raises that bound to the size of the largest such block freed
// (a full-screen image), and later images then stay in the heap.
class GlibcHeapTrim final : public HeapTrim {
public:
    GlibcHeapTrim();
    void release() override;
};
