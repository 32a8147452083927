// The program started as a brief run's keeper that may send no signal: kill,
// tkill, tgkill, rt_sigqueueinfo, rt_tgsigqueueinfo and pidfd_send_signal
// fail with EPERM for it and everything it starts, as a signal to another
// user's process (a setuid child's) fails for a program that is not root.
// Built with WF_SIGNALS_LOST (brief_keeper_signals_lost), they seem to
// succeed and reach no one instead, as a KILL to a process that waits in the
// kernel does nothing until the wait ends.
// Everything else it does as the program does. With "--exec" it runs the
// program named after it the same way instead.
//   brief_keeper_without_signals --brief-keeper CONTROL GRACE_MS LOOK_MS SCRIPT
//   brief_keeper_without_signals --exec PROGRAM ARGUMENTS...

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#ifndef WF_PROGRAM
#error "WF_PROGRAM names the wrenfield executable"
#endif

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "the filter knows the system calls of x86-64 and AArch64 only"
#endif

int main(int argc, char **argv) {
    const unsigned denied[] = {
        SYS_kill, SYS_tkill, SYS_tgkill, SYS_rt_sigqueueinfo, SYS_rt_tgsigqueueinfo, SYS_pidfd_send_signal};
    const unsigned char n = sizeof denied / sizeof denied[0];
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    // Each denied call jumps over the calls after it and the allow, to the denial.
    for (unsigned char i = 0; i < n; ++i)
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, denied[i], (unsigned char)(n - i), 0));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
#ifdef WF_SIGNALS_LOST
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0));  // "done", and nothing done
#else
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
#endif
    const sock_fprog program{(unsigned short)filter.size(), filter.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) {
        std::perror("brief_keeper_without_signals: seccomp");
        return 126;
    }
    const bool other = argc > 2 && std::strcmp(argv[1], "--exec") == 0;
    const char *target = other ? argv[2] : WF_PROGRAM;
    std::vector<char *> args{const_cast<char *>(target)};
    for (int i = other ? 3 : 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execv(target, args.data());
    std::perror(target);
    return 127;
}
