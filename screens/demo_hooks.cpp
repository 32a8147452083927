/*
 * Each hook returns a reference to one function-local static, shared by its callers.
 */
#include "screens/demo_hooks.h"

QHash<QString, QRectF> &demoFrames() {
    static QHash<QString, QRectF> frames;
    return frames;
}

int &spinFrames() {
    static int n = 0;
    return n;
}
