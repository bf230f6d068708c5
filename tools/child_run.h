// How the adapters run an open library that can crash on bad input: in a child process, whose refusal or death
// becomes the adapter's error instead of taking the adapter down with it.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>

namespace kz::tools {

// How a child ended.
struct ChildEnd {
    enum Kind {
        Delivered,  // the work handed back its result: in text
        Refused,    // the work threw: in text what refused() made of the exception
        Died,       // the child crashed, was killed or ended before handing anything back: in text how
        Stopped     // the parent stopped the child at one of its bounds: which in bound
    } kind = Died;
    enum Bound { NoBound, TimeBound, MemoryBound } bound = NoBound;
    std::string text;
    int signal = 0;  // the signal that ended a child that Died by one, else 0
};

// What a child may use while it runs; the parent watches it (every few milliseconds) and kills it at the first bound
// it passes.
struct ChildBounds {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // The memory the child holds of its own (its resident pages that it shares with no other process: what it
    // allocates, and what it inherited from its parent and wrote to); 0 for no bound.
    std::size_t memory_bytes = 0;
};

// Runs work in a child process (fork) and hands back its result. In the child the work runs on a thread of its
// own under no handler, so an exception that it lets out ends the child at once, before anything unwinds (a library
// that frees its memory before it throws and again in its destructors cannot crash on the way out); refused(e)
// says in the child what the exception means and the child ends. The result goes back through a pipe. The child
// dies with the adapter (a parent-death signal: it follows the calling thread, which waits here for the child). A
// child that runs past bounds.deadline or holds more than bounds.memory_bytes is killed and ends Stopped. The child
// leads a process group of its own, killed whole when it is stopped and once it has ended: nothing the work
// started outlives it.
ChildEnd run_in_child(const std::function<std::string()>& work,
                      const std::function<std::string(std::exception_ptr)>& refused, const ChildBounds& bounds = {});

// A wait status (waitpid) in words, as pf::end_text_of gives it: "ended with exit code 3", "crashed (segmentation
// fault, signal 11)", "was killed (killed, signal 9)", "was lost (no wait status)" for -1.
std::string describe_wait_status(int status);

}  // namespace kz::tools
