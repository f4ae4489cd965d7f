/*
 * Blocks SIGPIPE on the calling thread while the guard lives. On destruction it drains pending
 * SIGPIPEs with zero-timeout waits, unless the signal was already blocked before, then restores
 * the old mask.
 */
#include "pkg/sys/Sigpipe.h"

#include <cerrno>
#include <pthread.h>
#include <time.h>

namespace sys {

SigpipeBlock::SigpipeBlock()
{
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
}

SigpipeBlock::~SigpipeBlock()
{
    int saved = errno;  // the failed write's reason stays readable
    if (sigismember(&m_old, SIGPIPE) != 1) {
        const timespec now{0, 0};
        while (sigtimedwait(&m_pipe, nullptr, &now) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    errno = saved;
}

}  // namespace sys
