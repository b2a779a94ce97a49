#!/usr/bin/env python3
"""Writes document seeds that reach the GPU in every way a document can:
a mesh of each vertex format, a texture of each pixel format, clips that
copy to the secondary buffer and draw after post-processing, with and
without depth of field, and meshes, textures and stubs read from the
example's files (named from the source tree's root, where the fuzzer
runs). Usage: make_seeds.py FOLDER"""
import base64
import json
import os
import struct
import sys

# Floats per vertex attribute, in the order of the format's bits.
ATTRIBUTE_FLOATS = [3, 2, 3, 3]  # position, texture coordinate, normal, tangent
TEXTURE_FORMATS = {"RGBA8": "B", "RGBA16": "H", "RGBA16F": "e", "RGBA32F": "f"}
SIDE = 2


class Builder:
    def __init__(self):
        self.nodes = []

    def add(self, kind, **fields):
        node = {"node": kind, "id": len(self.nodes) + 1, **fields}
        self.nodes.append(node)
        return node["id"]

    def document(self, movie):
        properties = self.add("Properties", slots={"BPM": {"default": 120}})
        graph = self.add("Graph", slots={"nodes": [n["id"] for n in self.nodes]})
        self.add("Document", slots={"graphs": [graph], "movie": movie, "properties": properties})
        return {"nodes": self.nodes}


def triangle(mask):
    corners = [(-1, -1, 0), (1, -1, 0), (0, 1, 0)]
    vertices = []
    for corner in corners:
        for bit, floats in enumerate(ATTRIBUTE_FLOATS):
            if mask & (1 << bit):
                vertices += list(corner)[:floats]
    return vertices


def texture_data(kind):
    code = TEXTURE_FORMATS[kind]
    top = {"B": 255, "H": 65535, "e": 1.0, "f": 1.0}[code]
    values = [top, 0, top // 2 if code in "BH" else 0.5, top] * (SIDE * SIDE)
    return base64.b64encode(struct.pack("<%d%s" % (len(values), code), *values)).decode()


def scene(b, depth_of_field, texture_kinds):
    drawables = []
    for mask in range(1, 16):
        mesh = b.add("Static Mesh", format=mask, vertexcount=3, vertices=triangle(mask),
                     **({"indexcount": 3, "indices": [0, 1, 2]} if mask % 2 else {}))
        kind = texture_kinds[mask % len(texture_kinds)]
        texture = b.add("Texture", width=SIDE, height=SIDE, type=kind, base64=texture_data(kind))
        material = b.add("Solid Material", slots={"baseTexture": texture, "baseColor": {"default": {
            "x": 1, "y": 0.5, "z": 0.25, "w": 1}}})
        drawables.append(b.add("Drawable", slots={"Mesh": mesh, "Material": material,
                                                   "Move": {"default": {"x": mask - 8, "y": 0, "z": 0}},
                                                   "Scale": {"default": 1.0}}))
    camera = b.add("Camera", slots={"Distance": {"default": 20}})
    return b.add("Scene", slots={"Camera": camera, "Drawables": drawables,
                                 "DOF enabled": {"default": 1 if depth_of_field else 0},
                                 "DOF focus distance": {"default": 20}, "DOF blur": {"default": 4}})


def clip(b, shown, start, track, **flags):
    slots = {"scene": shown, "Start time": {"default": start}, "Clip Length": {"default": 4},
             "Track": {"default": track}, "Clear color buffer": {"default": 1}, "Clear depth buffer": {"default": 1}}
    slots.update({name: {"default": value} for name, value in flags.items()})
    return b.add("Clip", slots=slots)


def formats_seed():
    b = Builder()
    kinds = list(TEXTURE_FORMATS)
    plain, blurred = scene(b, False, kinds), scene(b, True, kinds)
    clips = [clip(b, plain, 0, 0), clip(b, blurred, 0, 1, **{"Copy to secondary buffer": 1}),
             clip(b, plain, 0, 2, **{"Copy to secondary buffer": 1, "Clear color buffer": 0}),
             clip(b, blurred, 0, 3, **{"After postprocess": 1}), clip(b, plain, 2, 4, **{"After postprocess": 1})]
    return b.document(b.add("Movie", slots={"clips": clips}))


FILES = "examples/from-files/"


def files_seed():
    b = Builder()
    drawables = []
    models = [("models/card.gltf", {}), ("models/card.glb", {"mesh": "card"}), ("models/card.obj", {"mesh": 0})]
    images = [("textures/corners.png", {}), ("textures/corners.jpg", {"type": "RGBA16F"}),
              ("textures/corners16.png", {}), ("models/card.glb", {})]
    for index, (model, selection) in enumerate(models):
        mesh = b.add("Static Mesh", file=FILES + model, **selection)
        image, kind = images[index % len(images)]
        texture = b.add("Texture", file=FILES + image, **kind)
        material = b.add("Solid Material", slots={"baseTexture": texture})
        drawables.append(b.add("Drawable", slots={"Mesh": mesh, "Material": material}))
    vertex = b.add("Stub", file=FILES + "stubs/sky-vertex.shader")
    fragment = b.add("Stub", file=FILES + "stubs/sky.shader")
    sky = b.add("Pass", slots={"Vertex shader": vertex, "Fragment shader": fragment})
    quad = b.add("Static Mesh", format=1, vertexcount=3, vertices=triangle(1))
    drawables.append(b.add("Drawable", slots={"Mesh": quad, "Material": b.add("Material", slots={"Solid Pass": sky})}))
    camera = b.add("Camera", slots={"Distance": {"default": 4}})
    shown = b.add("Scene", slots={"Camera": camera, "Drawables": drawables})
    return b.document(b.add("Movie", slots={"clips": [clip(b, shown, 0, 0)]}))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-formats.qmx"), "w") as f:
        json.dump(formats_seed(), f, separators=(",", ":"))
    with open(os.path.join(folder, "seed-files.qmx"), "w") as f:
        json.dump(files_seed(), f, separators=(",", ":"))


if __name__ == "__main__":
    main(sys.argv[1])
