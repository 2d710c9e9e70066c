/*
 * Forks the program with one pipe to its input and one from its output, then serves both from a
 * single poll loop. The loop ends at the end of the output, on a failed poll or at the deadline,
 * which kills the program. The remaining pipe ends are then closed before the child is waited for,
 * and a child ended by a signal leaves the exit status at -1.
 */
#include "ProgramRun.h"

#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

ProgramRun RunProgram(const std::string& program, const std::string& input, int seconds,
                      const std::string& folder) {
  ProgramRun run{-1, false, ""};
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    close(toChild[1]);
    close(fromChild[0]);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  // A program may end before it has read its whole input; with SIGPIPE ignored, that write fails
  // and closes the pipe instead of killing the tests.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  time_t deadline = time(nullptr) + seconds;
  bool inputOpen = true;
  if (input.empty()) {
    close(toChild[1]);
    inputOpen = false;
  }
  for (;;) {
    if (time(nullptr) > deadline) {
      run.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[2] = {{fromChild[0], POLLIN, 0}, {toChild[1], POLLOUT, 0}};
    // Waking after 200 ms keeps the deadline check running while the program is silent.
    int n = poll(fds, inputOpen ? 2 : 1, 200);
    if (n < 0) break;
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char buffer[65536];
      ssize_t got = read(fromChild[0], buffer, sizeof buffer);
      if (got <= 0) break;
      run.output.append(buffer, static_cast<size_t>(got));
    }
    if (inputOpen && (fds[1].revents & (POLLOUT | POLLERR))) {
      ssize_t put = write(toChild[1], input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      if (put < 0 || written == input.size()) {
        close(toChild[1]);
        inputOpen = false;
      }
    }
  }
  if (inputOpen) close(toChild[1]);
  close(fromChild[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  return run;
}
