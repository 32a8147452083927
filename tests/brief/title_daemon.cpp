// A daemon that writes its title over its environment block, as
// setproctitle does: it leaves its parent and session, writes its pid to the
// file named by its argument, and sleeps until it is killed (five minutes at
// most).

#include <cstdio>
#include <cstring>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    if (::fork() != 0) return 0;
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    if (environ && environ[0]) {
        char *begin = environ[0];
        char *end = begin;
        for (char **e = environ; *e; ++e) end = *e + std::strlen(*e) + 1;
        std::memset(begin, 0, size_t(end - begin));
        std::strncpy(begin, "title-daemon: serving", size_t(end - begin) - 1);
    }
    const char *pidFile = argv[1];
    char tmp[4096];
    std::snprintf(tmp, sizeof tmp, "%s.tmp", pidFile);
    if (FILE *f = std::fopen(tmp, "w")) {
        std::fprintf(f, "%d\n", int(::getpid()));
        std::fclose(f);
        std::rename(tmp, pidFile);
    }
    for (int i = 0; i < 300; ++i) ::sleep(1);
    return 0;
}
