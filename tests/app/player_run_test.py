"""Runs the player binary in scratch folders on the current display."""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PLAYER = os.environ["PLAYER"]
ENGINE_STUBS = os.environ["ENGINE_STUBS"]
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
)

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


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
    os.makedirs(os.path.join(folder, "engine"))
    os.symlink(ENGINE_STUBS, os.path.join(folder, "engine", "main"))


def test_without_stubs_ends_in_order(folder):
    code, log = run(folder)
    check(code == 1, "no stubs: exit code %d" % code)
    check('The stub "uber" is missing' in log, "no stubs: the missing stub is named")


def test_without_documents_ends_at_once(folder):
    add_engine(folder)
    code, log = run(folder)
    check(code == 1, "no documents: exit code %d" % code)
    check("Cannot open file for read: loading.qmx" in log, "no documents: loading.qmx reported")
    check("Cannot open file for read: demo.qmx" in log, "no documents: demo.qmx reported")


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
    check(log.count("Document is not valid JSON at offset 11: ") == 1, "broken document: the parse error, once")
    check("holds no" not in log, "broken document: no second error about a missing Document node")


def test_capture_frame_counts_are_exact(folder):
    add_engine(folder)
    # One beat at 100 BPM is 0.6 s: 36 frames at 60 per second, not 37 as in
    # single precision; at 90 BPM 40, not 41.
    for bpm, expected in ((100, 36), (90, 40)):
        write(folder, "demo.qmx", SHORT_DOCUMENT % (bpm, 2))
        name = "frames-%d" % bpm
        code, log = run(folder, "--capture", name, "--size", "32x18", "--fps", "60", "--to", "1")
        frames = len(os.listdir(os.path.join(folder, name))) if code == 0 else -1
        check(frames == expected, "capture at %d BPM: %d frames, expected %d (exit %d)" % (bpm, frames, expected, code))


def test_capture_without_opengl_fails(folder):
    add_engine(folder)
    write(folder, "demo.qmx", SHORT_DOCUMENT % (135, 2))
    code, log = run(folder, "--capture", "out", "--size", "32x18",
                    env_changes={"DISPLAY": None, "SDL_VIDEODRIVER": "offscreen"})
    check(code != 0, "no OpenGL: exit code %d" % code)
    check("Cannot initialize OpenGL" in log or "Cannot open the window" in log, "no OpenGL: the reason is logged")
    frames = os.listdir(os.path.join(folder, "out")) if os.path.isdir(os.path.join(folder, "out")) else []
    check(not frames, "no OpenGL: no frames written, found %d" % len(frames))


def test_frame_cut_short_by_a_full_disk_is_removed(folder):
    add_engine(folder)
    write(folder, "demo.qmx", SHORT_DOCUMENT % (135, 2))

    def small_files():
        # Writing past the limit fails as on a full disk.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))

    code, log = run(folder, "--capture", "out", "--size", "320x180", "--to", "1", preexec_fn=small_files)
    check(code == 1, "full disk: exit code %d" % code)
    check("Writing frame 0 failed." in log, "full disk: the failed frame is named")
    check(os.listdir(os.path.join(folder, "out")) == [], "full disk: no cut-off frame is left behind")


TESTS = (test_without_stubs_ends_in_order, test_broken_document_fails_with_one_error,
         test_capture_frame_counts_are_exact, test_capture_without_opengl_fails,
         test_frame_cut_short_by_a_full_disk_is_removed, test_without_documents_ends_at_once, test_plays_to_the_end_of_the_movie_without_errors,
         test_escape_ends_playback)
failed_tests = 0
for test in TESTS:
    before = len(failures)
    with tempfile.TemporaryDirectory() as folder:
        print("RUN", test.__name__)
        test(folder)
    failed_tests += len(failures) > before
print("player runs: %d of %d passed" % (len(TESTS) - failed_tests, len(TESTS)))
sys.exit(1 if failures else 0)
