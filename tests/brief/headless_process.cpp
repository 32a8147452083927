// A process whose first thread ends while another thread runs on (five
// minutes at most): its own line in /proc reads as ended ('Z'), yet it runs.
//   brief_headless

#include <pthread.h>
#include <unistd.h>

namespace {

void *runOn(void *) {
    for (int i = 0; i < 300; ++i) ::sleep(1);
    return nullptr;
}

}  // namespace

int main() {
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, runOn, nullptr) != 0) return 1;
    ::pthread_exit(nullptr);
}
