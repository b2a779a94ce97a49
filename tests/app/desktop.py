"""The player's windows on an X display, as the run tests see them: found
by title, measured, and their player ended; a production that fills the
picture with flat colours; and displays of their own, where what a test
types and reads is not in the way of other tests' windows."""
import os
import subprocess
import time


def colour_fields_production(folder, fixture):
    """The colour-fields fixture in `folder`, six flat colours over the
    whole picture for a long while, in a movie named "Caf\u00e9 Fields"."""
    with open(os.path.join(fixture, "loading.qmx")) as f:
        loading = f.read()
    with open(os.path.join(fixture, "demo.qmx")) as f:
        document = f.read()
    document = document.replace('"node": "Movie", "id": 3,', '"node": "Movie", "id": 3, "name": "Caf\\u00e9 Fields",')
    document = document.replace('"Clip Length": {"default": 4}', '"Clip Length": {"default": 400}')
    for name, text in (("loading.qmx", loading), ("demo.qmx", document)):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


def window_named(title, process, timeout=90, env=None):
    """The X window of exactly that title, once the player shows it."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and process.poll() is None:
        found = subprocess.run(["xdotool", "search", "--name", "."], capture_output=True, text=True, env=env)
        for window in found.stdout.split():
            name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True, env=env)
            if name.stdout.rstrip("\n") == title:
                return window
        time.sleep(0.2)
    return None


def window_geometry(window, env=None):
    """Where the window is and how large: x, y, width, height."""
    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True,
                           env=env).stdout
    values = dict(line.split("=", 1) for line in shell.split())
    return tuple(int(values.get(key, 0)) for key in ("X", "Y", "WIDTH", "HEIGHT"))


class Ended(str):
    """How a player ended, said as its exit code and the end of its log (to
    say why a check of it failed), with the whole log beside."""

    def __new__(cls, code, log):
        ended = super().__new__(cls, "exit %s, log: %s" % (code, log[-800:]))
        ended.log = log
        return ended


def stop(process):
    """Ends the player and says how it ended."""
    process.terminate()
    try:
        _, log = process.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        _, log = process.communicate()
    return Ended(process.returncode, log or "")


class OwnDisplay:
    """A virtual screen of its own, for sizes the shared one is too small for."""

    def __init__(self, size):
        read, write = os.pipe()
        # -noreset: an X server starts over when its last client goes, and
        # refuses (resets) connections meanwhile; a player started just as
        # another ended would find no display.
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", size + "x24", "-noreset",
                                        "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.name = ":" + f.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.name)

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=30)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def key(self, key, x, y):
        """A key pressed with the pointer at x, y: with no window manager the
        keys go to the window under it."""
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "key", key], check=False, env=self.env)
