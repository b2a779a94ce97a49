"""What a capture hands over, checked as the person uploading it or the
batch system retrying it would: the README's join against the music, the
video's colour and codecs, supersampling and motion blur, standard output,
sizes the OpenGL cannot make, and shards killed and run again."""
import json
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

from checks import check, run_tests
from pictures import frame_files, read_png

PLAYER = os.environ["PLAYER"]
PRODUCTION = os.environ["PRODUCTION"]
SHOWCASE = os.environ["SHOWCASE"]
ENGINE_STUBS = os.environ["ENGINE_STUBS"]
COLOUR_FIELDS = os.environ["COLOUR_FIELDS"]
README = os.environ["README"]
BPM = 135.0
RATE = 44100



def run_player(folder, *arguments):
    result = subprocess.run([PLAYER, *arguments], cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, errors="replace", timeout=600)
    return result.returncode, result.stdout, result.stderr


def make_production(folder, source):
    os.makedirs(folder)
    for name in ("loading.qmx", "demo.qmx", "demo.mp3"):
        if os.path.exists(os.path.join(source, name)):
            shutil.copy(os.path.join(source, name), folder)
    os.makedirs(os.path.join(folder, "engine"))
    os.symlink(ENGINE_STUBS, os.path.join(folder, "engine", "main"))
    return folder


# --- the music against the picture ------------------------------------------

def decoded_sound(arguments):
    raw = subprocess.run(["ffmpeg", "-v", "error", *arguments, "-f", "s16le", "-ac", "1", "-ar", str(RATE), "-"],
                         stdout=subprocess.PIPE).stdout
    return struct.unpack("<%dh" % (len(raw) // 2), raw)


def first_sound_time(path):
    """When the first sample a player hears is due: priming is skipped."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                          "frame=best_effort_timestamp_time", "-read_intervals", "%+#4", path],
                         stdout=subprocess.PIPE, text=True).stdout
    found = re.search(r"best_effort_timestamp_time=([-0-9.]+)", out)
    return float(found.group(1)) if found else None


def frame_times(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "packet=pts_time", "-of",
                          "csv=p=0", path], stdout=subprocess.PIPE, text=True).stdout.split()
    return sorted(float(x) for x in out)


def sound_offset(heard, music, start, at=RATE // 2, window=2048, reach=1100):
    """How far, in seconds, what is heard runs ahead of the music it should be
    from `start` samples on: the shift that matches them best."""
    part = heard[at:at + window]
    best, best_shift = None, 0
    for shift in range(-reach, reach + 1):
        base = start + at + shift
        segment = music[base:base + window]
        energy = sum(b * b for b in segment) or 1
        score = sum(a * b for a, b in zip(part, segment)) / energy ** 0.5
        if best is None or score > best:
            best, best_shift = score, shift
    return best_shift / RATE


def worst_sync_error(video, music_file, start_seconds, fps):
    """The largest gap, in seconds, between a frame and the music it shows:
    frame k shows the music at start + k / fps."""
    heard = decoded_sound(["-i", video, "-map", "0:a"])
    music = decoded_sound(["-i", music_file])
    offset = sound_offset(heard, music, round(start_seconds * RATE))
    first = first_sound_time(video)
    times = frame_times(video)
    if first is None or not times:
        return None, len(times)
    return max(abs(t - first + offset - k / fps) for k, t in enumerate(times)), len(times)


def readme_join():
    """The README's join, as written there."""
    text = open(README).read()
    block = re.search(r"```sh\n(FPS=60 SHARD=600 FROM_SECONDS=0\n.*?)```", text, re.S)
    return block.group(1) if block else None


def test_the_readme_join_keeps_every_frame_on_the_music(folder):
    """Three shards and one of 7 frames, joined as the README says, in each
    container: every frame within a millisecond of the music."""
    join = readme_join()
    check(join is not None, "the README's join is where it was")
    if join is None:
        return
    fps, from_beat, per_shard = 60, 64, 50
    start_seconds = from_beat * 60 / BPM
    for extension in ("mp4", "mkv"):
        work = make_production(os.path.join(folder, "join-" + extension), PRODUCTION)
        for index, shard in enumerate(("0:49", "50:99", "100:149", "150:156")):
            code, _, log = run_player(work, "--video", "shard-%03d.%s" % (index, extension), "--size", "160x90",
                                      "--fps", str(fps), "--from", str(from_beat), "--to", "69.88", "--frames", shard)
            check(code == 0, "join %s: shard %s, exit %d\n%s" % (extension, shard, code, log[-500:]))
        script = join.replace("FPS=60 SHARD=600 FROM_SECONDS=0",
                              "FPS=%d SHARD=%d FROM_SECONDS=%.9f" % (fps, per_shard, start_seconds))
        script = script.replace(".mp4", "." + extension)
        joined = subprocess.run(["sh", "-c", script], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)
        check(joined.returncode == 0, "join %s: the README's commands: %s" % (extension, joined.stderr[-500:]))
        error, frames = worst_sync_error(os.path.join(work, "demo." + extension), os.path.join(work, "demo.mp3"),
                                         start_seconds, fps)
        check(frames == 157, "join %s: 157 frames, not %d" % (extension, frames))
        check(error is not None and error < 0.001,
              "join %s: every frame within a millisecond of the music, worst %s s" % (extension, error))


def test_the_drops_kick_is_heard_with_its_flash(folder):
    """The showcase's first drop, at beat 64: the frame where the picture
    brightens most and the moment the sound's energy rises most lie within
    a frame of each other at 60 fps, as the eye and the ear take them."""
    work = make_production(os.path.join(folder, "drop"), SHOWCASE)
    fps, width, height = 60, 160, 90
    code, _, log = run_player(work, "--video", "drop.mkv", "--size", "%dx%d" % (width, height), "--fps", str(fps),
                              "--from", "56", "--to", "72")
    check(code == 0, "the drop: exit %d\n%s" % (code, log[-500:]))
    if code != 0:
        return
    video = os.path.join(work, "drop.mkv")
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                         stdout=subprocess.PIPE).stdout
    size = width * height
    lumas = [sum(raw[at:at + size]) / size for at in range(0, len(raw), size)]
    flash = max(range(1, len(lumas)), key=lambda k: lumas[k] - lumas[k - 1])
    heard = decoded_sound(["-i", video, "-map", "0:a"])
    window, step, centre = RATE // 200, RATE // 1000, round(flash / fps * RATE)
    energies = [(sum(x * x for x in heard[at:at + window]), at) for at in range(centre - RATE // 5, centre + RATE // 5,
                                                                                  step)]
    rise_at = max(range(5, len(energies)), key=lambda i: energies[i][0] - energies[i - 5][0])
    kick = energies[rise_at][1] / RATE
    check(abs(kick - flash / fps) <= 1 / fps, "the drop: the flash is at %.4f s (frame %d) and the kick at %.4f s" %
          (flash / fps, flash, kick))


# --- colour and codecs --------------------------------------------------------

FIELD_CENTRES = [((column + 0.5) / 3, (row + 0.5) / 2) for row in range(2) for column in range(3)]


def bt709_limited(y, cb, cr):
    y, cb, cr = (y - 16) / 219, (cb - 128) / 224, (cr - 128) / 224
    return tuple(255 * c for c in (y + 1.5748 * cr, y - 0.1873 * cb - 0.4681 * cr, y + 1.8556 * cb))


def decoded_field_colours(video, width, height, pixel_format):
    """Each colour field's centre as a player reading the tags sees it: the
    stored Y'CbCr converted with BT.709's limited-range matrix here, not by
    whatever the decoder's converter does."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-frames", "1", "-f", "rawvideo", "-pix_fmt",
                          pixel_format, "-"], stdout=subprocess.PIPE).stdout
    if pixel_format == "yuv420p":
        planes = (raw[:width * height], raw[width * height:width * height * 5 // 4], raw[width * height * 5 // 4:])
        sample = lambda plane, x, y: planes[plane][y * width + x] if plane == 0 else \
            planes[plane][(y // 2) * (width // 2) + x // 2]
    else:  # yuv444p10le, scaled to 8 bits
        values = struct.unpack("<%dH" % (len(raw) // 2), raw)
        sample = lambda plane, x, y: values[plane * width * height + y * width + x] / 4
    colours = []
    for fx, fy in FIELD_CENTRES:
        x, y = int(fx * width), int(fy * height)
        colours.append(bt709_limited(sample(0, x, y), sample(1, x, y), sample(2, x, y)))
    return colours


def stream_tags(video):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                          "stream=codec_name,pix_fmt,color_range,color_space,color_transfer,color_primaries", "-of",
                          "default=nw=1", video], stdout=subprocess.PIPE, text=True).stdout
    return dict(line.split("=", 1) for line in out.split())


def test_videos_are_bt709_and_decode_within_two_levels(folder):
    """Six flat colour fields, captured as PNG and as a video of each lossy
    codec: tagged BT.709 at limited range, and each field within 2 levels
    of the PNG when decoded so. Read as BT.601, as untagged HD is, green is
    more than 10 levels off: the test tells the two apart."""
    work = make_production(os.path.join(folder, "colour"), COLOUR_FIELDS)
    for size in ("320x180", "1280x720"):
        width, height = (int(side) for side in size.split("x"))
        for codec, extension, pixel_format in (("h264", "mp4", "yuv420p"), ("hevc", "mkv", "yuv420p"),
                                               ("prores", "mov", "yuv444p10le")):
            name = "%s-%s" % (codec, size)
            video = os.path.join(work, name + "." + extension)
            code, _, log = run_player(work, "--capture", name, "--video", video, "--codec", codec, "--size", size,
                                      "--fps", "2", "--from", "1", "--to", "1.5")
            check(code == 0, "colour %s: exit %d\n%s" % (name, code, log[-800:]))
            if code != 0:
                continue
            music = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                    "stream=codec_name", "-of", "csv=p=0", video], stdout=subprocess.PIPE,
                                   text=True).stdout.strip()
            check(music == {"mp4": "aac", "mkv": "flac", "mov": "pcm_s16le"}[extension],
                  "colour %s: the music is %s, lossless where the container takes it" % (name, music))
            tags = stream_tags(video)
            check((tags.get("color_range"), tags.get("color_space"), tags.get("color_transfer"),
                   tags.get("color_primaries")) == ("tv", "bt709", "bt709", "bt709"),
                  "colour %s: tagged BT.709 at limited range: %s" % (name, tags))
            _, _, rows = read_png(os.path.join(work, name, frame_files(os.path.join(work, name))[0]))
            for (fx, fy), decoded in zip(FIELD_CENTRES, decoded_field_colours(video, width, height, pixel_format)):
                x, y = int(fx * width), int(fy * height)
                captured = rows[y][x * 4:x * 4 + 3]
                worst = max(abs(a - b) for a, b in zip(captured, decoded))
                check(worst <= 2, "colour %s: the field at %.2f,%.2f is %s in the PNG and %s decoded" %
                      (name, fx, fy, list(captured), ["%.1f" % c for c in decoded]))


def test_crf_trades_size_for_quality(folder):
    work = make_production(os.path.join(folder, "crf"), PRODUCTION)
    sizes = {}
    for crf in ("10", "40"):
        name = "crf-%s.mp4" % crf
        code, _, log = run_player(work, "--video", name, "--crf", crf, "--size", "320x180", "--fps", "8", "--from",
                                  "100", "--to", "102")
        check(code == 0, "--crf %s: exit %d\n%s" % (crf, code, log[-500:]))
        sizes[crf] = os.path.getsize(os.path.join(work, name)) if code == 0 else 0
    check(0 < sizes["40"] < sizes["10"] / 3, "--crf 40 makes a much smaller file than --crf 10: %s" % sizes)


def rgb_frames(video, width, height):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         stdout=subprocess.PIPE).stdout
    size = width * height * 3
    return [raw[at:at + size] for at in range(0, len(raw), size)]


def png_rgb(path):
    width, _, rows = read_png(path)
    return b"".join(bytes(row[x] for x in range(width * 4) if x % 4 != 3) for row in rows)


def test_ffv1_holds_the_png_capture_byte_for_byte(folder):
    work = make_production(os.path.join(folder, "ffv1"), PRODUCTION)
    # An odd size: FFV1 stores every pixel's own colour.
    code, _, log = run_player(work, "--capture", "png", "--video", "lossless.mkv", "--codec", "ffv1", "--size",
                              "161x91", "--fps", "4", "--from", "64", "--to", "66")
    check(code == 0, "ffv1: exit %d\n%s" % (code, log[-800:]))
    if code != 0:
        return
    names = frame_files(os.path.join(work, "png"))
    decoded = rgb_frames(os.path.join(work, "lossless.mkv"), 161, 91)
    check(len(decoded) == len(names) == 4, "ffv1: %d frames decoded, %d captured" % (len(decoded), len(names)))
    for name, frame in zip(names, decoded):
        check(frame == png_rgb(os.path.join(work, "png", name)), "ffv1: %s decodes to the PNG's bytes" % name)
    kinds = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                            os.path.join(work, "lossless.mkv")], stdout=subprocess.PIPE, text=True).stdout.split()
    check(sorted(kinds) == ["ffv1", "flac"], "ffv1: the music is FLAC beside it, not a second lossy encoding: %s" %
          kinds)


# --- supersampling and motion blur --------------------------------------------

def edge_pixels(rows, width, height, reach=2, step=8):
    """Pixels within `reach` of a change of more than `step` levels."""
    edges = set()
    for y in range(height):
        for x in range(width):
            here = rows[y][x * 4:x * 4 + 3]
            for nx, ny in ((x + 1, y), (x, y + 1)):
                if nx < width and ny < height:
                    there = rows[ny][nx * 4:nx * 4 + 3]
                    if max(abs(a - b) for a, b in zip(here, there)) > step:
                        for dy in range(-reach, reach + 2):
                            for dx in range(-reach, reach + 2):
                                edges.add((x + dx, y + dy))
    return edges


def test_supersampling_changes_the_picture_only_along_edges(folder):
    """The colour fields drawn at twice the size and filtered down: the same
    flat colours (within the engine's dither), changed only at the edges."""
    work = make_production(os.path.join(folder, "supersample"), COLOUR_FIELDS)
    arguments = ("--size", "320x180", "--fps", "2", "--from", "1", "--to", "1.5")
    for scale in ("1", "2"):
        code, _, log = run_player(work, "--capture", "x" + scale, "--supersample", scale, *arguments)
        check(code == 0, "supersample %s: exit %d\n%s" % (scale, code, log[-800:]))
        if code != 0:
            return
    width, height, plain = read_png(os.path.join(work, "x1", "frame-000000.png"))
    _, _, smooth = read_png(os.path.join(work, "x2", "frame-000000.png"))
    edges = edge_pixels(plain, width, height)
    # The engine dithers by half a level, a pattern of its pixels.
    changed = {(x, y) for y in range(height) for x in range(width)
               if max(abs(a - b) for a, b in zip(plain[y][x * 4:x * 4 + 3], smooth[y][x * 4:x * 4 + 3])) > 2}
    away = sorted(changed - edges)
    check(len(changed) >= height, "supersample: the edges change, %d pixels" % len(changed))
    check(not away, "supersample: %d of %d changed pixels are away from every edge, such as %s" %
          (len(away), len(changed), away[:5]))


def write_diagonal_production(folder):
    """The colour fields with a dark triangle over their lower right half:
    an edge drawn by the geometry, which multisampling smooths."""
    make_production(folder, COLOUR_FIELDS)
    document = json.load(open(os.path.join(COLOUR_FIELDS, "demo.qmx")))
    nodes = document["nodes"]
    nodes += [
        {"node": "Static Mesh", "id": 52, "name": "half", "format": 1, "vertexcount": 3,
         "vertices": [-1, -1, 0, 1, 1, 0, 1, -1, 0], "indexcount": 3, "indices": [0, 1, 2]},
        {"node": "Drawable", "id": 31, "name": "ink", "slots": {"Mesh": 52, "Material": 61}},
        {"node": "Material", "id": 61, "name": "ink", "slots": {"Solid Pass": 66}},
        {"node": "Pass", "id": 66, "name": "ink", "slots": {"Vertex shader": 67, "Fragment shader": 68,
                                                              "Face mode": {"default": 0.5},
                                                              "Blending": {"default": 1}}},
        {"node": "Stub", "id": 67, "name": "ink vertex",
         "source": ":name \"ink vertex\"\n:input vec3 aPosition\nSHADER {\n"
                   "  gl_Position = vec4(aPosition.xy, 0.25, 1.0);\n}\n"},
        {"node": "Stub", "id": 68, "name": "ink",
         "source": ":name \"ink\"\n:output vec4 GBufferTargetA\nSHADER {\n"
                   "  GBufferTargetA = vec4(0.01, 0.01, 0.01, 1.0);\n}\n"}]
    next(node for node in nodes if node["node"] == "Scene")["slots"]["Drawables"].append(31)
    next(node for node in nodes if node["node"] == "Graph")["slots"]["nodes"] += [52, 31, 61, 66, 67, 68]
    json.dump(document, open(os.path.join(folder, "demo.qmx"), "w"))


def test_msaa_smooths_the_edges_the_geometry_draws(folder):
    """Along the triangle's edge, --msaa 4 gives levels between the ink and
    the fields; --msaa 1 gives one or the other."""
    work = os.path.join(folder, "msaa")
    write_diagonal_production(work)
    between, palette = {}, []
    for samples in ("1", "4"):
        code, _, log = run_player(work, "--capture", "msaa-" + samples, "--msaa", samples, "--size", "160x90",
                                  "--fps", "2", "--from", "1", "--to", "1.5")
        check(code == 0, "--msaa %s: exit %d\n%s" % (samples, code, log[-800:]))
        if code != 0:
            return
        width, height, rows = read_png(os.path.join(work, "msaa-" + samples, "frame-000000.png"))
        colours = [tuple(rows[y][x * 4:x * 4 + 3]) for y in range(height) for x in range(width)]
        if not palette:
            # The ink and the fields, each in its dithered shades: every
            # colour the hard-edged picture holds 20 times or more.
            palette = [c for c in set(colours) if colours.count(c) >= 20]
        between[samples] = sum(1 for c in colours
                               if all(max(abs(a - b) for a, b in zip(c, known)) > 24 for known in palette))
    check(between.get("1", 1) == 0 and between.get("4", 0) >= 60,
          "--msaa: pixels unlike the ink and every field, %s (none at 1, one a row or more at 4)" % between)


def test_motion_blur_blurs_what_moves_only(folder):
    """A still picture is the same with motion blur; a moving one is not."""
    still = make_production(os.path.join(folder, "blur-still"), COLOUR_FIELDS)
    moving = make_production(os.path.join(folder, "blur-moving"), PRODUCTION)
    for work, beat, same in ((still, "1", True), (moving, "150", False)):
        shots = []
        for pictures in ("1", "8"):
            name = "blur-" + pictures
            code, _, log = run_player(work, "--capture", name, "--motion-blur", pictures, "--size", "160x90",
                                      "--fps", "4", "--from", beat, "--to", str(float(beat) + 0.2))
            check(code == 0, "motion blur %s: exit %d\n%s" % (work, code, log[-800:]))
            shots.append(open(os.path.join(work, name, "frame-000000.png"), "rb").read() if code == 0 else b"")
        check((shots[0] == shots[1]) == same, "motion blur at beat %s: the frames are %s" %
              (beat, "the same" if shots[0] == shots[1] else "different"))


# --- what the player says, and where ------------------------------------------

def test_standard_output_carries_only_what_was_asked(folder):
    work = make_production(os.path.join(folder, "stdout"), PRODUCTION)
    code, out, _ = run_player(work, "--frame-count", "--video", "count.mp4", "--fps", "15", "--from", "64", "--to",
                              "68.5")
    check(code == 0 and out == "30\n", "--frame-count with --video: standard output %r, exit %d" % (out, code))
    code, out, _ = run_player(work, "--video", "quiet.mp4", "--size", "32x18", "--fps", "4", "--from", "64", "--to",
                              "65")
    check(code == 0 and out == "", "a video: nothing on standard output, %r" % out[:300])


def test_the_closing_line_names_the_video_as_it_was_placed(folder):
    """An old video that cannot be replaced (held open on Windows; here a
    folder of its name) leaves the new one beside it, and the last line
    says where."""
    work = make_production(os.path.join(folder, "placed"), PRODUCTION)
    os.makedirs(os.path.join(work, "clip.mp4", "held"))
    code, _, log = run_player(work, "--video", "clip.mp4", "--size", "32x18", "--fps", "4", "--from", "64", "--to",
                              "65")
    closing = log.strip().splitlines()[-1] if log.strip() else ""
    check(code == 0 and closing.endswith(" written to %s" % os.path.join(work, "clip (1).mp4")),
          "a video that cannot replace the old: exit %d, %r" % (code, closing))


def test_sizes_beyond_the_opengl_are_refused(folder):
    work = make_production(os.path.join(folder, "sizes"), PRODUCTION)
    cases = (("past the limit", ("--size", "16384x16384", "--supersample", "2"), "at most 16384 pixels a side"),
             ("more than it can make", ("--size", "12288x8192"), "cannot make the render targets for frames of "
                                                                  "12288x8192"))
    for name, arguments, reason in cases:
        code, _, log = run_player(work, "--capture", "big", "--frames", "0:0", *arguments)
        check(code == 2 and reason in log, "size %s: exit %d\n%s" % (name, code, log[-600:]))
        check(not os.path.exists(os.path.join(work, "big")), "size %s: no frame written" % name)


# --- shards stopped and run again ---------------------------------------------

def start_player(folder, *arguments):
    return subprocess.Popen([PLAYER, *arguments], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True, errors="replace")


def wait_for_frames(folder, count, process):
    while process.poll() is None:
        if os.path.isdir(folder) and len(frame_files(folder)) >= count:
            return True
        time.sleep(0.002)
    return False


def decodes(path, width, height):
    try:
        return read_png(path)[:2] == (width, height)
    except Exception:
        return False


def test_a_shard_stopped_or_killed_is_finished_by_the_same_command(folder):
    """A SIGTERM, then SIGKILLs as frame files appear, then a frame cut off
    by hand: every time only whole frames are left, and the same command
    run again finishes the shard, byte for byte as one whole capture."""
    work = make_production(os.path.join(folder, "resume"), PRODUCTION)
    shard = ("--capture", "frames", "--size", "640x360", "--fps", "15", "--from", "64", "--to", "68.5",
             "--frames", "4:29")
    code, _, log = run_player(work, "--capture", "whole", *shard[2:-2])
    check(code == 0, "resume: the whole capture, exit %d\n%s" % (code, log[-500:]))
    shots = os.path.join(work, "frames")
    chance = random.Random(47)
    for attempt, sent in enumerate((signal.SIGTERM, signal.SIGKILL, signal.SIGKILL, signal.SIGKILL)):
        process = start_player(work, *shard)
        already = len(frame_files(shots)) if os.path.isdir(shots) else 0
        if wait_for_frames(shots, already + chance.randint(1, 4), process):
            process.send_signal(sent)
        _, log = process.communicate(timeout=60)
        frames = frame_files(shots) if os.path.isdir(shots) else []
        broken = [name for name in frames if not decodes(os.path.join(shots, name), 640, 360)]
        check(not broken, "resume, attempt %d (%s): cut-off frames left: %s" % (attempt, sent.name, broken))
        if sent == signal.SIGTERM:
            check(process.returncode == 143 and "are still to write: the same command writes them" in log,
                  "resume: a SIGTERM says what is left, exit %d\n%s" % (process.returncode, log[-600:]))
    frames = frame_files(shots)
    if frames:
        cut = os.path.join(shots, frames[len(frames) // 2])
        data = open(cut, "rb").read()
        open(cut, "wb").write(data[:len(data) // 2])
    code, _, log = run_player(work, *shard)
    check(code == 0, "resume: the same command finishes, exit %d\n%s" % (code, log[-800:]))
    check(not frames or "is not a whole frame; it is written again" in log,
          "resume: the cut-off frame is said\n%s" % log[-800:])
    whole = frame_files(os.path.join(work, "whole"))[4:]
    check(frame_files(shots) == whole, "resume: frames 4 to 29 are there, %d of them" % len(frame_files(shots)))
    for name in whole:
        same = open(os.path.join(shots, name), "rb").read() == open(os.path.join(work, "whole", name), "rb").read()
        check(same, "resume: %s is byte for byte the whole capture's" % name)
    check(not [name for name in os.listdir(shots) if name.endswith(".partial")], "resume: no temporary file is left")
    code, _, log = run_player(work, "--capture", "frames", *shard[2:-2], "--fps", "16")
    check(code == 1 and "of a capture with other options" in log,
          "resume: frames of other options are refused, exit %d\n%s" % (code, log[-400:]))


def write_lattice_production(folder, levels):
    """The colour fields drawn after a lattice of tiny quads, 2 ** levels
    draws of it a frame: a frame long enough to draw that a stop lands
    inside it, and one the stop would visibly cut short."""
    make_production(folder, COLOUR_FIELDS)
    document = json.load(open(os.path.join(COLOUR_FIELDS, "demo.qmx")))
    nodes = document["nodes"]
    nodes.append({"node": "Static Mesh", "id": 51, "name": "speck", "format": 1, "vertexcount": 4,
                  "vertices": [-1, -1, 0, -1, -0.99, 0, -0.99, -0.99, 0, -0.99, -1, 0],
                  "indexcount": 6, "indices": [0, 1, 2, 0, 2, 3]})
    level, next_id = [], 1000
    for depth in range(levels):
        made = [{"node": "Drawable", "id": next_id + i, "slots": {"Mesh": 51, "Material": 60}} for i in range(2)]
        next_id += 2
        for parent in level:
            parent["slots"]["Children"] = [child["id"] for child in made]
        nodes.extend(made)
        level = made
    root = {"node": "Drawable", "id": 999, "name": "lattice", "slots": {"Mesh": 51, "Material": 60,
                                                                          "Children": [1000, 1001]}}
    nodes.append(root)
    scene = next(node for node in nodes if node["node"] == "Scene")
    scene["slots"]["Drawables"] = [999] + scene["slots"]["Drawables"]
    graph = next(node for node in nodes if node["node"] == "Graph")
    graph["slots"]["nodes"] += [51, 999] + list(range(1000, next_id))
    json.dump(document, open(os.path.join(folder, "demo.qmx"), "w"))


def test_a_stop_while_a_frame_is_drawn_writes_no_part_of_it(folder):
    work = os.path.join(folder, "stop-mid-frame")
    write_lattice_production(work, 15)
    arguments = ("--size", "64x36", "--fps", "8", "--from", "0", "--to", "16")
    code, _, log = run_player(work, "--capture", "whole", *arguments)
    check(code == 0, "stop mid-frame: the whole capture, exit %d\n%s" % (code, log[-500:]))
    chance = random.Random(7)
    for attempt in range(3):
        shots = os.path.join(work, "stopped-%d" % attempt)
        process = start_player(work, "--capture", shots, *arguments)
        if wait_for_frames(shots, 1, process):
            time.sleep(chance.uniform(0, 1))
            process.send_signal(signal.SIGTERM)
        process.communicate(timeout=60)
        for name in frame_files(shots):
            same = open(os.path.join(shots, name), "rb").read() == open(os.path.join(work, "whole", name), "rb").read()
            check(same, "stop mid-frame, attempt %d: %s is the whole capture's frame, not part of it" %
                  (attempt, name))


TESTS = (test_the_readme_join_keeps_every_frame_on_the_music, test_the_drops_kick_is_heard_with_its_flash, test_videos_are_bt709_and_decode_within_two_levels,
         test_crf_trades_size_for_quality, test_ffv1_holds_the_png_capture_byte_for_byte, test_supersampling_changes_the_picture_only_along_edges,
         test_motion_blur_blurs_what_moves_only, test_msaa_smooths_the_edges_the_geometry_draws, test_standard_output_carries_only_what_was_asked,
         test_a_stop_while_a_frame_is_drawn_writes_no_part_of_it,
         test_the_closing_line_names_the_video_as_it_was_placed, test_sizes_beyond_the_opengl_are_refused, test_a_shard_stopped_or_killed_is_finished_by_the_same_command)

selected = [test for test in TESTS if len(sys.argv) < 2 or test.__name__ in sys.argv[1:]]
with tempfile.TemporaryDirectory() as scratch:
    run_tests(selected, scratch, "capture outputs")
