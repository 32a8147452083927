// A process that keeps its environment from other processes, as ssh-agent
// and gpg-agent make themselves (not dumpable), and waits until it is killed.
//   brief_hidden

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>

int main() {
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        std::perror("brief_hidden: prctl");
        return 1;
    }
    for (;;) ::pause();
}
