#!/usr/bin/env python3
"""Writes a fuzz seed from a production document: every node and connection
kept, payloads cut to a few pixels and one triangle, so each run is quick."""
import base64
import json
import sys

BYTES_PER_PIXEL = {"RGBA8": 4, "RGBA16": 8, "RGBA16F": 8, "RGBA32F": 16}
SIDE = 2


def shrink(node):
    if node.get("node") == "Texture":
        size = BYTES_PER_PIXEL.get(node.get("type"), 4) * SIDE * SIDE
        pixels = base64.b64decode(node.get("base64", ""))[:size]
        node.update(width=SIDE, height=SIDE, base64=base64.b64encode(pixels).decode())
    elif node.get("node") == "Static Mesh" and "vertexcount" in node:
        floats = len(node.get("vertices", [])) // max(node["vertexcount"], 1)
        node["vertexcount"] = 3
        node["vertices"] = node.get("vertices", [])[: 3 * floats]
        if "indices" in node:
            node["indexcount"] = 3
            node["indices"] = [0, 1, 2]


def main(source, target):
    with open(source) as f:
        document = json.load(f)
    for node in document["nodes"]:
        shrink(node)
    with open(target, "w") as f:
        json.dump(document, f, separators=(",", ":"))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
