#pragma once
// Writing to a pipe or socket whose reader has gone raises SIGPIPE, which ends
// the process unless something catches it. Sockets written through send() can
// say MSG_NOSIGNAL; writes that go through write() (a child's standard input,
// a TLS library's socket) cannot. While a SigpipeBlock lives, SIGPIPE is blocked
// on the calling thread, and one raised by that thread's writes is taken away
// when the block ends; the write itself then fails with EPIPE.
#include <csignal>

namespace sys {

class SigpipeBlock {
public:
    SigpipeBlock();
    ~SigpipeBlock();
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_old;
};

}  // namespace sys
