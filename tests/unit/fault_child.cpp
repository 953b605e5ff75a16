// The forked child of the fault tests, and the sanitizer's options for their
// binary.

#include "fault_child.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define TEXTUREN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEXTUREN_ASAN 1
#endif
#endif

#ifdef TEXTUREN_ASAN
#include <sanitizer/lsan_interface.h>

// A failed allocation must come back as null under the address sanitizer too, as
// it does from glibc, instead of ending the process with a report: this binary
// tests exactly that case. (Only this binary; the other suites keep the default.)
// The sanitizer keeps freed blocks mapped in its quarantine, 256 MiB of them by
// default: the decoder's 128 KiB input buffer and 256 KiB table, freed after
// every call, would fill the address-space limit of these tests and the peaks
// they measure. A small quarantine still catches a use right after a free.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:quarantine_size_mb=4"; }
#endif

std::string in_child(const std::function<std::string()>& body) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        close(pipe_ends[0]);
        std::string report = body();
#ifdef TEXTUREN_ASAN
        if (__lsan_do_recoverable_leak_check() != 0) report += "memory leaked\n";
#endif
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t n = write(pipe_ends[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        std::fflush(nullptr);
        _exit(0);
    }
    close(pipe_ends[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        report += "child ended by signal " + std::to_string(WTERMSIG(status)) + "\n";
    else if (WEXITSTATUS(status) != 0)
        report += "child exited with " + std::to_string(WEXITSTATUS(status)) + "\n";
    return report;
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == std::string(field) + ":") {
            in >> value;
            return value;
        }
        in.ignore(1 << 16, '\n');
    }
    return -1;
}

void limit_address_space(rlim_t headroom) {
    const rlim_t now = static_cast<rlim_t>(status_kib("VmSize")) * 1024;
    const rlimit limit{now + headroom, now + headroom};
    setrlimit(RLIMIT_AS, &limit);
}

bool address_space_limit_holds() {
    static const bool holds = in_child([] {
                                  limit_address_space(HEADROOM);
                                  void* block = std::malloc(4 * HEADROOM);
                                  const bool refused = block == nullptr;
                                  std::free(block);
                                  return std::string(refused ? "" : "allocated past the limit");
                              }).empty();
    return holds;
}
