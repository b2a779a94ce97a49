"""docs/architecture.md's table of modules is the build's: every library
of the player's folders is there, in its folder, with the libraries of
ours it links and no others."""
import os
import re
import sys

ROOT = os.environ["SOURCE_DIR"]
FOLDERS = ("platform", "core", "render", "document", "shaders", "pipeline", "scene", "timeline", "app")
ROW = re.compile(r"^\|\s*`([a-z_]+)`\s*\|([^|]*)\|([^|]*)\|$")


def cmake_files():
    yield os.path.join(ROOT, "CMakeLists.txt"), ""
    for top in FOLDERS:
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            if "CMakeLists.txt" in names:
                yield os.path.join(folder, "CMakeLists.txt"), os.path.relpath(folder, ROOT) + "/"


def calls(text, command):
    """The arguments of each call of `command`, comments left out."""
    text = re.sub(r"#[^\n]*", "", text)
    return [match.split() for match in re.findall(command + r"\(([^)]*)\)", text)]


def libraries_of_the_build():
    variables, found = {}, {}
    for path, folder in cmake_files():
        text = open(path, encoding="utf-8").read()
        for arguments in calls(text, "set"):
            variables[arguments[0]] = arguments[1:]
        for arguments in calls(text, "add_library"):
            found[arguments[0]] = {"folder": folder, "links": set()}
        for arguments in calls(text, "target_link_libraries"):
            if arguments[0] not in found:
                continue  # a program, not a library
            for argument in arguments[1:]:
                expanded = re.fullmatch(r"\$\{(\w+)\}", argument)
                for name in variables.get(expanded.group(1), []) if expanded else [argument]:
                    found[arguments[0]]["links"].add(name)
    ours = set(found)
    return {name: {"folder": entry["folder"], "links": entry["links"] & ours} for name, entry in found.items()}


def libraries_of_the_note():
    rows = {}
    for line in open(os.path.join(ROOT, "docs", "architecture.md"), encoding="utf-8"):
        match = ROW.match(line.strip())
        if match:
            links = set(re.findall(r"`([a-z_]+)`", match.group(3)))
            rows[match.group(1)] = {"folder": match.group(2).strip().strip("`"), "links": links}
    return rows


def main():
    build, note = libraries_of_the_build(), libraries_of_the_note()
    wrong = []
    for name, entry in sorted(build.items()):
        if name not in note:
            wrong.append("%s (in %s) is not in docs/architecture.md" % (name, entry["folder"] or "the top folder"))
            continue
        if entry["folder"] and note[name]["folder"] != entry["folder"]:
            wrong.append("%s: the note says %s, the build %s" % (name, note[name]["folder"], entry["folder"]))
        if note[name]["links"] != entry["links"]:
            wrong.append("%s links %s, the note says %s" % (name, sorted(entry["links"]), sorted(note[name]["links"])))
    for name in sorted(set(note) - set(build)):
        wrong.append("%s is in docs/architecture.md but no library of the build" % name)
    for line in wrong:
        print("FAIL:", line)
    print("architecture: %d libraries, %d differences" % (len(build), len(wrong)))
    sys.exit(1 if wrong else 0)


if __name__ == "__main__":
    main()
