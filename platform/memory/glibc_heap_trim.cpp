#include "platform/memory/glibc_heap_trim.h"

#include <malloc.h>

GlibcHeapTrim::GlibcHeapTrim() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

void GlibcHeapTrim::release() { malloc_trim(0); }
