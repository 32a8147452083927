// A process that waits in the kernel (state D) until it is killed: its main
// thread starts a thread as vfork starts a child, and so waits for that
// thread to end, which it never does. A KILL ends it (the wait is a killable
// one): under a keeper whose signals reach no one it is a process that no
// signal stops, as one waiting on a dead disk or file server.
//   brief_stuck

#include <sched.h>
#include <unistd.h>

#include <cstdio>

namespace {

alignas(64) char stack[64 * 1024];

int idle(void *) {
    for (;;) ::pause();
}

}  // namespace

int main() {
    ::clone(idle, stack + sizeof stack,
            CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM | CLONE_VFORK, nullptr);
    std::perror("brief_stuck: clone");
    return 1;
}
