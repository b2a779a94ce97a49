"""player --check on small productions, one mistake each: the finding it
must report, with the node and the place, and the exit code."""
import copy
import json
import os
import shutil
import subprocess
import sys
import tempfile

PLAYER = os.environ["PLAYER"]
LAUNCHER = os.environ.get("PLAYER_LAUNCHER", "").split()
ENGINE_STUBS = os.environ["ENGINE_STUBS"]
TIMEOUT = 120

# A scene with a camera and a triangle under a solid material, in one clip.
GOOD = {"$schema": "document.schema.json", "nodes": [
    {"node": "Document", "id": 1, "slots": {"graphs": [2], "movie": 3, "properties": 4}},
    {"node": "Graph", "id": 2, "slots": {"nodes": [3, 4, 5, 6, 7, 8, 9, 10, 11, 12]}},
    {"node": "Movie", "id": 3, "slots": {"clips": [5]}},
    {"node": "Properties", "id": 4, "slots": {"BPM": {"default": 128}}},
    {"node": "Clip", "id": 5, "name": "intro", "slots": {
        "scene": 6, "Start time": {"default": 0}, "Clip Length": {"default": 8}, "Track": {"default": 0}}},
    {"node": "Scene", "id": 6, "slots": {"Drawables": [8], "Camera": 7}},
    {"node": "Camera", "id": 7},
    {"node": "Drawable", "id": 8, "slots": {"Mesh": 9, "Material": 10}},
    {"node": "Static Mesh", "id": 9, "format": 1, "vertexcount": 3, "vertices": [0, 0, 0, 1, 0, 0, 0, 1, 0]},
    {"node": "Solid Material", "id": 10},
    {"node": "Float Spline", "id": 11, "base": [
        {"time": 0, "value": 1, "autotangent": True, "breakpoint": False, "linear": False}]},
    {"node": "Floats To Vec3", "id": 12},
]}


def entry(document, node_id):
    return next(e for e in document["nodes"] if e["id"] == node_id)


def mutate(change):
    def make():
        document = copy.deepcopy(GOOD)
        change(document)
        return document
    return make


def second_clip(start, track=0):
    def change(document):
        document["nodes"].append({"node": "Clip", "id": 20, "slots": {
            "scene": 6, "Start time": {"default": start}, "Clip Length": {"default": 4}, "Track": {"default": track}}})
        entry(document, 3)["slots"]["clips"].append(20)
    return change


def sky_pass(vertex_outputs, vertex_body="SHADER {\n  gl_Position = vec4(aPosition, 1.0);\n}\n"):
    """A drawable whose pass is made of two stubs of the document's own."""
    def change(document):
        vertex = ":name \"flat vertex\"\n:input vec3 aPosition\n" + vertex_outputs + vertex_body
        fragment = (":name \"flat\"\n:input vec2 vScreen\n:output vec4 GBufferTargetA\n"
                    "SHADER {\n  GBufferTargetA = vec4(vScreen, 0.0, 1.0);\n}\n")
        document["nodes"] += [
            {"node": "Material", "id": 40, "slots": {"Solid Pass": 41}},
            {"node": "Pass", "id": 41, "name": "flat", "slots": {"Vertex shader": 42, "Fragment shader": 43}},
            {"node": "Stub", "id": 42, "source": vertex},
            {"node": "Stub", "id": 43, "source": fragment},
        ]
        entry(document, 8)["slots"]["Material"] = 40
    return change


def stub(source):
    return lambda d: d["nodes"].append({"node": "Stub", "id": 30, "source": source})


# name: (the document, or its text; severity, code, node id or None, a text the message holds, a text where holds)
CASES = {
    "a scene with no camera": (mutate(lambda d: entry(d, 6)["slots"].pop("Camera")),
                               "error", "scene-without-camera", 6, "no \"Camera\"", ""),
    "a clip whose scene is a mesh": (mutate(lambda d: entry(d, 5)["slots"].update(scene=9)),
                                     "error", "connection", 5, "takes a Scene, but Static Mesh 9", "/slots/scene"),
    "a clip of no length": (mutate(lambda d: entry(d, 5)["slots"].update({"Clip Length": {"default": 0}})),
                            "error", "clip-without-length", 5, "0 beats", ""),
    "a drawable with no material": (mutate(lambda d: entry(d, 8)["slots"].pop("Material")),
                                    "error", "drawable-without-material", 8, "no \"Material\"", ""),
    "a float slot driven by a vec3": (mutate(lambda d: entry(d, 8)["slots"].update(Scale={"default": 0, "id": 12})),
                                      "error", "connection", 8, "takes a float, but Floats To Vec3 12", "/slots/Scale"),
    "a node driving itself": (mutate(lambda d: entry(d, 12).update(slots={"X": {"default": 0, "id": 12}})),
                              "error", "connection", 12, "Floats To Vec3 12 is a vec3", "/slots/X"),
    "a misspelt payload key": (mutate(lambda d: entry(d, 11).update(bsae=entry(d, 11).pop("base"))),
                               "error", "unknown-member", 11, "did you mean 'base'?", "/nodes/10"),
    "two clips overlapping on a track": (mutate(second_clip(6)), "error", "clip-overlap", 20, "Clip 5", ""),
    "a clip on track 9 of 8": (mutate(lambda d: entry(d, 5)["slots"].update(Track={"default": 9})),
                               "error", "clip-track", 5, "not one of the tracks 0 to 7", ""),
    "a stub parameter left unset": (mutate(lambda d: d["nodes"].append({
        "node": "Stub", "id": 30, "source": ":name \"tint\"\n:param float amount\n:output vec4 color\nSHADER { color = vec4(amount); }\n"})),
        "warning", "unset-slot", 30, "slot 'amount' is not set", "/nodes/12"),
    "no BPM": (mutate(lambda d: entry(d, 4).pop("slots")), "warning", "unset-slot", 4, "'BPM' is not set; it is 135",
               ""),
    "a repeated id": (mutate(lambda d: d["nodes"].append({"node": "Camera", "id": 7})),
                      "error", "entry", 7, "used again", "/nodes/12"),
    "a misspelt node type": (mutate(lambda d: entry(d, 7).update(node="Camra")),
                             "error", "entry", None, "did you mean 'Camera'?", "/nodes/6"),
    "a misspelt slot": (mutate(lambda d: entry(d, 6)["slots"].update({"Skylight Direction": {"default": {
        "x": 0, "y": 1, "z": 0}}})), "error", "unknown-slot", 6, "did you mean 'Skylight direction'?",
        "/nodes/5/slots/Skylight Direction"),
    "a drawable drawn no time": (mutate(lambda d: entry(d, 8)["slots"].update(Instances={"default": 0})),
                                 "warning", "drawable-without-instances", 8, "drawn no time at all", ""),
    "a camera whose near distance is past its far": (
        mutate(lambda d: entry(d, 7).update(slots={"Near Z": {"default": 10}, "Far Z": {"default": 5}})),
        "error", "camera-depth-range", 7, "must be above 0 and below the far", ""),
    "a tempo of 0": (mutate(lambda d: entry(d, 4)["slots"].update(BPM={"default": 0})),
                     "error", "tempo", 4, "never moves the movie on", ""),
    "no movie": (mutate(lambda d: entry(d, 1)["slots"].pop("movie")),
                 "error", "document-without-movie", 1, "no \"movie\"", ""),
    "a stub reading a global that does not exist": (
        mutate(stub(":name \"tint\"\n:global float gBeat\n:output vec4 color\nSHADER { color = vec4(gBeat); }\n")),
        "error", "stub", 30, "line 2: Unrecognized global uniform 'gBeat'", "/nodes/12"),
    "a stub without a name": (mutate(stub(":output vec4 color\nSHADER { color = vec4(1.0); }\n")),
                              "error", "stub", 30, "Shader stub has no name.", "/nodes/12"),
    "stages that do not link": (mutate(sky_pass("")), "error", "shader", 41,
                                "(vertex stubs: uber, Stub 42; fragment stubs: uber, Stub 43)", ""),
    "a mistake on the line of SHADER": (
        mutate(sky_pass(":output vec2 vScreen\n", "SHADER { vScreen = aPositon.xy; gl_Position = vec4(1.0); }\n")),
        "error", "compile", 41, "Stub 42:4(20): error: `aPositon' undeclared", ""),
    "a texture whose file is missing": (
        mutate(lambda d: d["nodes"].append({"node": "Texture", "id": 31, "file": "textures/none.png"})),
        "error", "payload-file", 31, "file 'textures/none.png': the file is missing", "/nodes/12"),
    "a texture without its pixels": (
        mutate(lambda d: d["nodes"].append({"node": "Texture", "id": 31, "width": 2, "height": 2, "type": "RGBA8"})),
        "error", "payload", 31, "no string member 'base64'", "/nodes/12"),
    "a document that is not JSON": (lambda: '{"nodes": [\n  {"node": "Document", "id": 1},\n  ]}',
                                    "error", "json", None, "line 3, column 3", "line 3, column 3"),
}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def production(folder, document):
    os.makedirs(os.path.join(folder, "engine"))
    os.symlink(ENGINE_STUBS, os.path.join(folder, "engine", "main"))
    text = document if isinstance(document, str) else json.dumps(document, indent=1)
    for name, content in (("demo.qmx", text), ("loading.qmx", json.dumps(GOOD))):
        with open(os.path.join(folder, name), "w") as f:
            f.write(content)


def run_check(folder, *arguments):
    process = subprocess.run([*LAUNCHER, PLAYER, "--check", *arguments], cwd=folder, capture_output=True, text=True,
                             timeout=TIMEOUT)
    return process.returncode, process.stdout, process.stderr


def findings_of(folder, *arguments):
    code, out, err = run_check(folder, "--json", *arguments)
    try:
        findings = json.loads(out)
    except ValueError:
        findings = None
    return code, findings, err


def other_than_music(findings):
    return [f for f in findings if f["file"] != "demo.mp3"]


def test_the_good_production_has_only_the_missing_music(scratch):
    folder = os.path.join(scratch, "good")
    production(folder, GOOD)
    code, findings, err = findings_of(folder)
    check(code == 0, "good production: exit %d, %s" % (code, err))
    check(findings is not None and other_than_music(findings) == [], "good production: findings %r" % findings)
    code, _, _ = findings_of(folder, "--strict")
    check(code == 1, "good production, strictly: the missing music fails it (exit %d)" % code)


def test_each_mistake_is_found_where_it_is(scratch):
    for name, (make, severity, code_wanted, node_id, message, where) in CASES.items():
        folder = os.path.join(scratch, name.replace(" ", "-"))
        production(folder, make())
        code, findings, err = findings_of(folder)
        if findings is None:
            check(False, "%s: no JSON findings (%s)" % (name, err))
            continue
        matching = [f for f in findings if f["code"] == code_wanted and f["severity"] == severity]
        found = [f for f in matching if message in f["message"] and where in f["where"] and f["file"] == "demo.qmx"
                 and (node_id is None or (f["node"] and f["node"]["id"] == node_id))]
        check(len(found) == 1, "%s: one %s %s about node %s saying %r at %r, got %r" % (
            name, severity, code_wanted, node_id, message, where, other_than_music(findings)))
        expected_exit = 1 if severity == "error" else 0
        check(code == expected_exit, "%s: exit %d, expected %d" % (name, code, expected_exit))


def test_lines_name_file_node_and_place(scratch):
    folder = os.path.join(scratch, "lines")
    production(folder, CASES["a misspelt slot"][0]())
    code, out, err = run_check(folder)
    line = next((l for l in out.splitlines() if "unknown-slot" in l), "")
    check(line.startswith("demo.qmx: error: Scene 6 at /nodes/5/slots/Skylight Direction: [unknown-slot] No such slot"),
          "text line: %r" % line)
    check("1 errors" in err, "text: the count (%r)" % err)


def edit_stub(folder, stub, edit):
    """Gives the production its own copy of the engine's stubs and edits one."""
    stubs = os.path.join(folder, "engine", "main")
    if os.path.islink(stubs):
        os.remove(stubs)
        shutil.copytree(ENGINE_STUBS, stubs)
    path = os.path.join(stubs, *stub.split("/"))
    with open(path) as f:
        text = f.read()
    with open(path, "w") as f:
        f.write(edit(text))


SOLID_FRAGMENT = "material/solid/solidPass-fragment.shader"


def test_broken_engine_stubs_are_named_with_their_line(scratch):
    folder = os.path.join(scratch, "stubs")
    production(folder, GOOD)
    edit_stub(folder, "postprocess/fullscreen-vertex.shader", lambda text: text + "\n/* a comment never closed\n")
    edit_stub(folder, SOLID_FRAGMENT,
                     lambda text: text.replace(":global vec3 gSkylightColor\n", ":global vec3 gSkylightColour\n", 1))
    code, findings, err = findings_of(folder)
    check(code == 1 and findings is not None, "broken stubs: exit %d (%s)" % (code, err))
    findings = findings or []
    check(any(f["code"] == "compile" and f["message"].startswith("postprocess/fullscreen-vertex:")
              and "Unterminated comment" in f["message"] for f in findings),
          "a comment never closed names its stub and line: %r" % findings[:6])
    check(any(f["file"] == "engine/main/material/solid/solidPass-fragment.shader" and f["code"] == "stub"
              and "did you mean 'gSkylightColor'?" in f["message"] for f in findings),
          "an unknown global names the stub file: %r" % findings[:6])
    check(any(f["node"] and f["node"]["type"] == "Solid Material" and f["code"] == "compile" for f in findings),
          "the solid material that cannot build is named: %r" % findings[:6])


def test_a_stub_that_fails_analysis_is_not_compiled_empty(scratch):
    folder = os.path.join(scratch, "unnamed")
    production(folder, GOOD)
    edit_stub(folder, SOLID_FRAGMENT, lambda text: text.replace(':name "solid fragment"', ':nme "solid fragment"', 1))
    code, findings, err = findings_of(folder)
    findings = findings or []
    check(any(f["message"] == "Shader stub has no name." and
              f["file"] == "engine/main/material/solid/solidPass-fragment.shader" for f in findings),
          "the stub without a name is named: %r" % findings[:6])
    check(not any("unexpected end of file" in f["message"] for f in findings),
          "no pass compiles an empty text: %r" % [f for f in findings if "end of file" in f["message"]][:3])


def test_the_check_needs_no_display(scratch):
    if LAUNCHER:
        return  # Wine's OpenGL is the X server's: the Windows build is checked with one
    folder = os.path.join(scratch, "headless")
    production(folder, GOOD)
    environment = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    process = subprocess.run([*LAUNCHER, PLAYER, "--check"], cwd=folder, capture_output=True, text=True,
                             timeout=TIMEOUT, env=environment)
    check(process.returncode == 0, "no display: exit %d, %s" % (process.returncode, process.stderr[-1000:]))


def test_a_capture_of_a_broken_production_fails_after_writing(scratch):
    for case, named in (("a scene with no camera", "[demo.qmx: Scene 6]"), ("no movie", "[demo.qmx: Document 1]")):
        folder = os.path.join(scratch, case.replace(" ", "-"))
        production(folder, CASES[case][0]())
        process = subprocess.run([*LAUNCHER, PLAYER, "--capture", "frames", "--size", "32x18", "--fps", "4", "--to",
                                  "1"], cwd=folder, capture_output=True, text=True, timeout=TIMEOUT,
                                 env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
        check(process.returncode == 1, "%s, captured: exit %d" % (case, process.returncode))
        frames = os.path.join(folder, "frames")
        check(os.path.isdir(frames) and len(os.listdir(frames)) >= 1, "%s, captured: its frames are written" % case)
        check("1 error was logged" in process.stderr, "%s, captured: says how many errors (%r)" % (
            case, process.stderr[-500:]))
        check(named in process.stderr, "%s, captured: the error names the file and the node" % case)


def main():
    scratch = tempfile.mkdtemp(prefix="player_check_")
    try:
        for name, function in sorted(globals().items()):
            if name.startswith("test_"):
                print("RUN", name)
                sub = os.path.join(scratch, name)
                os.makedirs(sub)
                function(sub)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)


if __name__ == "__main__":
    main()
