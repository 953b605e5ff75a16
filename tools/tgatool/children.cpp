// Children started with the interrupts held, so that no signal falls between
// the fork and the undo that ends the child: in the child everything the exec
// needs is built beforehand, as after a fork only async-signal-safe calls are
// sound.

#include "children.h"

#include "interrupt.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// How long a child has to end on request before it is killed: an X server ends
// at once, and a viewer is only asked to close its window.
constexpr long GRACE_MILLISECONDS = 2000;
constexpr long POLL_MILLISECONDS = 5;

// Ends the group led by `pid` and reaps its leader: async-signal-safe, for the
// handler as for the rest. The leader, not yet reaped, keeps its number from
// going to another process meanwhile.
int end_group(pid_t pid) {
    kill(-pid, SIGTERM);
    int wait_status = 0;
    for (long waited = 0;; waited += POLL_MILLISECONDS) {
        const pid_t got = waitpid(pid, &wait_status, WNOHANG);
        if (got == pid || (got < 0 && errno != EINTR)) return wait_status;
        if (waited >= GRACE_MILLISECONDS) break;
        const timespec pause = {0, POLL_MILLISECONDS * 1000000L};
        nanosleep(&pause, nullptr);
    }
    kill(-pid, SIGKILL);
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    return wait_status;
}

void end_child_undo(void* child) { end_group(static_cast<const Child*>(child)->pid); }

// The record of a child done with.
void done_with(Child* child) {
    forget_undo(child->undo);
    child->pid = -1;
    child->undo = -1;
}

// Whether the environment entry `entry` sets a name one of `settings` sets.
bool overridden(const char* entry, const std::vector<std::string>& settings) {
    const char* equals = std::strchr(entry, '=');
    const std::size_t length = equals ? static_cast<std::size_t>(equals - entry) : std::strlen(entry);
    return std::any_of(settings.begin(), settings.end(), [entry, length](const std::string& setting) {
        return setting.size() > length && setting[length] == '=' && setting.compare(0, length, entry, length) == 0;
    });
}

// In the child: its own group, ended by the kernel when tgatool dies, the
// signals as tgatool was given them, then the program; on failure the reason
// goes to `report` and the child ends.
[[noreturn]] void become(const ChildSetup& setup, char* const* argv, char* const* envp, int quiet, int report,
                         pid_t parent, const sigset_t& mask) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // tgatool ended before the request took: nothing would end this child.
    if (getppid() != parent) _exit(127);
    restore_interrupt_dispositions();
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    bool ready = true;
    if (quiet >= 0) ready = dup2(quiet, 0) >= 0 && dup2(quiet, 1) >= 0 && dup2(quiet, 2) >= 0;
    if (ready && setup.keep >= 0) ready = fcntl(setup.keep, F_SETFD, 0) == 0;
    if (ready && !setup.directory.empty()) ready = chdir(setup.directory.c_str()) == 0;
    if (ready) execve(setup.program.c_str(), argv, envp);
    const int error = errno;
    while (write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

}  // namespace

bool start_child(const ChildSetup& setup, Child* child) {
    std::vector<char*> argv;
    for (const std::string& argument : setup.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry; ++entry) {
        if (!overridden(*entry, setup.settings)) envp.push_back(*entry);
    }
    for (const std::string& setting : setup.settings) envp.push_back(const_cast<char*>(setting.c_str()));
    envp.push_back(nullptr);

    const int quiet = setup.quiet ? open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
    int report[2];
    if ((setup.quiet && quiet < 0) || pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        if (quiet >= 0) close(quiet);
        errno = error;
        return false;
    }
    pid_t pid = -1;
    int fork_error = 0;
    {
        const InterruptsHeld held;
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) become(setup, argv.data(), envp.data(), quiet, report[1], parent, held.before());
        fork_error = errno;
        if (pid > 0) {
            // Here too, so that the group is there before any signal is handled.
            setpgid(pid, pid);
            child->pid = pid;
            child->undo = undo_on_interrupt(end_child_undo, child);
        }
    }
    close(report[1]);
    if (quiet >= 0) close(quiet);
    if (pid < 0) {
        close(report[0]);
        errno = fork_error;
        return false;
    }
    // The report's end closes at the exec: nothing read means the program runs.
    int error = 0;
    ssize_t got = 0;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        int wait_status = 0;
        child_ended(child, true, &wait_status);
        errno = error;
        return false;
    }
    return true;
}

bool child_ended(Child* child, bool block, int* wait_status) {
    if (child->pid <= 0) return true;
    // Seen ended but left unreaped, so that its number stays its own until its
    // undo is forgotten.
    siginfo_t info = {};
    const int options = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
    int got = 0;
    while ((got = waitid(P_PID, static_cast<id_t>(child->pid), &info, options)) < 0 && errno == EINTR) {
    }
    if (got == 0 && info.si_pid == 0) return false;
    const InterruptsHeld held;
    *wait_status = 0;
    while (waitpid(child->pid, wait_status, 0) < 0 && errno == EINTR) {
    }
    done_with(child);
    return true;
}

int end_child(Child* child) {
    if (child->pid <= 0) return 0;
    const InterruptsHeld held;
    const int wait_status = end_group(child->pid);
    done_with(child);
    return wait_status;
}

Child::~Child() { end_child(this); }
