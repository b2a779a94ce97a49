"""Captures the production with the player: determinism, frame counts at
whole and fractional rates, the video with its music, golden pictures and
the options' errors. UPDATE_GOLDEN=1 rewrites the golden pictures.

A Windows build runs under PLAYER_LAUNCHER (wine), and NATIVE_PLAYER names
the Linux build's player, whose frames of the same beats it is compared
with."""
import math
import os
import shutil
import subprocess
import tempfile

from checks import check, run_tests
from pictures import frame_files, read_png

PLAYER = os.environ["PLAYER"]
LAUNCHER = os.environ.get("PLAYER_LAUNCHER", "").split()
NATIVE_PLAYER = os.environ.get("NATIVE_PLAYER")
PRODUCTION = os.environ["PRODUCTION"]
ENGINE_STUBS = os.environ["ENGINE_STUBS"]
GOLDEN = os.environ["GOLDEN"]
BPM = 135.0
SIZE = "160x90"
# llvmpipe draws the same picture for the same build; allow for small
# differences between builds of the same sources.
TOLERANCE = 12
ALLOWED_OFF_PIXELS = 0.01
GOLDEN_BEATS = (20, 48, 100, 150, 240)



def run_player(folder, *arguments, player=None, environment=None):
    command = [player] if player else [*LAUNCHER, PLAYER]
    result = subprocess.run([*command, *arguments], cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, errors="replace", timeout=600, env=environment)
    return result.returncode, result.stderr


def capture(folder, name, *arguments, player=None, environment=None):
    code, log = run_player(folder, "--capture", name, "--size", SIZE, *arguments, player=player,
                           environment=environment)
    check(code == 0, "capture %s %s: exit code %d\n%s" % (name, arguments, code, log[-2000:]))
    return frame_files(os.path.join(folder, name)) if code == 0 else []


def test_same_range_gives_the_same_frames(folder):
    first = capture(folder, "first", "--from", "64", "--to", "66", "--fps", "5")
    second = capture(folder, "second", "--from", "64", "--to", "66", "--fps", "5")
    check(first and first == second, "determinism: the same frames are written")
    for name in first:
        a = open(os.path.join(folder, "first", name), "rb").read()
        b = open(os.path.join(folder, "second", name), "rb").read()
        check(a == b, "determinism: %s is identical in both captures" % name)


def test_shards_equal_the_whole_capture(folder):
    # 4.5 beats at 135 BPM are 2 s: 30 frames at 15 per second.
    whole = capture(folder, "whole", "--from", "64", "--to", "68.5", "--fps", "15")
    check(len(whole) == 30, "shards: the whole capture has 30 frames, not %d" % len(whole))
    # At the same time, as the README's parallel recipe runs them: each
    # writes the folder's record as the others do.
    running = [subprocess.Popen([*LAUNCHER, PLAYER, "--capture", "shards", "--size", SIZE, "--from", "64", "--to",
                                 "68.5", "--fps", "15", "--frames", shard], cwd=folder, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True, errors="replace")
               for shard in ("0:9", "10:19", "20:29")]
    for process in running:
        _, log = process.communicate(timeout=600)
        check(process.returncode == 0, "shards at once: exit %d\n%s" % (process.returncode, log[-1000:]))
    shards = frame_files(os.path.join(folder, "shards"))
    check(shards == whole, "shards: the same frame names")
    for name in whole:
        a = open(os.path.join(folder, "whole", name), "rb").read()
        b = open(os.path.join(folder, "shards", name), "rb").read()
        check(a == b, "shards: %s is identical to the whole capture's" % name)
    command = [*LAUNCHER, PLAYER, "--frame-count", "--from", "64", "--to", "68.5", "--fps", "15"]
    counted = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    check(counted.returncode == 0 and counted.stdout.strip() == "30",
          "--frame-count: %r, exit %d" % (counted.stdout, counted.returncode))
    code, log = run_player(folder, "--capture", "shards", "--size", SIZE, "--from", "64", "--to", "68.5", "--fps",
                           "15", "--frames", "30:39")
    check(code == 0 and "nothing to write" in log, "a shard past the end: exit %d\n%s" % (code, log[-500:]))
    check(frame_files(os.path.join(folder, "shards")) == whole, "a shard past the end writes nothing")


def probe_streams(path):
    """Each stream's kind with its start, duration and frame count."""
    lines = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                            "stream=codec_type,start_time,duration,nb_read_frames", "-of", "csv=p=0", path],
                           stdout=subprocess.PIPE, text=True).stdout.split()
    return {line.split(",")[0]: [float(x) if x not in ("", "N/A") else 0.0 for x in line.split(",")[1:]]
            for line in lines}


def without_display():
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
    return environment


def test_capture_needs_no_display(folder):
    """With no X server to talk to, the same command writes the same bytes,
    and real-time play says in one line that capture would work."""
    arguments = ("--fps", "2", "--from", "40", "--to", "44")
    with_display = capture(folder, "shown", *arguments)
    headless = capture(folder, "headless", *arguments, environment=without_display())
    check(headless == with_display and len(headless) == 4, "headless frames %s, under the display %s" %
          (headless, with_display))
    for name in headless:
        same = open(os.path.join(folder, "headless", name), "rb").read() == \
            open(os.path.join(folder, "shown", name), "rb").read()
        check(same, "headless %s differs from the one drawn under the display" % name)
    code, log = run_player(folder, "--windowed", environment=without_display())
    errors = [line for line in log.splitlines() if "RunPlayer" in line]
    check(code == 1 and len(errors) == 1 and "--capture and --video work without a display" in errors[0],
          "real-time play without a display: exit %d\n%s" % (code, log[-1000:]))
    check("audio" not in log, "real-time play without a display: the window's line is the only one, with no word "
          "of the audio device before it\n%s" % log[-1000:])


def test_frame_counts_follow_rate_and_tempo(folder):
    seconds = 8 * 60 / BPM
    for fps, rate in (("30", 30.0), ("59.94", 59.94), ("60000/1001", 60000 / 1001)):
        name = "count-" + fps.replace("/", "-")
        frames = capture(folder, name, "--from", "0", "--to", "8", "--fps", fps)
        expected = math.ceil(seconds * rate - 1e-9)
        check(len(frames) == expected, "fps %s: %d frames, expected %d" % (fps, len(frames), expected))


def test_video_has_its_frames_and_music(folder):
    if LAUNCHER:
        print("SKIP: the video needs ffmpeg for Windows, which Debian does not package; the Linux build tests it")
        return
    code, log = run_player(folder, "--video", "clip.mp4", "--size", SIZE, "--fps", "30", "--from", "60", "--to", "68")
    check(code == 0, "video: exit code %d\n%s" % (code, log[-2000:]))
    if code != 0:
        return
    probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                            "stream=codec_type,nb_read_frames,duration", "-of", "csv=p=0",
                            os.path.join(folder, "clip.mp4")], stdout=subprocess.PIPE, text=True).stdout.split()
    streams = {line.split(",")[0]: line.split(",")[1:] for line in probe}
    expected_frames = math.ceil(8 * 60 / BPM * 30 - 1e-9)
    check("video" in streams and int(streams["video"][1]) == expected_frames,
          "video: %s frames, expected %d" % (streams.get("video"), expected_frames))
    check("audio" in streams, "video: has the music")
    if "audio" in streams and "video" in streams:
        check(abs(float(streams["audio"][0]) - float(streams["video"][0])) < 0.05,
              "video: music and picture last as long: %s" % streams)


def test_a_video_past_the_end_of_cut_music_carries_silence(folder):
    """Music that ends early (a cut download) leaves silence under the rest
    of the picture, so the video still has its sound track and shards join."""
    if LAUNCHER:
        print("SKIP: the video needs ffmpeg for Windows, which Debian does not package; the Linux build tests it")
        return
    with tempfile.TemporaryDirectory() as cut:
        for name in ("loading.qmx", "demo.qmx"):
            shutil.copy(os.path.join(folder, name), cut)
        with open(os.path.join(folder, "demo.mp3"), "rb") as whole, open(os.path.join(cut, "demo.mp3"), "wb") as part:
            part.write(whole.read(100000))
        os.symlink(os.path.join(folder, "engine"), os.path.join(cut, "engine"))
        code, log = run_player(cut, "--video", "late.mp4", "--size", SIZE, "--fps", "10", "--from", "100", "--to",
                               "102")
        check(code == 0, "video past cut music: exit %d\n%s" % (code, log[-1000:]))
        streams = probe_streams(os.path.join(cut, "late.mp4")) if code == 0 else {}
        check("video" in streams and "audio" in streams, "video past cut music: streams %s" % streams)
        if "video" in streams and "audio" in streams:
            check(abs(streams["audio"][1] - streams["video"][1]) < 0.1,
                  "video past cut music: silence as long as the picture: %s" % streams)


def test_golden_pictures(folder):
    for beat in GOLDEN_BEATS:
        name = "golden-%d" % beat
        frames = capture(folder, name, "--from", str(beat), "--to", str(beat + 0.1), "--fps", "1")
        if not frames:
            continue
        captured = os.path.join(folder, name, frames[0])
        golden = os.path.join(GOLDEN, "beat-%d.png" % beat)
        if os.environ.get("UPDATE_GOLDEN"):
            shutil.copy(captured, golden)
            continue
        if not os.path.exists(golden):
            check(False, "golden: %s is missing (UPDATE_GOLDEN=1 writes it)" % golden)
            continue
        w1, h1, a = read_png(captured)
        w2, h2, b = read_png(golden)
        check((w1, h1) == (w2, h2), "golden %d: size" % beat)
        if (w1, h1) != (w2, h2):
            continue
        off = sum(1 for y in range(h1) for x in range(w1 * 4) if abs(a[y][x] - b[y][x]) > TOLERANCE)
        check(off <= ALLOWED_OFF_PIXELS * w1 * h1 * 4, "golden %d: %d values differ by more than %d" %
              (beat, off, TOLERANCE))


def differing_values(a, b):
    """How many colour values of two same-sized pictures differ, and by how much at most."""
    _, _, rows_a = read_png(a)
    _, _, rows_b = read_png(b)
    differences = [abs(x - y) for row_a, row_b in zip(rows_a, rows_b) for x, y in zip(row_a, row_b) if x != y]
    return len(differences), max(differences, default=0)


def test_frames_match_the_native_build(folder):
    if not NATIVE_PLAYER:
        return
    arguments = ("--from", "40", "--to", "44", "--fps", "2")
    ours = capture(folder, "ours", *arguments)
    native = capture(folder, "native", *arguments, player=NATIVE_PLAYER)
    check(ours and ours == native, "native: the same frames, %s and %s" % (ours, native))
    for name in ours:
        count, largest = differing_values(os.path.join(folder, "ours", name), os.path.join(folder, "native", name))
        print("native: %s: %d colour values differ, by at most %d" % (name, count, largest))
        width, height = (int(side) for side in SIZE.split("x"))
        check(count <= ALLOWED_OFF_PIXELS * width * height * 4,
              "native: %s differs in %d values" % (name, count))


def mean_brightness(path):
    width, height, rows = read_png(path)
    return sum(row[x] for row in rows for x in range(width * 4) if x % 4 != 3) / (width * height * 3)


def test_ending_fades_smoothly(folder):
    # From before the fade begins to its end: the light may only fall, and
    # never by more than a small step from one frame to the next.
    frames = capture(folder, "ending", "--from", "246", "--to", "256", "--fps", "8")
    levels = [mean_brightness(os.path.join(folder, "ending", name)) for name in frames]
    steps = [b - a for a, b in zip(levels, levels[1:])]
    check(levels and levels[-1] < 2, "ending: ends black, %s" % levels[-1:])
    check(levels and all(step < 1.5 for step in steps), "ending: the light never rises, %s" % steps)
    check(levels and all(-step < 0.12 * levels[0] for step in steps),
          "ending: no step loses more than 12%% of the light, %s" % ["%.1f" % l for l in levels])


def test_bad_options_are_refused(folder):
    for arguments, message in ((["--bogus"], "unknown option '--bogus'"), (["--fps", "0"], "--fps wants"),
                               (["--size", "12"], "--size wants"), (["--from", "8", "--to", "4"], "--to must"),
                               (["--vsync"], "--vsync needs a value"),
                               (["--video", "x.mp4", "--codec", "ffv1"], "--codec ffv1 writes .mkv files")):
        code, log = run_player(folder, *arguments)
        lines = log.splitlines()
        check(code == 2 and lines and lines[0] == "player: " + message if message.endswith("'") or
              message.endswith("value") else code == 2 and lines and lines[0].startswith("player: " + message),
              "options %s: exit %d, %r" % (arguments, code, lines[:1]))
        check("usage: player" in log, "options %s: the usage follows" % arguments)


def test_a_folder_named_in_bytes_that_are_no_utf8(folder):
    # Linux names are bytes; the frames go into the folder of that name.
    name = os.fsdecode(b"caf\xe9")
    code, log = run_player(folder, "--capture", name, "--size", SIZE, "--from", "64", "--to", "64.5", "--fps", "4")
    written = frame_files(os.path.join(folder, name)) if os.path.isdir(os.path.join(folder, name)) else []
    check(code == 0 and len(written) == 1, "a folder named caf\\xe9: exit %d, %s\n%s" % (code, written, log[-500:]))


TESTS = (test_bad_options_are_refused, test_same_range_gives_the_same_frames, test_shards_equal_the_whole_capture,
         test_frame_counts_follow_rate_and_tempo, test_video_has_its_frames_and_music,
         test_a_video_past_the_end_of_cut_music_carries_silence, test_golden_pictures,
         test_ending_fades_smoothly, test_frames_match_the_native_build)
# Wine itself needs the display; the Windows build makes its context as before.
if not LAUNCHER:
    TESTS += (test_capture_needs_no_display, test_a_folder_named_in_bytes_that_are_no_utf8)

with tempfile.TemporaryDirectory() as folder:
    for name in ("loading.qmx", "demo.qmx", "demo.mp3"):
        shutil.copy(os.path.join(PRODUCTION, name), folder)
    os.makedirs(os.path.join(folder, "engine"))
    os.symlink(ENGINE_STUBS, os.path.join(folder, "engine", "main"))
    run_tests(TESTS, folder, "captures")
