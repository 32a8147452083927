#pragma once

// Gives the heap's freed memory back to the system. Asked after a large, rare
// screen goes away, so the process's resident size returns to what it idles at.
class HeapTrim {
public:
    virtual ~HeapTrim() = default;
    virtual void release() = 0;
};
