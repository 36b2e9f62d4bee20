/*
 * Forks a child that runs the body with its stdout and stderr sent into two pipes; the parent
 * collects both streams, then reaps the child for its wait status.
 */
#include "ChildProcess.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

ChildResult runInChild(const std::function<void()>& body)
{
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        abort();
    // Text still buffered at the fork would be copied into the child and flushed into its pipe as
    // well.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0)
    {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        close(outPipe[1]);
        close(errPipe[1]);
        body();
        fflush(stdout);
        fflush(stderr);
        _exit(0);
    }
    // If the parent kept a write end open, read would never report end of file and the loop would
    // not finish.
    close(outPipe[1]);
    close(errPipe[1]);
    ChildResult result;
    // Read both pipes as the child writes, so neither fills up.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0)
    {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i)
        {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
            if (n > 0)
                sinks[i]->append(buffer, size_t(n));
            else
            {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can still be drained.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    waitpid(pid, &result.status, 0);
    return result;
}
