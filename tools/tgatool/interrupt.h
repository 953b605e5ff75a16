// tgatool asked to end by a signal (INT, TERM, HUP, QUIT) while it holds things that
// must not outlive it (a temporary file or directory, a program it started):
// each is undone first, then tgatool ends by that very signal, so that its
// caller sees what ended it.

#ifndef TEXTUREN_TOOLS_INTERRUPT_H
#define TEXTUREN_TOOLS_INTERRUPT_H

#include <signal.h>

// Installs, once, the handlers of INT, TERM, HUP and QUIT that run every undo
// registered, the newest first, and then end tgatool by the signal. Only where
// a signal has its default action: one ignored when tgatool started (as nohup
// ignores HUP) stays ignored.
void install_interrupt_handlers();

// Registers `undo(what)` to be run when a signal ends tgatool: it runs inside a
// signal handler, so it may make only async-signal-safe calls. Returns the
// number that forget_undo takes, or -1 when no more undos can be held. Safe from
// any thread.
int undo_on_interrupt(void (*undo)(void* what), void* what);

// Forgets the undo `number` gave (-1: none); from then on no signal runs it.
void forget_undo(int number);

// The dispositions of those signals when tgatool started, set again: for a
// child between fork and exec, so that a program tgatool starts meets the
// signals as tgatool itself was given them. Async-signal-safe.
void restore_interrupt_dispositions();

// While one lives, those signals wait in this thread, to be handled when it
// goes: around a fork and the child's set-up, and around making a thing and
// registering its undo, so that no signal falls between the two.
class InterruptsHeld {
public:
    InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
    ~InterruptsHeld();
    // The signal mask before: what a child sets again before exec.
    const sigset_t& before() const { return before_; }

private:
    sigset_t before_;
};

#endif
