// The programs tgatool show starts (the viewer, a private X server): each in a
// process group of its own, ended with its group when a signal ends tgatool,
// and ended by the kernel when tgatool dies without a chance to (SIGKILL).

#ifndef TEXTUREN_TOOLS_CHILDREN_H
#define TEXTUREN_TOOLS_CHILDREN_H

#include <sys/types.h>

#include <string>
#include <vector>

// How a child is started.
struct ChildSetup {
    std::string program;                 // the file to run
    std::vector<std::string> arguments;  // its argv, the name it goes by first
    std::vector<std::string> settings;   // NAME=value: set in its environment, over tgatool's
    std::string directory;               // where it runs; empty: where tgatool does
    bool quiet = false;                  // standard input, output and error on /dev/null
    int keep = -1;                       // a descriptor of tgatool's it keeps open, by the same number
};

// A child started and not yet waited for; one still running when its record
// goes is ended then (end_child). The handler reads the record, so it stays
// where it was started.
struct Child {
    pid_t pid = -1;
    int undo = -1;  // its undo_on_interrupt number

    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();
};

// Starts `setup`; false, with errno set, when it cannot run (the program is
// missing, say): then nothing is left running. Needs install_interrupt_handlers.
bool start_child(const ChildSetup& setup, Child* child);

// Whether `child` has ended; when it has, its wait status goes to
// `wait_status` and the child is done with. `block`: waits for the end.
bool child_ended(Child* child, bool block, int* wait_status);

// Ends `child` and its group (a request first, then SIGKILL to one that does
// not end soon), and waits for it; its wait status.
int end_child(Child* child);

#endif
