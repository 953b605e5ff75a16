// The new files being written, and the signals that remove them: one undo of
// interrupt.h removes them all.

#include "temporaries.h"

#include "interrupt.h"
#include "tgatool.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

struct LiveTemporary {
    std::string path;
    LiveTemporary* previous;
    LiveTemporary* next;
};

namespace {

constexpr const char* MARK = ".tgatool-";
constexpr const char* SUFFIX = ".partial";
constexpr int NAME_LETTERS = 6;
constexpr int TRIES = 100;

// The temporaries there are. A thread changes the list only while it holds the
// lock with the stop signals held (InterruptsHeld), so that a handler never
// waits for the thread it runs on; the handler's undo takes the lock and keeps
// it, so that from then on no temporary is made, renamed or forgotten before the
// process ends. The threads take turns at it through a mutex, so that none
// spins while another makes its file; only a handler spins, for as long as one
// system call takes.
std::mutex threads_turn;
std::atomic_flag list_lock = ATOMIC_FLAG_INIT;
LiveTemporary* first_live = nullptr;

// The lock, with the stop signals blocked on this thread while it is held; both
// undone when it goes. A system call's time at most.
class ListLock {
public:
    ListLock() : turn_(threads_turn) {
        while (list_lock.test_and_set(std::memory_order_acquire)) {
            // A handler has it, and ends the process.
        }
    }
    ~ListLock() { list_lock.clear(std::memory_order_release); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    const std::lock_guard<std::mutex> turn_;
    const InterruptsHeld held_;  // first in, last out
};

void add_live(LiveTemporary* live) {
    live->previous = nullptr;
    live->next = first_live;
    if (first_live) first_live->previous = live;
    first_live = live;
}

void drop_live(LiveTemporary* live) {
    if (live->previous) {
        live->previous->next = live->next;
    } else {
        first_live = live->next;
    }
    if (live->next) live->next->previous = live->previous;
}

// Removes every temporary, when a signal ends tgatool. Only async-signal-safe
// calls.
void remove_every_temporary(void* /*nothing*/) {
    while (list_lock.test_and_set(std::memory_order_acquire)) {
        // Another thread holds it, for a moment (never this one: the signals are
        // held on a thread while it holds it).
    }
    for (const LiveTemporary* live = first_live; live; live = live->next) unlink(live->path.c_str());
}

void take_stop_signals() {
    install_interrupt_handlers();
    undo_on_interrupt(remove_every_temporary, nullptr);
}

// Letters for a name no other file has, from the kernel's random bytes (or, when
// there are none to be had, a count mixed with the time).
std::string random_letters() {
    static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> count{0};
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (count.fetch_add(1) * 0x9e3779b97f4a7c15u) ^ static_cast<std::uint64_t>(getpid());
    }
    std::string letters;
    for (int i = 0; i < NAME_LETTERS; ++i, bits /= sizeof LETTERS - 1) letters += LETTERS[bits % (sizeof LETTERS - 1)];
    return letters;
}

}  // namespace

bool temporary_create(const std::string& target, Temporary* temporary) {
    static std::once_flag handlers;
    std::call_once(handlers, take_stop_signals);
    auto* live = new LiveTemporary{};
    // NAME.tgatool-XXXXXX.partial; for a name that leaves no room for that, a
    // name of its own in the same directory.
    std::string directory = directory_of(target);
    bool short_name = false;
    for (int tries = 0; tries < TRIES; ++tries) {
        live->path = (short_name ? directory + "/tgatool-" : target + MARK) + random_letters() + SUFFIX;
        int descriptor = -1;
        {
            const ListLock lock;
            descriptor = open(live->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor >= 0) add_live(live);
        }
        if (descriptor >= 0) {
            temporary->path = live->path;
            temporary->descriptor = descriptor;
            temporary->live = live;
            if (fstat(descriptor, &temporary->identity) != 0) temporary->identity = {};
            return true;
        }
        if (errno == ENAMETOOLONG && !short_name) {
            short_name = true;
        } else if (errno != EEXIST) {
            break;
        }
    }
    const int error = errno;
    delete live;
    errno = error;
    return false;
}

std::string temporary_writing_path(const Temporary& temporary) {
    std::string through = "/proc/self/fd/" + std::to_string(temporary.descriptor);
    struct stat facts;
    if (stat(through.c_str(), &facts) == 0 && facts.st_dev == temporary.identity.st_dev &&
        facts.st_ino == temporary.identity.st_ino)
        return through;
    return temporary.path;
}

bool temporary_commit(Temporary* temporary, const std::string& target, int mode) {
    // On the disk before the name changes: a crash then finds the old file or the
    // new one, never a name whose blocks were not yet written.
    bool ok = fdatasync(temporary->descriptor) == 0 &&
              (mode < 0 || fchmod(temporary->descriptor, static_cast<mode_t>(mode)) == 0);
    int error = errno;
    if (ok) {
        const ListLock lock;
        ok = rename(temporary->path.c_str(), target.c_str()) == 0;
        error = errno;
        if (ok) drop_live(temporary->live);
    }
    if (!ok) {
        temporary_discard(temporary);
        errno = error;
        return false;
    }
    close(temporary->descriptor);
    delete temporary->live;
    *temporary = Temporary{};
    return true;
}

void temporary_discard(Temporary* temporary) {
    if (!temporary->live) return;
    {
        const ListLock lock;
        struct stat now;
        if (lstat(temporary->path.c_str(), &now) == 0 && now.st_dev == temporary->identity.st_dev &&
            now.st_ino == temporary->identity.st_ino)
            unlink(temporary->path.c_str());
        drop_live(temporary->live);
    }
    close(temporary->descriptor);
    delete temporary->live;
    *temporary = Temporary{};
}
