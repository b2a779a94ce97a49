"""Runs the Windows player under Wine as Windows users start it: from a
shortcut, with no console (through NO_CONSOLE_START), where its boxes are
all that shows; from a console, which reads text in its own encoding; and
under a debugger that reads what it sends to OutputDebugString
(DEBUG_OUTPUT_READER).

Wine traces what a message box says (WINEDEBUG=+msgbox), so the boxes are
read from its standard error."""
import os
import re
import shlex
import shutil
import subprocess
import time

from checks import check, run_tests_in_scratch_folders
from desktop import colour_fields_production, stop, window_geometry, window_named

PLAYER = os.environ["PLAYER"]
LAUNCHER = os.environ["PLAYER_LAUNCHER"].split()
NO_CONSOLE_START = os.environ["NO_CONSOLE_START"]
DEBUG_OUTPUT_READER = os.environ["DEBUG_OUTPUT_READER"]
PRODUCTION = os.environ["PRODUCTION"]
ENGINE_STUBS = os.environ["ENGINE_STUBS"]
COLOUR_FIELDS = os.environ["COLOUR_FIELDS"]
TIMEOUT = 120



def wine_text(literal):
    """The text of one of Wine's debugstr_w literals."""
    return re.sub(r"\\(u?[0-9a-fA-F]{4}|.)",
                  lambda m: {"n": "\n", "r": "\r", "t": "\t"}.get(m.group(1), m.group(1))
                  if len(m.group(1)) == 1 else chr(int(m.group(1).lstrip("u"), 16)), literal)


def environment(channels):
    env = dict(os.environ)
    env["WINEDEBUG"] = "-all," + channels
    env["SDL_AUDIODRIVER"] = "dummy"
    return env


def start_from_a_shortcut(folder, *arguments):
    """Runs the player with no console; answers each box it shows with
    Return. Gives the exit code and the texts of the boxes shown."""
    log_path = os.path.join(folder, "wine.log")
    with open(log_path, "w") as log:
        process = subprocess.Popen([*LAUNCHER, NO_CONSOLE_START, PLAYER, *arguments], cwd=folder,
                                   env=environment("+msgbox"), stdout=subprocess.DEVNULL, stderr=log)
        answered = 0
        deadline = time.monotonic() + TIMEOUT
        while process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.5)
            with open(log_path, errors="replace") as f:
                shown = f.read().count("MSGBOX_OnInit")
            if shown > answered:
                time.sleep(1)
                subprocess.run(["xdotool", "key", "Return"], check=False)
                answered += 1
        if process.poll() is None:
            process.kill()
    with open(log_path, errors="replace") as f:
        boxes = [wine_text(m) for m in re.findall(r'MSGBOX_OnInit L"((?:[^"\\]|\\.)*)"', f.read())]
    return process.wait(), boxes


def test_a_shortcut_without_a_production_names_demo_qmx_and_where_it_looked(folder):
    code, boxes = start_from_a_shortcut(folder)
    check(code == 1, "no production: exit code %d" % code)
    check(len(boxes) == 1, "no production: one box, %r" % boxes)
    text = boxes[0] if boxes else ""
    player_folder = subprocess.run([*LAUNCHER[-1:], "winepath", "-w", os.path.dirname(PLAYER)], capture_output=True,
                                   text=True).stdout.strip()
    check("no demo.qmx in" in text and "(the folder the player was started in)" in text,
          "no production: the box names demo.qmx and the working folder\n%s" % text)
    check("'%s' (the player's folder)" % player_folder in text,
          "no production: the box names the player's folder %s\n%s" % (player_folder, text))
    check("audio" not in text and "stub" not in text and "looked for" not in text,
          "no production: nothing about audio, stubs or a folder that was never looked in\n%s" % text)


def test_help_and_the_version_without_a_console_show_in_a_box(folder):
    code, boxes = start_from_a_shortcut(folder, "--help")
    check(code == 0 and len(boxes) == 1 and boxes[0].startswith("usage: player [options] [FOLDER]"),
          "--help: %d %r" % (code, boxes))
    code, boxes = start_from_a_shortcut(folder, "--version")
    check(code == 0 and len(boxes) == 1 and boxes[0].startswith("player "), "--version: %d %r" % (code, boxes))
    code, boxes = start_from_a_shortcut(folder, "--no-such-option")
    check(code == 2 and len(boxes) == 1 and "--no-such-option" in boxes[0] and "usage: player" in boxes[0]
          and "looked for" not in boxes[0], "a wrong option: the box lists the options, %d %r" % (code, boxes))


def copy_production(folder):
    production = os.path.join(folder, "unzipped")
    shutil.copytree(PRODUCTION, production, ignore=shutil.ignore_patterns("engine"))
    shutil.copytree(ENGINE_STUBS, os.path.join(production, "engine", "main"))
    shutil.copy(PLAYER, production)
    return production


def test_a_video_without_ffmpeg_from_a_shortcut_says_so_in_a_box(folder):
    production = copy_production(folder)
    code, boxes = start_from_a_shortcut(production, "--video", "clip.mp4", "--size", "32x18")
    check(code == 1 and len(boxes) == 1 and "ffmpeg" in boxes[0], "--video, no ffmpeg: %d %r" % (code, boxes))


def test_a_console_shows_names_outside_ascii_as_they_are(folder):
    # A pseudo-terminal makes Wine give the player a console, which decodes
    # bytes in its code page (437), not UTF-8.
    named = os.path.join(folder, "Dossier \u00e9t\u00e9")
    os.makedirs(named)
    command = " ".join(shlex.quote(part) for part in [*LAUNCHER, PLAYER, "Dossier \u00e9t\u00e9"])
    env = environment("")
    env["LANG"] = "C.UTF-8"
    result = subprocess.run(["script", "-qec", command, "/dev/null"], cwd=folder, env=env, capture_output=True,
                            timeout=TIMEOUT)
    shown = re.sub(r"\x1b\[[0-9;?]*[a-zA-Z]", "", result.stdout.decode("utf-8", "replace"))
    check("There is no production in 'Dossier \u00e9t\u00e9': it holds no demo.qmx." in shown,
          "console: the folder's name reads as it is\n%r" % shown[-400:])


def test_every_line_reaches_the_debugger_output(folder):
    production = copy_production(folder)
    elsewhere = os.path.join(folder, "elsewhere")
    os.makedirs(elsewhere)
    seen = os.path.join(folder, "debugger.txt")
    result = subprocess.run([*LAUNCHER, DEBUG_OUTPUT_READER, seen, os.path.join(production, os.path.basename(PLAYER)),
                             "--capture", "frames", "--size", "32x18", "--fps", "4", "--to", "1"], cwd=elsewhere,
                            env=environment(""), capture_output=True, text=True, errors="replace", timeout=600)
    with open(seen, encoding="utf-8", errors="replace") as f:
        lines = f.read()
    check(result.returncode == 0, "debugger: exit code %d\n%s" % (result.returncode, result.stderr[-800:]))
    for said in ("player: no production in", "(the player's folder)", "Loading done", "capture: frame ",
                 "frames of 32x18 at 4 frames per second"):
        check(said in lines, "debugger: %r reaches the debugger's output\n%s" % (said, lines[-800:]))


def start_colour_fields(folder, *arguments):
    shutil.copytree(ENGINE_STUBS, os.path.join(folder, "engine", "main"))
    colour_fields_production(folder, COLOUR_FIELDS)
    return subprocess.Popen([*LAUNCHER, PLAYER, *arguments], cwd=folder, env=environment(""),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")


def test_the_window_is_titled_and_keeps_the_pictures_aspect(folder):
    from PIL import ImageGrab
    process = start_colour_fields(folder, "--windowed", "--size", "960x720", "--aspect", "16:9")
    window = window_named("Caf\u00e9 Fields", process)
    check(window is not None, "title: the window is named after the movie")
    if window is None:
        stop(process)
        return
    time.sleep(3)
    x, y, width, height = window_geometry(window)
    picture = ImageGrab.grab(bbox=(x, y, x + 960, y + 720)).convert("L")
    stop(process)
    check((width, height) == (960, 720), "aspect: the window is 960x720, not %dx%d" % (width, height))
    def row_brightness(row):
        return max(picture.getpixel((column, row)) for column in range(0, 960, 8))
    # 960 wide at 16:9 is 540 high: bars of 90 above and below.
    for row, lit in ((0, False), (88, False), (92, True), (360, True), (627, True), (631, False), (719, False)):
        check((row_brightness(row) > 20) == lit, "aspect: row %d is %s (%d)" % (row, "lit" if lit else "black",
                                                                               row_brightness(row)))


def test_alt_enter_switches_between_full_screen_and_a_window(folder):
    process = start_colour_fields(folder)
    window = window_named("Caf\u00e9 Fields", process)
    check(window is not None, "Alt+Enter: the window is named after the movie")
    if window is None:
        stop(process)
        return
    time.sleep(2)
    sizes = [window_geometry(window)[2:]]
    for _ in range(2):
        subprocess.run(["xdotool", "mousemove", "640", "360", "key", "alt+Return"], check=False)
        time.sleep(3)
        sizes.append(window_geometry(window)[2:])
    stop(process)
    check(sizes == [(1280, 720), (960, 540), (1280, 720)], "Alt+Enter: full screen, a window, full screen: %r" % sizes)


def unix_path_of_appdata():
    env = environment("")
    windows = subprocess.run([*LAUNCHER[-1:], "cmd", "/c", "echo", "%APPDATA%"], capture_output=True, text=True,
                             env=env).stdout.strip()
    return subprocess.run([*LAUNCHER[-1:], "winepath", "-u", windows], capture_output=True, text=True,
                          env=env).stdout.strip()


def test_the_setups_choices_play_the_show_and_are_remembered(folder):
    remembered = os.path.join(unix_path_of_appdata(), "demo-player", "setup.txt")
    if os.path.exists(remembered):
        os.remove(remembered)
    process = start_colour_fields(folder, "--setup")
    check(window_named("Setup - Demo player", process) is not None, "setup: its window shows")
    # Show: in a window; window size: the last one offered, 960x540.
    for key in ("Down", "Right", "Down", "Left", "Return"):
        subprocess.run(["xdotool", "mousemove", "320", "200", "key", key], check=False)
        time.sleep(0.5)
    window = window_named("Caf\u00e9 Fields", process)
    check(window is not None and window_geometry(window)[2:] == (960, 540),
          "setup: the show plays in a window of 960x540, %r" % (window and window_geometry(window),))
    stop(process)
    text = open(remembered).read() if os.path.exists(remembered) else ""
    check("mode in a window\n" in text and "size 960x540\n" in text,
          "setup: the choices are remembered in %s\n%s" % (remembered, text))
    process = subprocess.Popen([*LAUNCHER, PLAYER, "--setup"], cwd=folder, env=environment(""),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")
    check(window_named("Setup - Demo player", process) is not None, "setup again: its window shows")
    subprocess.run(["xdotool", "mousemove", "320", "200", "key", "Return"], check=False)
    window = window_named("Caf\u00e9 Fields", process)
    check(window is not None and window_geometry(window)[2:] == (960, 540),
          "setup again: the remembered window, %r" % (window and window_geometry(window),))
    stop(process)


TESTS = (test_the_setups_choices_play_the_show_and_are_remembered, test_the_window_is_titled_and_keeps_the_pictures_aspect,
         test_alt_enter_switches_between_full_screen_and_a_window, test_a_shortcut_without_a_production_names_demo_qmx_and_where_it_looked,
         test_help_and_the_version_without_a_console_show_in_a_box,
         test_a_video_without_ffmpeg_from_a_shortcut_says_so_in_a_box,
         test_a_console_shows_names_outside_ascii_as_they_are, test_every_line_reaches_the_debugger_output)
run_tests_in_scratch_folders(TESTS, "windows runs")
