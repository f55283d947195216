"""Runs the device emulator program for the tests, each on a loopback
address of its own (127.2xx.a.b from the process id), so that parallel test
runs never share a device."""

import itertools
import os
import select
import subprocess
import time

_REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_counter = itertools.count()


def emulator_program():
    return os.environ.get("TAVOSIM", os.path.join(_REPO, "build", "default", "sim", "tavosim"))


def unique_address():
    pid = os.getpid()
    return "127.%d.%d.%d" % (210 + next(_counter) % 40, pid >> 8 & 255, pid & 255 or 1)


class Emulator:
    """tavosim as a child process; stop() (or the with block) ends it."""

    def __init__(self, *options, startup_s=10.0):
        self.address = unique_address()
        self.process = subprocess.Popen(
            [emulator_program(), "--address", self.address, *options],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + startup_s
        line = b""
        while b"listening" not in line:
            left = deadline - time.monotonic()
            if left <= 0 or self.process.poll() is not None:
                self.stop()
                raise RuntimeError("the emulator did not start on %s" % self.address)
            if select.select([self.process.stdout], [], [], left)[0]:
                line = self.process.stdout.readline()

    def command(self, text):
        """Sends one line of the emulator's standard-input commands."""
        self.process.stdin.write(text.encode() + b"\n")
        self.process.stdin.flush()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for pipe in (self.process.stdin, self.process.stdout):
            pipe.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
