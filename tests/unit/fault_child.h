// Faults made for real in a forked child: the child runs a test's body under a
// limit (file size, address space) that cannot touch the rest of the suite, and
// reports back what went wrong. Shared by the fault tests.

#ifndef TEXTUREN_TESTS_FAULT_CHILD_H
#define TEXTUREN_TESTS_FAULT_CHILD_H

#include <sys/resource.h>

#include <functional>
#include <string>

// Runs `body` in a forked child and returns what it reports: empty when all went
// well. A crash, or under the sanitizer a leak, becomes the report too.
std::string in_child(const std::function<std::string()>& body);

bool exists(const std::string& path);

// A field of /proc/self/status, such as VmPeak, in KiB.
long status_kib(const char* field);

// Lets the process map at most `headroom` bytes more than it has now, so that any
// larger allocation fails while small ones still work.
void limit_address_space(rlim_t headroom);

inline constexpr rlim_t HEADROOM = 64 << 20;

// Whether the limit holds here at all. qemu-user, which runs these tests for the
// builds for other processors, accepts setrlimit(RLIMIT_AS) and ignores it, since
// the emulator needs the address space for itself; there a failed allocation
// cannot be made, while the tests that only stay within a limit still run.
bool address_space_limit_holds();

#endif
