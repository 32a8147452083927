#pragma once

// Gives the heap's freed memory back to the system. Asked after a large, rare
// screen goes away, or a large calendar read is let go of, so the process's
// resident size returns to what it idles at. Safe on any thread.
class HeapTrim {
public:
    virtual ~HeapTrim() = default;
    virtual void release() = 0;
};
