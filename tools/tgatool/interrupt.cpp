// The handlers of INT, TERM, HUP and QUIT, and the table of undos they run. The
// table is fixed and lock-free, as a handler may run at any moment, in any
// thread, even while another thread registers or forgets an undo.

#include "interrupt.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <mutex>

namespace {

// QUIT too: it asks to end as the others do, with a core dump besides.
constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t SIGNAL_COUNT = sizeof SIGNALS / sizeof SIGNALS[0];

// Room for what one command holds at once, with some to spare: show's directory
// and its two programs, and the one undo that removes every temporary (their
// list is temporaries.cpp's, whose lock keeps a file from being made between a
// handler's sweep and its registration).
constexpr std::size_t MAX_UNDOS = 256;

// A slot of the table: free, being filled, or ready to run.
enum : int { FREE, FILLING, READY };

struct Slot {
    std::atomic<int> state{FREE};
    std::atomic<unsigned long> order{0};  // later registrations run first
    std::atomic<void (*)(void*)> undo{nullptr};
    std::atomic<void*> what{nullptr};
};

Slot slots[MAX_UNDOS];
std::atomic<unsigned long> registrations{0};
std::atomic<bool> ending{false};

struct sigaction original[SIGNAL_COUNT];
bool handled[SIGNAL_COUNT];  // taken by end_by; set once, before any handler can run

sigset_t interrupt_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : SIGNALS) sigaddset(&set, number);
    return set;
}

void end_by(int number) {
    // Only one thread ends tgatool; one that meets a second signal waits for it.
    if (ending.exchange(true)) {
        for (;;) pause();
    }
    // Newest first: a program is ended before the directory it runs in goes.
    unsigned long below = ~0UL;
    for (;;) {
        Slot* next = nullptr;
        unsigned long next_order = 0;
        for (Slot& slot : slots) {
            if (slot.state.load(std::memory_order_acquire) != READY) continue;
            const unsigned long order = slot.order.load(std::memory_order_relaxed);
            if (order < below && (!next || order > next_order)) {
                next = &slot;
                next_order = order;
            }
        }
        if (!next) break;
        below = next_order;
        next->undo.load(std::memory_order_relaxed)(next->what.load(std::memory_order_relaxed));
    }
    // Ended by the signal itself, as without a handler.
    struct sigaction by_default = {};
    by_default.sa_handler = SIG_DFL;
    sigaction(number, &by_default, nullptr);
    sigset_t just_it;
    sigemptyset(&just_it);
    sigaddset(&just_it, number);
    raise(number);
    sigprocmask(SIG_UNBLOCK, &just_it, nullptr);
    _exit(128 + number);  // not reached: the signal's default ends the process
}

void install() {
    struct sigaction handler = {};
    handler.sa_handler = end_by;
    handler.sa_mask = interrupt_set();  // one signal at a time
    for (std::size_t i = 0; i < SIGNAL_COUNT; ++i) {
        sigaction(SIGNALS[i], nullptr, &original[i]);
        handled[i] = (original[i].sa_flags & SA_SIGINFO) == 0 && original[i].sa_handler == SIG_DFL;
        if (handled[i]) sigaction(SIGNALS[i], &handler, nullptr);
    }
}

}  // namespace

void install_interrupt_handlers() {
    static std::once_flag once;
    std::call_once(once, install);
}

int undo_on_interrupt(void (*undo)(void* what), void* what) {
    for (std::size_t i = 0; i < MAX_UNDOS; ++i) {
        int expected = FREE;
        if (!slots[i].state.compare_exchange_strong(expected, FILLING, std::memory_order_acquire)) continue;
        slots[i].order.store(registrations.fetch_add(1, std::memory_order_relaxed), std::memory_order_relaxed);
        slots[i].undo.store(undo, std::memory_order_relaxed);
        slots[i].what.store(what, std::memory_order_relaxed);
        slots[i].state.store(READY, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void forget_undo(int number) {
    if (number >= 0 && static_cast<std::size_t>(number) < MAX_UNDOS)
        slots[number].state.store(FREE, std::memory_order_release);
}

void restore_interrupt_dispositions() {
    for (std::size_t i = 0; i < SIGNAL_COUNT; ++i) {
        if (handled[i]) sigaction(SIGNALS[i], &original[i], nullptr);
    }
}

InterruptsHeld::InterruptsHeld() {
    const sigset_t set = interrupt_set();
    pthread_sigmask(SIG_BLOCK, &set, &before_);
}

InterruptsHeld::~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
