"""The example production of docs/making-a-production.md, as a newcomer
would use it: the player's stubs copied beside it, checked, then captured
and compared with its golden pictures. UPDATE_GOLDEN=1 rewrites them."""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops

PLAYER = os.environ["PLAYER"]
LAUNCHER = os.environ.get("PLAYER_LAUNCHER", "").split()
ENGINE_STUBS = os.environ["ENGINE_STUBS"]
EXAMPLE = os.environ["EXAMPLE"]
GOLDEN = os.environ["GOLDEN"]
TIMEOUT = 600
# As for the included production's golden pictures: llvmpipe draws the same
# picture for the same build, and nearly the same for other builds.
TOLERANCE = 12
ALLOWED_OFF_VALUES = 0.01
BEATS = (4, 12)  # one in each clip: the textured card, then the glowing one

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(folder, *arguments):
    process = subprocess.run([*LAUNCHER, PLAYER, *arguments], cwd=folder, capture_output=True, text=True,
                             timeout=TIMEOUT)
    return process.returncode, process.stdout, process.stderr


def off_values(a, b):
    difference = ImageChops.difference(a.convert("RGB"), b.convert("RGB"))
    return sum(count for value, count in enumerate(difference.histogram()) if value % 256 > TOLERANCE)


def main():
    folder = tempfile.mkdtemp(prefix="player_example_")
    try:
        for name in os.listdir(EXAMPLE):
            shutil.copy(os.path.join(EXAMPLE, name), folder)
        shutil.copytree(ENGINE_STUBS, os.path.join(folder, "engine", "main"))
        code, out, err = run(folder, "--check")
        findings = [line for line in out.splitlines() if not line.startswith("demo.mp3:")]
        check(code == 0 and not findings, "the example has findings besides its missing music: %s %s" % (
            findings, err))
        for beat in BEATS:
            shots = os.path.join(folder, "beat-%d" % beat)
            code, _, err = run(folder, "--capture", shots, "--size", "160x90", "--from", str(beat), "--to",
                               str(beat + 0.1), "--fps", "1")
            check(code == 0, "capture of beat %d: exit %d\n%s" % (beat, code, err[-2000:]))
            if code != 0:
                continue
            captured = os.path.join(shots, sorted(name for name in os.listdir(shots) if name.startswith("frame-"))[0])
            golden = os.path.join(GOLDEN, "example-beat-%d.png" % beat)
            if os.environ.get("UPDATE_GOLDEN"):
                shutil.copy(captured, golden)
                continue
            a, b = Image.open(captured), Image.open(golden)
            check(a.size == b.size, "beat %d: size %s, golden %s" % (beat, a.size, b.size))
            if a.size == b.size:
                off = off_values(a, b)
                check(off <= ALLOWED_OFF_VALUES * a.size[0] * a.size[1] * 3,
                      "beat %d: %d values differ from the golden picture by more than %d" % (beat, off, TOLERANCE))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)


if __name__ == "__main__":
    main()
