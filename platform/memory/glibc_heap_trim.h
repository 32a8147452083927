#pragma once

#include "platform/core/heap_trim.h"

// glibc keeps freed heap pages for reuse; malloc_trim(0) returns the unused ones
// of every arena.
class GlibcHeapTrim final : public HeapTrim {
public:
    void release() override;
};
