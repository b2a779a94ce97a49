"""Runs the player binary in scratch folders on the current display."""
import os
import shutil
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


def start(folder):
    env = dict(os.environ)
    env["SDL_AUDIODRIVER"] = "disk"
    env["SDL_DISKAUDIOFILE"] = os.path.join(folder, "audio.raw")
    return subprocess.Popen([PLAYER], cwd=folder, env=env, stderr=subprocess.PIPE, text=True)


def run(folder):
    process = start(folder)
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
    check(code == 0, "no documents: exit code %d" % code)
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


TESTS = (test_without_stubs_ends_in_order, test_without_documents_ends_at_once, test_plays_to_the_end_of_the_movie_without_errors,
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
