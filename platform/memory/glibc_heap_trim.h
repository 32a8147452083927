#pragma once

#include "platform/core/heap_trim.h"

// glibc keeps freed heap pages for reuse; malloc_trim(0) returns the unused ones of
// every arena (the break screens call it once their windows are gone). Made before the
// first images: from then on blocks up to 4 MiB (tiles, glows, bands: what a break screen
// makes and drops while it runs) come from the heap and reuse its freed pages, which
// costs no fresh pages and no page faults; larger blocks are mapped on their own. The
// heap's free top is kept up to the same size rather than given back at every free.
// (Left to itself glibc moves both bounds with the largest block freed.)
class GlibcHeapTrim final : public HeapTrim {
public:
    GlibcHeapTrim();
    void release() override;
};
