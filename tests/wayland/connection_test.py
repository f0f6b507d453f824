#!/usr/bin/env python3
"""The Wayland saver's start where there is no compositor to speak to: no socket at the path it
tries, a file that is no socket, a socket nothing listens on, no runtime directory to find one
in, or a socket that accepts the connection but never speaks Wayland (silent, sending what is
not Wayland, or closing at once). Each ends with status 1 and one line that names the socket
and says why, within a bounded wait, and a stop signal meanwhile still ends it by that
signal."""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

# The saver gives a compositor 5 s to answer; the rest is room for a busy machine.
ANSWER_LIMIT = 30


class SocketThatIsNoCompositor:
    """A listening socket in a folder of its own; each connection is accepted and then either
    left silent or sent junk, and held open until the end, or closed at once when junk is
    None."""

    def __init__(self, junk):
        self.folder = tempfile.mkdtemp(prefix="vorlane-socket-")
        self.path = os.path.join(self.folder, "wayland-test")
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(4)
        self.junk = junk
        self.accepted = []
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.accepted.append(connection)
            if self.junk is None:
                connection.close()
            elif self.junk:
                connection.sendall(self.junk)

    def close(self):
        self.listener.shutdown(socket.SHUT_RDWR)
        self.listener.close()
        for connection in self.accepted:
            if connection.fileno() >= 0:
                connection.close()
        os.unlink(self.path)
        os.rmdir(self.folder)


def run_saver(environment_changes, removed=()):
    environment = {k: v for k, v in os.environ.items()
                   if k not in removed and k != "WAYLAND_SOCKET"}
    environment.update(environment_changes)
    return subprocess.Popen([PROGRAM], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, env=environment)


class NoCompositor(unittest.TestCase):
    def expect_one_line(self, saver, expected_start):
        out, err = saver.communicate(timeout=ANSWER_LIMIT)
        self.assertEqual(saver.returncode, 1, err)
        self.assertEqual(out, "")
        self.assertEqual(err.count("\n"), 1, err)
        self.assertTrue(err.startswith(expected_start), err)

    def test_no_socket_names_the_path_it_tried_and_why(self):
        folder = tempfile.mkdtemp(prefix="vorlane-socket-")
        plain_file = os.path.join(folder, "wayland-file")
        with open(plain_file, "w", encoding="utf-8"):
            pass
        # A socket whose listener has gone: the path is there, nothing answers on it.
        deaf = os.path.join(folder, "wayland-deaf")
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(deaf)
        listener.close()
        start = "vorlane-wayland: cannot connect to a Wayland compositor at "
        cases = [({"WAYLAND_DISPLAY": "/nonexistent/wayland-0"}, (),
                  start + "/nonexistent/wayland-0: no such file\n"),
                 ({"WAYLAND_DISPLAY": "wayland-9", "XDG_RUNTIME_DIR": "/nonexistent"}, (),
                  start + "/nonexistent/wayland-9: no such file\n"),
                 ({"WAYLAND_DISPLAY": plain_file}, (), start + plain_file + ": not a socket\n"),
                 ({"WAYLAND_DISPLAY": "wayland-deaf", "XDG_RUNTIME_DIR": folder}, (),
                  start + deaf + ": connection refused (nothing listens on it)\n"),
                 ({}, ("WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"),
                  start + "wayland-0 (XDG_RUNTIME_DIR is not set)\n")]
        try:
            for changes, removed, expected in cases:
                with self.subTest(expected=expected):
                    saver = run_saver(changes, removed)
                    out, err = saver.communicate(timeout=ANSWER_LIMIT)
                    self.assertEqual((saver.returncode, out, err), (1, "", expected))
        finally:
            for path in (plain_file, deaf):
                os.unlink(path)
            os.rmdir(folder)

    def test_a_socket_that_never_speaks_wayland_is_given_up_saying_what_it_did(self):
        # Silent, which waits out the limit; an HTTP answer; bytes whose first header claims a
        # message longer than follows; a part of a header and then silence; closed at once.
        # All at once, since the silent one waits out the limit.
        not_wayland = " does not speak Wayland\n"
        cases = [(b"", " accepted the connection but no Wayland compositor answered within"),
                 (b"HTTP/1.1 400 Bad Request\r\n\r\n" * 8, not_wayland),
                 (bytes(range(256)) * 8, not_wayland),
                 (b"\x01\x00", not_wayland),
                 (None, " accepted the connection and closed it: no Wayland compositor "
                        "answered\n")]
        fakes = [SocketThatIsNoCompositor(junk) for junk, _ in cases]
        try:
            savers = [run_saver({"WAYLAND_DISPLAY": fake.path}) for fake in fakes]
            for (junk, said), fake, saver in zip(cases, fakes, savers):
                with self.subTest(junk=junk[:16] if junk is not None else None):
                    start = "the socket " if said != not_wayland else "what answered at "
                    self.expect_one_line(saver, "vorlane-wayland: " + start + fake.path + said)
                    self.assertEqual(len(fake.accepted), 1)
        finally:
            for fake in fakes:
                fake.close()

    def test_a_stop_signal_while_it_waits_for_an_answer_ends_it_by_that_signal(self):
        fake = SocketThatIsNoCompositor(b"")
        try:
            saver = run_saver({"WAYLAND_DISPLAY": fake.path})
            # Polled, not slept on: the wait has begun once the connection is accepted.
            deadline = time.monotonic() + ANSWER_LIMIT
            while not fake.accepted and time.monotonic() < deadline:
                time.sleep(0.01)
            self.assertEqual(len(fake.accepted), 1)
            saver.send_signal(signal.SIGTERM)
            out, err = saver.communicate(timeout=ANSWER_LIMIT)
            self.assertEqual((saver.returncode, out, err), (-signal.SIGTERM, "", ""))
        finally:
            fake.close()


if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
