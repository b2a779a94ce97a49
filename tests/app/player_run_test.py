"""Runs the player binary in scratch folders on the current display."""
import os
import resource
import shutil
import signal
import subprocess
import time

from checks import check, run_tests_in_scratch_folders
from desktop import OwnDisplay, colour_fields_production, stop, window_geometry, window_named

PLAYER = os.environ["PLAYER"]
ENGINE_STUBS = os.environ["ENGINE_STUBS"]
COLOUR_FIELDS = os.environ["COLOUR_FIELDS"]
TIMEOUT = 120

SHORT_DOCUMENT = """{"nodes":[
 {"node":"Document","id":1,"slots":{"graphs":[2],"movie":3,"properties":4}},
 {"node":"Graph","id":2,"slots":{"nodes":[3,4,5]}},
 {"node":"Movie","id":3,"slots":{"clips":[5]}},
 {"node":"Properties","id":4,"slots":{"BPM":{"default":%s}}},
 {"node":"Clip","id":5,"slots":{"Start time":{"default":0},"Clip Length":{"default":%s}}}
]}"""

EXPECTED_PREFIXES = (
    "[WinMain():100]: dev ",
    "[OpenGLAPI::OpenGLAPI():75]: OpenGL version ",
    "[OpenGLAPI::OpenGLAPI():",  # the software renderer's filtering notice
    "[System::ReadFile():27]: Reading file done: ",
    "[JSONDeserializer::JSONDeserializer():",
    "[ShaderBuilder::ShaderBuilder():48]: Analyzing stubs",
    "[ShaderBuilder::ShaderBuilder():65]: Building vertex shader source",
    "[ShaderBuilder::ShaderBuilder():68]: Building fragment shader source",
    "[Pass::Operate():67]: Building render pipeline...",
    "[Pass::Operate():89]: Building shader program...",
    "CRITICAL: ",  # SDL's notice that the disk audio driver is in use
    "[OpenMusic():",  # these scratch folders hold no music
    "[Lint::ClipWithoutScene():",  # the short document's clip shows nothing on purpose
)



def start(folder, *arguments, env_changes=None, preexec_fn=None):
    env = dict(os.environ)
    env["SDL_AUDIODRIVER"] = "disk"
    env["SDL_DISKAUDIOFILE"] = os.path.join(folder, "audio.raw")
    for name, value in (env_changes or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return subprocess.Popen([PLAYER, *arguments], cwd=folder, env=env, stderr=subprocess.PIPE, text=True,
                            preexec_fn=preexec_fn)


def run(folder, *arguments, **how):
    process = start(folder, *arguments, **how)
    _, log = process.communicate(timeout=TIMEOUT)
    return process.returncode, log


def write(folder, name, text):
    with open(os.path.join(folder, name), "w") as f:
        f.write(text)


def add_engine(folder):
    os.makedirs(os.path.join(folder, "engine"), exist_ok=True)
    if not os.path.lexists(os.path.join(folder, "engine", "main")):
        os.symlink(ENGINE_STUBS, os.path.join(folder, "engine", "main"))


def test_without_stubs_ends_in_order(folder):
    write(folder, "demo.qmx", SHORT_DOCUMENT % (240, 2))
    code, log = run(folder)
    check(code == 1, "no stubs: exit code %d" % code)
    check('The stub "uber" is missing' in log, "no stubs: the missing stub is named")


def test_without_a_production_anywhere_one_line_says_where_it_was_looked_for(folder):
    add_engine(folder)
    code, log = run(folder, env_changes={"SDL_AUDIODRIVER": "no-such-driver"})
    player_folder = os.path.dirname(os.path.realpath(PLAYER))
    expected = ("player: There is no production to play: no demo.qmx in '%s' (the folder the player was started in) "
                "or in '%s' (the player's folder) or in '%s' (where the player was installed). Name a production's "
                "folder (player FOLDER), or start the player in one.\n"
                % (os.path.realpath(folder), player_folder,
                   os.path.join(os.path.dirname(player_folder), "share", "demo-player")))
    check(code == 1, "no production: exit code %d" % code)
    check(log == expected, "no production: one line, and nothing about stubs or audio\n%r\n%r" % (log, expected))
    code, log = run(folder, os.path.join(folder, "engine"))
    check(code == 1 and log == "player: There is no production in '%s': it holds no demo.qmx.\n"
          % os.path.join(folder, "engine"), "a folder without a production: %d %r" % (code, log))
    # Half a production: what is missing is named, and the show goes on.
    write(folder, "demo.qmx", SHORT_DOCUMENT % (240, 2))
    code, log = run(folder)
    check(code == 0, "no loading screen: exit code %d" % code)
    check("Cannot open file for read: loading.qmx" in log, "no loading screen: loading.qmx reported")


def test_plays_to_the_end_of_the_movie_without_errors(folder):
    add_engine(folder)
    write(folder, "loading.qmx", SHORT_DOCUMENT % (135, 0))
    write(folder, "demo.qmx", SHORT_DOCUMENT % (240, 2))
    code, log = run(folder)
    check(code == 0, "short movie: exit code %d" % code)
    check(log.count("Loading done.") == 2, "short movie: both documents loaded")
    unexpected = [l for l in log.splitlines() if l and not l.startswith(EXPECTED_PREFIXES)]
    check(not unexpected, "short movie: unexpected log lines %r" % unexpected)


def test_escape_ends_playback(folder):
    if not shutil.which("xdotool"):
        check(False, "xdotool is needed to press Escape")
        return
    add_engine(folder)
    write(folder, "demo.qmx", SHORT_DOCUMENT % (135, 100000))
    process = start(folder)
    time.sleep(5)
    check(process.poll() is None, "long movie: still playing before Escape")
    subprocess.run(["xdotool", "key", "Escape"], check=False)
    try:
        process.communicate(timeout=30)
        check(process.returncode == 0, "Escape: exit code %d" % process.returncode)
    except subprocess.TimeoutExpired:
        process.kill()
        check(False, "Escape did not end playback")


def test_broken_document_fails_with_one_error(folder):
    add_engine(folder)
    write(folder, "demo.qmx", '{"nodes": [')
    code, log = run(folder)
    check(code == 1, "broken document: exit code %d" % code)
    check(log.count("Document is not valid JSON at line 1, column 12 (offset 11): ") == 1, "broken document: the parse error, once")
    check("[demo.qmx at line 1, column 12]" in log, "broken document: the line names the file and the place")
    check("holds no" not in log, "broken document: no second error about a missing Document node")


def test_capture_frame_counts_are_exact(folder):
    add_engine(folder)
    # One beat at 100 BPM is 0.6 s: 36 frames at 60 per second, not 37 as in
    # single precision; at 90 BPM 40, not 41.
    for bpm, expected in ((100, 36), (90, 40)):
        write(folder, "demo.qmx", SHORT_DOCUMENT % (bpm, 2))
        name = "frames-%d" % bpm
        code, log = run(folder, "--capture", name, "--size", "32x18", "--fps", "60", "--to", "1")
        frames = len(frame_files(os.path.join(folder, name))) if code == 0 else -1
        check(frames == expected, "capture at %d BPM: %d frames, expected %d (exit %d)" % (bpm, frames, expected, code))


def test_capture_without_a_usable_opengl_fails(folder):
    """An OpenGL older than 4.3, with a display or without one, and no OpenGL
    at all end the capture with the reason and no frame."""
    add_engine(folder)
    write(folder, "demo.qmx", SHORT_DOCUMENT % (135, 2))
    cases = (("too old", {"MESA_GL_VERSION_OVERRIDE": "3.3"}, "OpenGL 4.3 needed"),
             ("too old without a display", {"DISPLAY": None, "MESA_GL_VERSION_OVERRIDE": "3.3"}, "OpenGL 4.3 needed"),
             ("none", {"SDL_VIDEODRIVER": "dummy"}, "Cannot open the window"))
    for name, changes, reason in cases:
        shutil.rmtree(os.path.join(folder, "out"), ignore_errors=True)
        code, log = run(folder, "--capture", "out", "--size", "32x18", env_changes=changes)
        check(code == 1, "OpenGL %s: exit code %d" % (name, code))
        check(reason in log, "OpenGL %s: the reason is logged\n%s" % (name, log[-600:]))
        frames = os.listdir(os.path.join(folder, "out")) if os.path.isdir(os.path.join(folder, "out")) else []
        check(not frames, "OpenGL %s: no frames written, found %d" % (name, len(frames)))


def test_frame_cut_short_by_a_full_disk_is_removed(folder):
    add_engine(folder)
    write(folder, "demo.qmx", SHORT_DOCUMENT % (135, 2))

    def small_files():
        # Writing past the limit fails as on a full disk.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))

    # The disk fills on a later run of the capture, whose record is there.
    run(folder, "--capture", "out", "--size", "320x180", "--to", "1")
    for name in frame_files(os.path.join(folder, "out")):
        os.remove(os.path.join(folder, "out", name))
    code, log = run(folder, "--capture", "out", "--size", "320x180", "--to", "1", preexec_fn=small_files)
    check(code == 1, "full disk: exit code %d" % code)
    check("Writing frame 0 to %s failed: File too large." % os.path.join(folder, "out") in log, "full disk: the frame, the folder and the reason "
          "are named\n%s" % log[-600:])
    check("frames 0 to 26 are still to write: the same command writes them" in log,
          "full disk: the frames left are said\n%s" % log[-600:])
    check(sorted(os.listdir(os.path.join(folder, "out"))) == ["capture.txt"],
          "full disk: no cut-off frame is left behind, %s" % os.listdir(os.path.join(folder, "out")))


def test_failed_video_keeps_the_old_file(folder):
    add_engine(folder)
    write(folder, "demo.qmx", SHORT_DOCUMENT % (100, 2))
    write(folder, "clip.mp4", "an earlier video")

    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1000, 1000))

    code, log = run(folder, "--video", "clip.mp4", "--size", "64x36", "--to", "1", preexec_fn=small_files)
    check(code == 1, "failed video: exit code %d" % code)
    check(open(os.path.join(folder, "clip.mp4")).read() == "an earlier video", "failed video: the old file stays")
    check(sorted(os.listdir(folder)) == ["clip.mp4", "demo.qmx", "engine"], "failed video: no partial file left, %s"
          % sorted(os.listdir(folder)))


def wav_bytes():
    import io
    import wave
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(bytes(44100))
    return out.getvalue()


def test_music_problems_are_named(folder):
    add_engine(folder)
    write(folder, "demo.qmx", SHORT_DOCUMENT % (240, 1))
    for case, content, reason in (("missing", None, "cannot open it"), ("empty", b"", "it is empty"),
                                  ("text", b"no music in here\n" * 64, "it is not audio the player can decode")):
        path = os.path.join(folder, "demo.mp3")
        if os.path.exists(path):
            os.remove(path)
        if content is not None:
            with open(path, "wb") as f:
                f.write(content)
        code, log = run(folder)
        check(code == 0, "music %s: plays silently, exit code %d" % (case, code))
        check(log.count("demo.mp3: " + reason) == 1 and "; playing without music." in log,
              "music %s: one warning names the file and the reason" % case)
        check("Unable to set up output format" not in log, "music %s: no decoder chatter" % case)
    # A file is told by what it holds: a WAV named demo.mp3 plays.
    with open(os.path.join(folder, "demo.mp3"), "wb") as f:
        f.write(wav_bytes())
    code, log = run(folder)
    check(code == 0 and "demo.mp3:" not in log, "music a WAV named demo.mp3: plays, exit %d\n%s" % (code, log[-1000:]))
    # A video without music carries silence, so it joins with shards that have music.
    os.remove(os.path.join(folder, "demo.mp3"))
    code, log = run(folder, "--video", "silent.mp4", "--size", "32x18", "--fps", "10")
    kinds = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0",
                            os.path.join(folder, "silent.mp4")], stdout=subprocess.PIPE, text=True).stdout.split()
    check(code == 0 and sorted(kinds) == ["audio", "video"], "music missing: the video has %s, exit %d" % (kinds, code))


def test_beats_outside_the_movie_are_refused_or_clamped(folder):
    add_engine(folder)
    write(folder, "demo.qmx", SHORT_DOCUMENT % (240, 2))
    code, log = run(folder, "--capture", "past", "--size", "32x18", "--from", "300")
    check(code == 1 and "--from 300 is at or past the end of the movie, which is 2 beats long." in log,
          "--from past the end: exit %d" % code)
    code, log = run(folder, "--capture", "clamped", "--size", "32x18", "--from", "1", "--to", "262", "--fps", "8")
    frames = len(frame_files(os.path.join(folder, "clamped"))) if code == 0 else -1
    check("--to 262 is past the end of the movie, which is 2 beats long; it ends there." in log,
          "--to past the end: the clamp is said")
    check(frames == 2, "--to past the end: one beat at 240 BPM and 8 frames a second is 2 frames, not %d" % frames)


def test_capture_refuses_a_folder_with_earlier_frames(folder):
    add_engine(folder)
    write(folder, "demo.qmx", SHORT_DOCUMENT % (240, 2))
    os.makedirs(os.path.join(folder, "out"))
    for k in range(18):
        write(folder, os.path.join("out", "frame-%06d.png" % k), "earlier")
    code, log = run(folder, "--capture", "out", "--size", "32x18", "--to", "1")
    check(code == 1 and "already holds 18 frame files of a capture with other or unknown options" in log,
          "earlier frames: refused, exit %d" % code)
    check(len(os.listdir(os.path.join(folder, "out"))) == 18, "earlier frames: left as they were")


def frame_files(folder):
    """The frame files in a capture folder, without the record beside them."""
    return sorted(name for name in os.listdir(folder) if name.startswith("frame-") and name.endswith(".png"))


def is_whole_png(path):
    data = open(path, "rb").read()
    return data.startswith(b"\x89PNG\r\n\x1a\n") and data.endswith(b"IEND\xaeB`\x82")


def test_a_request_to_stop_ends_each_stage_in_order(folder):
    """SIGINT or SIGTERM, at any stage, stops the player within a frame with
    128 plus the signal: whole frames only, a resumable range, and an earlier
    video left as it was."""
    add_engine(folder)
    write(folder, "demo.qmx", SHORT_DOCUMENT % (100, 1000))
    write(folder, "clip.mp4", "an earlier video")
    cases = (
        ("loading", ("--windowed", "--size", "64x36"), "Reading file done", signal.SIGINT),
        ("playing", ("--windowed", "--size", "64x36"), "Loading done.", signal.SIGTERM),
        ("capture", ("--capture", "stopped", "--size", "32x18", "--fps", "30"), "capture: frame", signal.SIGTERM),
        ("video", ("--video", "clip.mp4", "--size", "32x18", "--fps", "30"), "capture: frame", signal.SIGINT),
    )
    logs = {}
    for stage, arguments, marker, sent in cases:
        process = start(folder, *arguments)
        seen = []
        for line in process.stderr:
            seen.append(line)
            if marker in line:
                break
        process.send_signal(sent)
        try:
            _, rest = process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            check(False, "%s: still running 30 s after %s" % (stage, sent.name))
            continue
        log = logs[stage] = "".join(seen) + rest
        check(process.returncode == 128 + sent, "%s: exit %d after %s\n%s" % (stage, process.returncode, sent.name,
                                                                              log[-800:]))
        check(("stopped by " + sent.name) in log or ("Stopped by " + sent.name) in log,
              "%s: the stop is said\n%s" % (stage, log[-800:]))
    frames = sorted(name for name in os.listdir(os.path.join(folder, "stopped")) if name.startswith("frame-"))
    check(frames and all(is_whole_png(os.path.join(folder, "stopped", name)) for name in frames),
          "capture: only whole frames are left, %d of them" % len(frames))
    check(("--frames %d:" % len(frames)) in logs.get("capture", ""), "capture: the range that resumes it follows "
          "the %d frames written\n%s" % (len(frames), logs.get("capture", "")[-400:]))
    check(open(os.path.join(folder, "clip.mp4")).read() == "an earlier video", "video: the old file stays")
    check(not [name for name in os.listdir(folder) if name.endswith(".partial")], "video: no partial file is left")



def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


def test_a_resized_development_window_draws_at_its_new_size(folder):
    if not shutil.which("xdotool"):
        check(False, "xdotool is needed to resize the window")
        return
    add_engine(folder)
    write(folder, "demo.qmx", SHORT_DOCUMENT % (135, 100000))
    process = start(folder, "--dev", "--size", "320x180")
    found = subprocess.run(["xdotool", "search", "--sync", "--limit", "1", "--name", "demo.qmx"],
                           capture_output=True, text=True, timeout=60)
    window = found.stdout.split()[0] if found.stdout.split() else None
    check(window is not None, "resize: the development window appears")
    if window:
        subprocess.run(["xdotool", "windowsize", window, "480", "270"], check=False)
        time.sleep(2)
        subprocess.run(["xdotool", "key", "--window", window, "F12"], check=False)
        saved = []
        for _ in range(100):
            saved = [name for name in os.listdir(folder) if name.startswith("demo-beat-") and name.endswith(".png")]
            if saved:
                break
            time.sleep(0.1)
        time.sleep(0.5)
        check(saved and png_size(os.path.join(folder, saved[0])) == (480, 270),
              "resize: the saved frame has the new size, %r" % (saved and png_size(os.path.join(folder, saved[0])),))
    stop(process)


def test_a_player_started_elsewhere_plays_the_production_beside_it(folder):
    production = os.path.join(folder, "unzipped")
    os.makedirs(production)
    shutil.copy(PLAYER, os.path.join(production, "player"))
    add_engine(production)
    write(production, "loading.qmx", SHORT_DOCUMENT % (135, 0))
    write(production, "demo.qmx", SHORT_DOCUMENT % (240, 2))
    elsewhere = os.path.join(folder, "elsewhere")
    os.makedirs(elsewhere)
    process = subprocess.run([os.path.join(production, "player"), "--frame-count", "--fps", "4"], cwd=elsewhere,
                             capture_output=True, text=True, timeout=TIMEOUT)
    check(process.returncode == 0, "beside: exit code %d\n%s" % (process.returncode, process.stderr[-600:]))
    check(process.stdout.strip() == "2", "beside: the production's frames counted, %r" % process.stdout)
    check("playing the one in '%s' (the player's folder)" % production in process.stderr,
          "beside: the folder used is said\n%s" % process.stderr[-600:])


def test_an_installed_player_started_anywhere_plays_the_installed_production(folder):
    prefix = os.path.join(folder, "usr")
    os.makedirs(os.path.join(prefix, "bin"))
    shutil.copy(PLAYER, os.path.join(prefix, "bin", "player"))
    production = os.path.join(prefix, "share", "demo-player")
    os.makedirs(production)
    add_engine(production)
    write(production, "loading.qmx", SHORT_DOCUMENT % (135, 0))
    write(production, "demo.qmx", SHORT_DOCUMENT % (240, 3))
    process = subprocess.run([os.path.join(prefix, "bin", "player"), "--frame-count", "--fps", "4"], cwd=folder,
                             capture_output=True, text=True, timeout=TIMEOUT)
    check(process.returncode == 0 and process.stdout == "3\n",
          "installed: %d %r\n%s" % (process.returncode, process.stdout, process.stderr[-600:]))
    check("playing the one in '%s' (where the player was installed)" % production in process.stderr,
          "installed: the folder used is said\n%s" % process.stderr[-600:])


def screen_corner_is_lit(display):
    from PIL import ImageGrab
    corner = ImageGrab.grab(bbox=(0, 0, 320, 40), xdisplay=display.name).convert("L")
    return max(corner.getdata()) > 128


def test_without_sound_the_audience_is_told_in_the_corner_for_a_few_seconds(folder):
    add_engine(folder)
    write(folder, "loading.qmx", SHORT_DOCUMENT % (135, 0))
    write(folder, "demo.qmx", SHORT_DOCUMENT % (60, 60))
    with OwnDisplay("1280x720") as display:
        process = start(folder, env_changes={"SDL_AUDIODRIVER": "no-such-driver", "DISPLAY": display.name})
        appeared = gone = None
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and process.poll() is None and gone is None:
            lit = screen_corner_is_lit(display)
            now = time.monotonic()
            if lit and appeared is None:
                appeared = now
            if not lit and appeared is not None:
                gone = now
            time.sleep(0.1)
        ended = stop(process)
    check(appeared is not None, "no sound: a notice shows in the corner (%s)" % ended)
    check(gone is not None and 4 < gone - appeared < 9,
          "no sound: the notice goes after about 6 s (%s)" % (gone and appeared and gone - appeared))
    check("[WinMain():103]: Can't initialize audio output; playing without music." in ended.log,
          "no sound: the log says it (%s)" % ended)


def start_colour_fields(folder, *arguments, env_changes=None):
    add_engine(folder)
    colour_fields_production(folder, COLOUR_FIELDS)
    return start(folder, *arguments, env_changes=env_changes)


def test_the_picture_keeps_its_aspect_with_black_bars(folder):
    from PIL import ImageGrab
    display = OwnDisplay("1280x1024")
    try:
        process = start_colour_fields(folder, "--windowed", "--size", "1024x768", "--aspect", "16:9",
                                      env_changes={"DISPLAY": display.name})
        window = window_named("Caf\u00e9 Fields", process, env=display.env)
        check(window is not None, "aspect: the window is titled with the movie's name")
        time.sleep(2)
        picture = ImageGrab.grab(bbox=(0, 0, 1024, 768), xdisplay=display.name).convert("L")
        stop(process)
    finally:
        display.close()
    def row_brightness(y):
        return max(picture.getpixel((x, y)) for x in range(0, 1024, 8))
    # 1024 wide at 16:9 is 576 high: bars of 96 above and below.
    for y, lit in ((0, False), (94, False), (98, True), (384, True), (669, True), (673, False), (767, False)):
        check((row_brightness(y) > 20) == lit, "aspect: row %d is %s (%d)" % (y, "lit" if lit else "black",
                                                                             row_brightness(y)))


def test_a_monitor_that_is_not_there_is_refused_with_those_that_are(folder):
    # Xvfb shows SDL one monitor whatever its screens, so only the first
    # can be played on here.
    process = start_colour_fields(folder, "--display", "0")
    check(window_named("Caf\u00e9 Fields", process) is not None, "--display 0: the show plays")
    stop(process)
    code, log = run(folder, "--display", "1")
    check(code == 1 and "Cannot open the window: there is no display 1 (the displays are 0 to 0).\n" in log,
          "--display 1: refused, %d\n%s" % (code, log[-400:]))


def test_alt_enter_switches_between_full_screen_and_a_window(folder):
    with OwnDisplay("1280x720") as display:
        process = start_colour_fields(folder, env_changes={"DISPLAY": display.name})
        window = window_named("Caf\u00e9 Fields", process, env=display.env)
        sizes = [window and window_geometry(window, display.env)[2:]]
        for _ in range(2):
            display.key("alt+Return", 640, 360)
            time.sleep(2)
            sizes.append(window and window_geometry(window, display.env)[2:])
        ended = stop(process)
    check(window is not None, "Alt+Enter: the window is titled with the movie's name (%s)" % ended)
    check(sizes == [(1280, 720), (960, 540), (1280, 720)], "Alt+Enter: full screen, a window, full screen: %r" % sizes)


def test_the_setups_choices_play_the_show_and_are_remembered(folder):
    config = os.path.join(folder, "config")
    with OwnDisplay("1280x720") as display:
        env = {"XDG_CONFIG_HOME": config, "DISPLAY": display.name}

        def setup_then(*keys):
            """The setup shown, the keys pressed in it, and the show's window."""
            process = start_colour_fields(folder, "--setup", env_changes=env)
            shown = window_named("Setup - Demo player", process, env=display.env) is not None
            for key in keys:
                display.key(key, 320, 200)
                time.sleep(0.3)
            window = window_named("Caf\u00e9 Fields", process, env=display.env)
            size = window and window_geometry(window, display.env)[2:]
            return shown, size, stop(process)

        # Show: in a window; window size: the last one offered, 960x540.
        shown, size, ended = setup_then("Down", "Right", "Down", "Left", "Return")
        check(shown and size == (960, 540), "setup: the show plays in a window of 960x540, %r (%s)" % (size, ended))
        remembered = os.path.join(config, "demo-player", "setup.txt")
        text = open(remembered).read() if os.path.exists(remembered) else ""
        check("mode in a window\n" in text and "size 960x540\n" in text,
              "setup: the choices are remembered\n%s" % text)
        # The next setup starts from them: Enter alone plays the same way.
        shown, size, ended = setup_then("Return")
        check(shown and size == (960, 540), "setup again: the remembered window, %r (%s)" % (size, ended))
        # Escape leaves the setup, and the show is not played.
        process = start_colour_fields(folder, "--setup", env_changes=env)
        check(window_named("Setup - Demo player", process, env=display.env) is not None,
              "setup, Escape: its window shows")
        display.key("Escape", 320, 200)
        try:
            _, log = process.communicate(timeout=30)
            check(process.returncode == 0 and "Loading nodes" not in log, "setup, Escape: exit %d" % process.returncode)
        except subprocess.TimeoutExpired:
            stop(process)
            check(False, "setup, Escape: the player did not end")


def test_video_tools_are_looked_for_before_the_production_loads(folder):
    add_engine(folder)
    write(folder, "demo.qmx", SHORT_DOCUMENT % (100, 2))
    code, log = run(folder, "--video", "clip.mp4", "--size", "64x36", env_changes={"PATH": "/nonexistent"})
    check(code == 1, "no ffmpeg: exit code %d" % code)
    check("--video needs ffmpeg, which cannot be started: install it (apt-get install ffmpeg" in log,
          "no ffmpeg: named with advice\n%s" % log[-600:])
    check("Loading nodes" not in log, "no ffmpeg: said before the production loads")
    # ffmpeg alone: the video is made and kept, unchecked, and that is said.
    tools = os.path.join(folder, "tools")
    os.makedirs(tools)
    os.symlink(shutil.which("ffmpeg"), os.path.join(tools, "ffmpeg"))
    code, log = run(folder, "--video", "clip.mp4", "--size", "64x36", "--to", "1", env_changes={"PATH": tools})
    check(code == 0, "no ffprobe: exit code %d\n%s" % (code, log[-600:]))
    check(os.path.getsize(os.path.join(folder, "clip.mp4")) > 0, "no ffprobe: the video is kept")
    check("ffprobe cannot be started" in log, "no ffprobe: said\n%s" % log[-600:])

TESTS = (test_a_request_to_stop_ends_each_stage_in_order, test_without_stubs_ends_in_order, test_failed_video_keeps_the_old_file, test_music_problems_are_named,
         test_beats_outside_the_movie_are_refused_or_clamped, test_capture_refuses_a_folder_with_earlier_frames, test_broken_document_fails_with_one_error,
         test_capture_frame_counts_are_exact, test_capture_without_a_usable_opengl_fails,
         test_frame_cut_short_by_a_full_disk_is_removed, test_without_a_production_anywhere_one_line_says_where_it_was_looked_for, test_plays_to_the_end_of_the_movie_without_errors,
         test_escape_ends_playback, test_a_resized_development_window_draws_at_its_new_size,
         test_a_player_started_elsewhere_plays_the_production_beside_it,
         test_an_installed_player_started_anywhere_plays_the_installed_production,
         test_without_sound_the_audience_is_told_in_the_corner_for_a_few_seconds,
         test_the_picture_keeps_its_aspect_with_black_bars, test_alt_enter_switches_between_full_screen_and_a_window,
         test_the_setups_choices_play_the_show_and_are_remembered,
         test_a_monitor_that_is_not_there_is_refused_with_those_that_are,
         test_video_tools_are_looked_for_before_the_production_loads)
run_tests_in_scratch_folders(TESTS, "player runs")
