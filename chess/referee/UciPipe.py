"""An engine process the plain scripts talk to in lines: written with a flush, read one at a time
up to the first line a test accepts, and ended with "quit"."""
import subprocess


class UciPipe:
    def __init__(self, command, stderr=None):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=stderr,
                                        text=True, bufsize=1)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def lines_until(self, last):
        """The lines, newlines taken off, up to and including the first for which last(line) holds;
        None when the engine ends its output before."""
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                return None
            lines.append(line.rstrip("\n"))
            if last(lines[-1]):
                return lines

    def close(self, timeout=None):
        self.send("quit")
        self.process.wait(timeout=timeout)
