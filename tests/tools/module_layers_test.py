"""Each module includes only the modules below it, so the arrows between
them stay few and one-way: a payload reader belongs to its node class's
module, and the loader knows no class above it. And each module's code is
in the namespace named after its folder (app/'s main() aside, which the
system calls), so that a name says where it comes from."""
import os
import re
import sys

ROOT = os.environ["SOURCE_DIR"]
# Bottom to top; a module may include itself and those listed for it.
BELOW = {
    "platform": [],
    "core": ["platform"],
    "render": ["core", "platform"],
    "document": ["render", "core", "platform"],
    "shaders": ["document", "render", "core", "platform"],
    "pipeline": ["shaders", "document", "render", "core", "platform"],
    "scene": ["pipeline", "shaders", "document", "render", "core", "platform"],
    "timeline": ["scene", "pipeline", "shaders", "document", "render", "core", "platform"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/')
NAMESPACED = list(BELOW) + ["app"]
GLOBAL_FILES = {"app/main.cpp"}


def main():
    wrong = []
    for module, allowed in BELOW.items():
        for folder, _, names in os.walk(os.path.join(ROOT, module)):
            for name in names:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if match and match.group(1) in BELOW and match.group(1) not in allowed + [module]:
                            wrong.append("%s:%d includes %s/, which is above %s/" % (
                                os.path.relpath(path, ROOT), number, match.group(1), module))
    for module in NAMESPACED:
        for folder, _, names in os.walk(os.path.join(ROOT, module)):
            for name in names:
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, ROOT)
                if not name.endswith((".h", ".cpp")) or relative in GLOBAL_FILES:
                    continue
                with open(path, encoding="utf-8") as source:
                    if not re.search(r"^namespace %s \{$" % module, source.read(), re.M):
                        wrong.append("%s is not in namespace %s" % (relative, module))
    for line in wrong:
        print("FAIL:", line)
    sys.exit(1 if wrong else 0)


if __name__ == "__main__":
    main()
