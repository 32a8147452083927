#include "platform/memory/glibc_heap_trim.h"

#include <malloc.h>

void GlibcHeapTrim::release() { malloc_trim(0); }
