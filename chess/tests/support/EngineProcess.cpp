/*
 * Runs a child process with its standard input and output joined to two pipes, and talks to it
 * line by line. Output arrives in blocks, so bytes past the line handed out stay in the engine
 * record for the next read. Each wait works against a deadline on the monotonic clock, which
 * changes to the wall clock do not move. StartEngine has to succeed before the other calls, and
 * the wait for the exit ends the session.
 */
#include "EngineProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool StartEngine(EngineProcess& engine, const char* path, unsigned long addressSpaceBytes) {
  int in[2], out[2];
  // Close-on-exec keeps these descriptors out of programs started later; the copies dup2 makes on
  // 0 and 1 lack the flag, so they survive execl.
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    if (addressSpaceBytes != 0) {
      rlimit limit{addressSpaceBytes, addressSpaceBytes};
      setrlimit(RLIMIT_AS, &limit);
    }
    execl(path, path, static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
  }
  // With the parent's copy of the child's write end closed, a read can see end of output once the
  // child is gone.
  close(in[0]);
  close(out[1]);
  engine.pid = pid;
  engine.toEngine = in[1];
  engine.fromEngine = out[0];
  engine.pending.clear();
  signal(SIGPIPE, SIG_IGN);  // an engine that quit must not take the test with it
  return true;
}

void SendToEngine(EngineProcess& engine, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(engine.toEngine, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // A pipe may take only part of the text, so the next write starts after the bytes already
    // taken.
    done += static_cast<size_t>(n);
  }
}

bool ReadEngineLine(EngineProcess& engine, int timeoutMs, std::string& line) {
  long long deadline = NowMs() + timeoutMs;
  for (;;) {
    size_t end = engine.pending.find('\n');
    if (end != std::string::npos) {
      line = engine.pending.substr(0, end);
      engine.pending.erase(0, end + 1);
      return true;
    }
    long long left = deadline - NowMs();
    if (left <= 0) return false;
    pollfd request{engine.fromEngine, POLLIN, 0};
    int ready = poll(&request, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char bytes[4096];
    ssize_t n = read(engine.fromEngine, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    engine.pending.append(bytes, static_cast<size_t>(n));
  }
}

bool ReadEngineUntil(EngineProcess& engine, std::string_view prefix, int timeoutMs, std::vector<std::string>& lines) {
  long long deadline = NowMs() + timeoutMs;
  std::string line;
  for (;;) {
    long long left = deadline - NowMs();
    // Each line gets only the time left, so a steady flow of other lines cannot stretch the total
    // wait.
    if (left <= 0 || !ReadEngineLine(engine, static_cast<int>(left), line)) return false;
    lines.push_back(line);
    if (line.compare(0, prefix.size(), prefix) == 0) return true;
  }
}

int WaitForEngineExit(EngineProcess& engine, int timeoutMs) {
  if (engine.pid < 0) return -1;
  // Closing the pipe gives the engine end of input, which can end it even without a quit.
  if (engine.toEngine >= 0) close(engine.toEngine);
  engine.toEngine = -1;
  long long deadline = NowMs() + timeoutMs;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(engine.pid, &status, WNOHANG);
    if (done == engine.pid) break;
    if (NowMs() > deadline) {
      kill(engine.pid, SIGKILL);
      waitpid(engine.pid, &status, 0);
      engine.pid = -1;
      close(engine.fromEngine);
      return -1;
    }
    usleep(2000);
  }
  engine.pid = -1;
  close(engine.fromEngine);
  engine.fromEngine = -1;
  // A death by signal becomes 128 plus its number, as shells report it: SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
