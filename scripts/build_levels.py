#!/usr/bin/env python3
"""Writes the level scenes from their descriptions in scripts/levels/.

Each description is a module there with NAME (the scene's name) and build(),
which returns a scene.Level. For every one this writes
content/Scenes/Levels/<NAME>.scene and the materials the level defines, and
the textures and sounds it makes, and it writes the next-level lists of scripts/levels/exits.py into the exit door
and no-clip point templates. Output is stable: building again gives the same
bytes.

  scripts/build_levels.py              write every level
  scripts/build_levels.py "Level -0"   write only the named levels
  scripts/build_levels.py --check      write nothing; fail when a file is not
                                       what the descriptions give

Before writing, each scene is checked: ids are unique, every {"ref": id} names
an object of the scene, every asset and template exists under content/, and
every exit list names levels of the build list. After changing a level's
geometry, bake its navigation mesh again (build target "navmeshes").
"""
import importlib
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "content")
sys.path.insert(0, os.path.join(ROOT, "scripts", "levels"))

import scene  # noqa: E402
from exits import NEXT_LEVELS  # noqa: E402

EXIT_TEMPLATES = ["Templates/Items/ExitDoor.json", "Templates/Items/NoClipPoint.json"]


def dump(data):
    return json.dumps(data, indent=1, ensure_ascii=False) + "\n"


def descriptions():
    """The level modules of scripts/levels, by scene name."""
    levels = {}
    folder = os.path.join(ROOT, "scripts", "levels")
    for file in sorted(os.listdir(folder)):
        if not file.endswith(".py"):
            continue
        module = importlib.import_module(file[:-3])
        if hasattr(module, "build") and hasattr(module, "NAME"):
            levels[module.NAME] = module
    return levels


def build_list_levels():
    with open(os.path.join(CONTENT, "Project", "build.json"), encoding="utf-8") as f:
        scenes = json.load(f)["scenes"]
    return {os.path.splitext(os.path.basename(s))[0] for s in scenes}


def walk(objects):
    for o in objects:
        yield o
        yield from walk(o.get("children", []))


def values(node):
    if isinstance(node, dict):
        yield node
        for v in node.values():
            yield from values(v)
    elif isinstance(node, list):
        for v in node:
            yield from values(v)


def problems_of(level, known_levels):
    """What would make the scene fail to load or lead nowhere."""
    found = []
    ids = [o["id"] for o in walk(level.roots)]
    if len(ids) != len(set(ids)):
        found.append("ids are not unique")
    idset = set(ids)
    for node in values(level.roots):
        if "ref" in node and node["ref"] not in idset:
            found.append("reference to missing object %s" % node["ref"])
        for key in ("asset", "template", "instance"):
            path = node.get(key)
            if isinstance(path, str) and path not in level.material_paths() and path not in level.files and \
                    not os.path.exists(os.path.join(CONTENT, path)):
                found.append("missing %s %s" % (key, path))
        if node.get("component") == "Item" and str(node.get("field", "")).startswith("levelsToLoadWhenIn"):
            for key in node["value"]:
                if os.path.basename(key) not in known_levels:
                    found.append("exit leads to %s, which is not in the build list" % key)
    for m, entry in level.materials.items():
        texture = entry["properties"].get("_BaseMap")
        if texture and texture not in level.files and not os.path.exists(os.path.join(CONTENT, texture)):
            found.append("material %s: missing texture %s" % (m, texture))
    return found


def outputs(levels, names):
    """Every file to write: path -> text."""
    files = {}
    for name in names:
        level = levels[name].build()
        problems = problems_of(level, build_list_levels())
        if problems:
            sys.exit("%s: %s" % (name, "; ".join(sorted(set(problems)))))
        files[os.path.join(CONTENT, "Scenes", "Levels", name + ".scene")] = dump(
            {"scene": level.name, "objects": level.roots})
        for m, entry in sorted(level.materials.items()):
            files[os.path.join(CONTENT, "Materials", m + ".material.json")] = dump(entry)
        for path, data in sorted(level.files.items()):
            files[os.path.join(CONTENT, path)] = data
    known = build_list_levels()
    for t in EXIT_TEMPLATES:
        path = os.path.join(CONTENT, t)
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        fields = next(c for c in data["objects"][0]["components"] if c["type"] == "Item")["fields"]
        for level_name, field in scene.EXIT_LIST_FIELDS.items():
            fields.pop(field, None)
        for level_name, field in scene.EXIT_LIST_FIELDS.items():
            targets = NEXT_LEVELS.get(level_name, [])
            missing = [n for n in targets if n not in known]
            if missing:
                sys.exit("exits of %s lead to %s, not in the build list" % (level_name, ", ".join(missing)))
            fields[field] = [scene.level_key(n) for n in targets]
        files[path] = dump(data)
    return files


def main(argv):
    check = "--check" in argv
    wanted = [a for a in argv if not a.startswith("--")]
    levels = descriptions()
    unknown = [n for n in wanted if n not in levels]
    if unknown:
        sys.exit("no description for %s (have: %s)" % (", ".join(unknown), ", ".join(sorted(levels))))
    files = outputs(levels, wanted or sorted(levels))
    stale = []
    for path, text in sorted(files.items()):
        data = text if isinstance(text, bytes) else text.encode("utf-8")
        old = None
        if os.path.exists(path):
            with open(path, "rb") as f:
                old = f.read()
        if old == data:
            continue
        if check:
            stale.append(os.path.relpath(path, ROOT))
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print("wrote", os.path.relpath(path, ROOT))
    if stale:
        sys.exit("not what scripts/levels gives (run scripts/build_levels.py): " + ", ".join(stale))


if __name__ == "__main__":
    main(sys.argv[1:])
