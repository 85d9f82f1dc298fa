#pragma once
// Runs part of a test in a child process whose files may grow to a given
// number of bytes at most (RLIMIT_FSIZE, as `ulimit -f`): a full disk that
// the test process itself never feels. What the child writes to `out` and
// what it says on its standard output and error come back, with how it ended.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <string>

namespace frontend_test {

struct LimitedRun {
    int exit_status = -1;  // -1 when the child did not exit (a signal ended it)
    int signal = 0;
    std::string out;
    std::string said;  // standard output and error
};

inline LimitedRun run_with_file_size_limit(rlim_t limit_bytes, const std::function<void(int out_fd)>& body) {
    LimitedRun run;
    int out_pipe[2], said_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return run;
    if (::pipe2(said_pipe, O_CLOEXEC) != 0) {
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        return run;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{limit_bytes, limit_bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::dup2(said_pipe[1], 1);
        ::dup2(said_pipe[1], 2);
        body(out_pipe[1]);
        ::_exit(0);
    }
    ::close(out_pipe[1]);
    ::close(said_pipe[1]);
    std::array<pollfd, 2> fds{{{out_pipe[0], POLLIN, 0}, {said_pipe[0], POLLIN, 0}}};
    std::array<std::string*, 2> into{&run.out, &run.said};
    int open_pipes = child > 0 ? 2 : 0;
    while (open_pipes > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char chunk[4096];
            ssize_t count = ::read(fds[i].fd, chunk, sizeof chunk);
            if (count > 0) {
                into[i]->append(chunk, static_cast<std::size_t>(count));
                continue;
            }
            if (count < 0 && errno == EINTR) continue;
            fds[i].fd = -1;
            --open_pipes;
        }
    }
    ::close(out_pipe[0]);
    ::close(said_pipe[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    }
    return run;
}

// Writes all of a text to a pipe.
inline void write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        done += static_cast<std::size_t>(count);
    }
}

}  // namespace frontend_test
