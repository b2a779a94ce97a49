"""The production made of files (examples/from-files) as a maker uses it:
checked, captured and looked at where each card's corners are, packed into
a copy that names no files and captured again byte for byte, and played to
a video with its music in every format, whose first beat must land within
a millisecond of beat 0."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

PLAYER = os.environ["PLAYER"]
LAUNCHER = os.environ.get("PLAYER_LAUNCHER", "").split()
ENGINE_STUBS = os.environ["ENGINE_STUBS"]
EXAMPLE = os.environ["EXAMPLE"]
MUSIC_FIXTURES = os.environ["MUSIC_FIXTURES"]
TIMEOUT = 600
SIZE = (320, 180)
# Beat 4 shows textures taken from the model files, beat 12 the image files.
BEATS = (4, 12)
CARD_CENTRES_X = (90, 160, 230)
CARD_CENTRE_Y = 90
QUADRANT_OFFSET = 16
RATE = 44100
ONE_MILLISECOND = RATE // 1000

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(folder, *arguments):
    process = subprocess.run([*LAUNCHER, PLAYER, *arguments], cwd=folder, capture_output=True, text=True,
                             timeout=TIMEOUT)
    return process.returncode, process.stdout, process.stderr


def production(into):
    shutil.copytree(EXAMPLE, into)
    shutil.copytree(ENGINE_STUBS, os.path.join(into, "engine", "main"))
    return into


def capture(folder, beat, shots):
    code, _, err = run(folder, "--capture", shots, "--size", "%dx%d" % SIZE, "--from", str(beat), "--to",
                       str(beat + 0.1), "--fps", "1")
    check(code == 0, "capture of beat %d in %s: exit %d\n%s" % (beat, folder, code, err[-2000:]))
    names = sorted(name for name in os.listdir(shots) if name.startswith("frame-")) if code == 0 else []
    return os.path.join(shots, names[0]) if names else None


def dominant(rgb):
    """Which of red, green, blue stands out, or white, or nothing."""
    if min(rgb) > 200:
        return "white"
    top = max(range(3), key=lambda c: rgb[c])
    others = [rgb[c] for c in range(3) if c != top]
    return ("red", "green", "blue")[top] if rgb[top] - max(others) >= 60 else "none"


def check_corners(picture, beat):
    """Each card shows red at its top left, green at its top right, blue at
    its bottom left, white at its bottom right: rows, channels and texture
    coordinates came in the right way round, and its faces turn toward
    the camera (turned the other way, a card would not be drawn at all)."""
    image = Image.open(picture).convert("RGB")
    wanted = {(-1, -1): "red", (1, -1): "green", (-1, 1): "blue", (1, 1): "white"}
    for card, x in enumerate(CARD_CENTRES_X):
        for (dx, dy), colour in wanted.items():
            rgb = image.getpixel((x + dx * QUADRANT_OFFSET, CARD_CENTRE_Y + dy * QUADRANT_OFFSET))
            check(dominant(rgb) == colour, "beat %d, card %d: %s corner is %s (%s), not %s" % (
                beat, card, ("left" if dx < 0 else "right") + (" top" if dy < 0 else " bottom"), dominant(rgb),
                rgb, colour))


def test_checked_captured_and_packed(scratch):
    folder = production(os.path.join(scratch, "from-files"))
    code, out, err = run(folder, "--check")
    check(code == 0 and "0 errors, 0 warnings" in out + err, "the production checks clean: %d %s %s" % (code, out, err))
    pictures = {}
    for beat in BEATS:
        pictures[beat] = capture(folder, beat, os.path.join(scratch, "shots-%d" % beat))
        if pictures[beat]:
            check_corners(pictures[beat], beat)

    packed = os.path.join(scratch, "packed")
    code, out, err = run(scratch, "--pack", folder, packed)
    check(code == 0, "--pack: exit %d\n%s%s" % (code, out, err))
    if code != 0:
        return
    contents = sorted(os.path.relpath(os.path.join(root, name), packed) for root, _, names in os.walk(packed)
                      for name in names)
    outside_engine = [name for name in contents if not name.startswith("engine" + os.sep)]
    check(outside_engine == ["demo.ogg", "demo.qmx", "loading.qmx"],
          "the packed production is its documents, stubs and music alone: %s" % outside_engine)
    with open(os.path.join(packed, "demo.qmx")) as document:
        named = [entry for entry in json.load(document)["nodes"] if "file" in entry]
    check(not named, "no packed entry names a file: %s" % named)
    for beat in BEATS:
        again = capture(packed, beat, os.path.join(scratch, "packed-shots-%d" % beat))
        if pictures[beat] and again:
            with open(pictures[beat], "rb") as a, open(again, "rb") as b:
                check(a.read() == b.read(), "beat %d: the packed production's frame is the original's" % beat)
    code, out, err = run(scratch, "--pack", folder, packed)
    check(code == 1 and "it is not an empty folder" in out + err, "--pack refuses a folder that holds files: %d" % code)
    # Half a production would play as if it were whole.
    os.remove(os.path.join(folder, "textures", "corners.jpg"))
    broken = os.path.join(scratch, "packed-broken")
    code, out, err = run(scratch, "--pack", folder, broken)
    check(code == 1 and "file 'textures/corners.jpg': the file is missing" in out + err and not os.path.exists(broken),
          "--pack with a missing file: exit %d, and nothing written\n%s%s" % (code, out, err))


def onsets(samples, starts_s):
    """The first sample at or after each start (within 10 ms before it)
    whose magnitude reaches a quarter of the bursts' level."""
    found = []
    for start in starts_s:
        first = max(0, int(start * RATE) - 10 * ONE_MILLISECOND)
        at = next((i for i in range(first, len(samples)) if abs(samples[i]) >= 32767 // 8), None)
        found.append(at)
    return found


def test_music_in_every_format_lands_on_beat_zero(scratch):
    folder = production(os.path.join(scratch, "music"))
    os.remove(os.path.join(folder, "demo.ogg"))
    for extension in ("mp3", "ogg", "opus", "flac", "wav"):
        for name in os.listdir(folder):
            if name.startswith("demo.") and not name.endswith(".qmx"):
                os.remove(os.path.join(folder, name))
        shutil.copy(os.path.join(MUSIC_FIXTURES, "burst." + extension), os.path.join(folder, "demo." + extension))
        code, out, err = run(folder, "--check")
        check(code == 0 and "0 errors, 0 warnings" in out + err, "%s: the music checks clean: %s" % (extension, out + err))
        if LAUNCHER:
            # Under Wine there is no Windows ffmpeg to make the video; the
            # platform tests decode every format there.
            continue
        video = os.path.join(scratch, "burst-%s.mp4" % extension)
        code, _, err = run(folder, "--video", video, "--size", "64x36", "--fps", "30", "--to", "2")
        check(code == 0, "%s: --video exit %d\n%s" % (extension, code, err[-2000:]))
        if code != 0:
            continue
        pcm = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-map", "0:a", "-ac", "1", "-ar", str(RATE),
                              "-f", "s16le", "-"], stdout=subprocess.PIPE, check=True).stdout
        samples = [int.from_bytes(pcm[i:i + 2], "little", signed=True) for i in range(0, len(pcm) - 1, 2)]
        first, second = onsets(samples, (0.0, 0.5))
        check(first is not None and first <= ONE_MILLISECOND,
              "%s: the first beat's burst starts at sample %s of the video, not within 1 ms of beat 0" % (
                  extension, first))
        check(second is not None and abs(second - RATE // 2) <= ONE_MILLISECOND,
              "%s: the burst half a second on starts at sample %s, not %d" % (extension, second, RATE // 2))


def main():
    for test in (test_checked_captured_and_packed, test_music_in_every_format_lands_on_beat_zero):
        scratch = tempfile.mkdtemp(prefix="player_from_files_")
        print("RUN", test.__name__)
        try:
            test(scratch)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)


if __name__ == "__main__":
    main()
