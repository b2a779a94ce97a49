"""The committed makers' reference is what the code makes, and the
productions a maker may copy from validate against its schema."""
import difflib
import json
import os
import subprocess
import sys
import tempfile

import jsonschema

REFERENCE = os.environ["REFERENCE"]
ENGINE_STUBS = os.environ["ENGINE_STUBS"]
DOCS = os.environ["DOCS"]
DOCUMENTS = os.environ["DOCUMENTS"].split(";")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def test_the_committed_reference_is_what_the_code_makes():
    with tempfile.TemporaryDirectory() as made:
        process = subprocess.run([REFERENCE, ENGINE_STUBS, made], capture_output=True, text=True)
        check(process.returncode == 0, "the reference tool failed: %s" % process.stderr)
        for name in ("reference.md", "document.schema.json"):
            with open(os.path.join(made, name)) as f:
                wanted = f.read()
            with open(os.path.join(DOCS, name)) as f:
                committed = f.read()
            if wanted != committed:
                diff = "".join(difflib.unified_diff(committed.splitlines(True), wanted.splitlines(True),
                                                    "docs/" + name, "made"))
                print(diff[:4000])
            check(wanted == committed, "docs/%s is out of date: run build/tools/reference engine/main docs" % name)


def schema():
    with open(os.path.join(DOCS, "document.schema.json")) as f:
        loaded = json.load(f)
    jsonschema.Draft202012Validator.check_schema(loaded)
    return jsonschema.Draft202012Validator(loaded)


def test_every_production_validates():
    validator = schema()
    for path in DOCUMENTS:
        with open(path) as f:
            document = json.load(f)
        errors = ["%s: %s" % (e.json_path, e.message[:200]) for e in validator.iter_errors(document)]
        check(not errors, "%s does not validate: %s" % (path, errors[:5]))


def test_the_schema_catches_a_misspelt_slot_and_a_wrong_payload():
    validator = schema()
    cases = {
        "a misspelt slot": {"nodes": [{"node": "Scene", "id": 1, "slots": {"Camra": 2}}]},
        "a misspelt type": {"nodes": [{"node": "Sene", "id": 1}]},
        "a misspelt payload key": {"nodes": [{"node": "Float Spline", "id": 1, "bsae": []}]},
        "a default of the wrong type": {"nodes": [{"node": "Drawable", "id": 1, "slots": {
            "Move": {"default": 1}}}]},
        "a mesh without vertices": {"nodes": [{"node": "Static Mesh", "id": 1, "format": 1, "vertexcount": 3}]},
    }
    for name, document in cases.items():
        check(not validator.is_valid(document), "the schema accepts %s" % name)
    check(validator.is_valid({"$schema": "document.schema.json", "nodes": []}), "the schema refuses a $schema key")


def main():
    for name, function in sorted(globals().items()):
        if name.startswith("test_"):
            print("RUN", name)
            function()
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)


if __name__ == "__main__":
    main()
