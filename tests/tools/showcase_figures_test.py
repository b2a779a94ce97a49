"""The included production as scripts/measure-production reports it, held
to the aims the README gives: accents on the snare and the kick, a second
drop that never repeats, real blacks, a title that reads, drops that lift
out of their build-ups, a wide stereo image and a top end."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE_DIR = os.environ["SOURCE_DIR"]
PLAYER = os.environ["PLAYER"]
SHOWCASE = os.environ["SHOWCASE"]
ENGINE_STUBS = os.environ["ENGINE_STUBS"]
SIZE = "320x180"
SCENES_IN_3D = ("Daybreak", "Neon", "Rings", "Garden", "Sunset")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def number(pattern, text):
    found = re.search(pattern, text)
    check(found is not None, "the report has no line matching %r" % pattern)
    return float(found.group(1)) if found else float("nan")


def measured():
    """The report on the production as it is played: its documents and music
    with the engine's stubs beside them."""
    with tempfile.TemporaryDirectory() as folder:
        for name in ("loading.qmx", "demo.qmx", "demo.mp3"):
            shutil.copy(os.path.join(SHOWCASE, name), folder)
        os.makedirs(os.path.join(folder, "engine"))
        os.symlink(ENGINE_STUBS, os.path.join(folder, "engine", "main"))
        return subprocess.run(["/usr/bin/python3", os.path.join(SOURCE_DIR, "scripts", "measure-production"), folder,
                               "--size", SIZE, "--player", PLAYER], capture_output=True, text=True, timeout=900)


def main():
    report = measured()
    print(report.stdout)
    check(report.returncode == 0, "measure-production: exit %d\n%s" % (report.returncode, report.stderr[-2000:]))
    text = report.stdout
    on_snare = number(r"picture change ([\d.]+) on the \d+ beats with a snare", text)
    off_snare = number(r"with a snare, ([\d.]+) on the \d+ without", text)
    check(on_snare > off_snare, "the picture moves more on the snare (%.1f) than between (%.1f)" % (on_snare, off_snare))
    on_kick = number(r"picture change ([\d.]+) on the \d+ beats with a kick", text)
    off_kick = number(r"with a kick, ([\d.]+) on the \d+ without", text)
    check(on_kick > off_kick, "in the build-ups the picture moves more on the kick (%.1f) than between (%.1f)" %
          (on_kick, off_kick))
    check(number(r"second drop: ([\d.]+) %", text) == 0, "no frame of the second drop repeats 32 beats later")
    for scene, darkest in re.findall(r"^  (.+?)\s+(\d+)$", text.split("darkest 1 %")[-1].split("title")[0], re.M):
        if scene.startswith(SCENES_IN_3D):
            check(int(darkest) <= 16, "%s: its darkest 1 %% at luma %s, not at most 16" % (scene, darkest))
    check(number(r"title contrast: ([\d.]+):1", text) >= 4.5, "the title reads at 4.5:1 at least")
    for drop in ("drop", "drop2"):
        check(number(r"(?m)^%s: .*, ([+-][\d.]+) LU$" % drop, text) >= 1.0, "%s lifts 1 LU over its build-up" % drop)
    check(number(r"left/right correlation ([\d.]+)", text) < 0.9, "a stereo image wider than correlation 0.9")
    check(number(r"drops: ([\d.]+) % of their energy between 2 and 6 kHz", text) >= 5, "2-6 kHz is 5 % of the drops")
    loudness = number(r"integrated loudness (-?[\d.]+) LUFS", text)
    check(-16 <= loudness <= -12, "integrated loudness %.1f LUFS within -16 to -12" % loudness)
    check(number(r"true peak (-?[\d.]+) dBTP", text) <= -1, "true peak at most -1 dBTP")
    check(number(r"colourfulness: mean ([\d.]+)", text) >= 40, "colourful: a mean of 40 at least")
    check(number(r"neutral grey: ([\d.]+) %", text) < 15, "under 15 % neutral grey on average")
    if failures:
        print("%d failures" % len(failures))
        return 1
    return 0


sys.exit(main())
