"""Level 12: a cold tiled waiting hall. A worn black-and-white checker floor,
pale green tiles up to a high ceiling, rows of benches between two lines of
pillars, a great clock over the north wall and a mirror along the south one.
Its four exit doors, one in the middle of each wall, are locked when the level
opens and give way one minute later; until then there is nothing to do but
wait with the others and listen to the clock."""
from scene import Level, component, spawner, template, vec

import ambience_and_surfaces as surfaces

NAME = "Level 12"

HALF = 14.0       # the hall is 28 m square
HEIGHT = 6.0
NEXT = ["Level 19", "Level 69"]


def materials(lvl):
    return {
        "floor": lvl.define_material("Levels/Level12/Checker", (1.0, 1.0, 1.0), smoothness=0.45,
                                     texture=surfaces.texture(lvl, "Level12Checker"), tiling=(0.5, 0.5)),
        "tiles": lvl.define_material("Levels/Level12/Tiles", (1.0, 1.0, 1.0), smoothness=0.6,
                                     texture=surfaces.texture(lvl, "Level12Tiles"), tiling=(0.5, 0.5)),
        "ceiling": lvl.define_material("Levels/Level12/Ceiling", (0.6, 0.68, 0.66), smoothness=0.1),
        "bench": lvl.define_material("Levels/Level12/Bench", (0.6, 0.42, 0.27), smoothness=0.4),
        "iron": lvl.define_material("Levels/Level12/Iron", (0.12, 0.13, 0.13), smoothness=0.5, metallic=0.8),
        "clock": lvl.define_material("Levels/Level12/ClockFace", (0.95, 0.95, 0.9), smoothness=0.3,
                                     emission=(0.35, 0.38, 0.36)),
        "panel": lvl.define_material("Levels/Level12/Light", (0.85, 1.0, 0.95), smoothness=0.5,
                                     emission=(0.75, 1.0, 0.92)),
    }


def hall(lvl, m):
    size = (2 * HALF, 2 * HALF)
    parts = [lvl.floor("Floor", (0, 0), size, m["floor"], tile=14.0),
             lvl.ceiling("Ceiling", (0, 0), size, HEIGHT, m["ceiling"], tile=14.0),
             lvl.wall("Wall North", (-HALF, HALF), (HALF, HALF), HEIGHT, m["tiles"]),
             lvl.wall("Wall South", (-HALF, -HALF), (HALF, -HALF), HEIGHT, m["tiles"]),
             lvl.wall("Wall East", (HALF, -HALF), (HALF, HALF), HEIGHT, m["tiles"]),
             lvl.wall("Wall West", (-HALF, -HALF), (-HALF, HALF), HEIGHT, m["tiles"])]
    for i, (x, z) in enumerate([(x, z) for x in (-7.0, 7.0) for z in (-9.0, -3.0, 3.0, 9.0)], 1):
        parts.append(lvl.pillar("Pillar %d" % i, x, z, 1.0, HEIGHT, m["tiles"]))
    n = 0
    for x in (-3.5, 3.5):
        for z in (-8.0, -4.0, 0.0, 4.0, 8.0):
            n += 1
            parts.append(lvl.box("Bench %d Seat" % n, (x, 0.45, z), (4.0, 0.1, 0.7), m["bench"]))
            parts.append(lvl.box("Bench %d Back" % n, (x, 0.8, z - 0.33), (4.0, 0.6, 0.06), m["bench"], collider=False))
            for side in (-1.8, 1.8):
                parts.append(lvl.box("Bench %d Leg" % n, (x + side, 0.2, z), (0.08, 0.4, 0.6), m["iron"],
                                     collider=False))
    return parts


def clock(lvl, m):
    """The clock over the north wall: a face, its rim and two hands at ten to twelve."""
    z = HALF - 0.12
    face = lvl.obj("Clock Face", pos=(0, 4.2, z), rot=(90, 0, 0), components=[
        component("MeshFilter", mesh="Cylinder", size=vec(2.4, 0.05, 2.4)),
        component("MeshRenderer", materials=[{"asset": "Materials/%s.material.json" % m["clock"]}])])
    rim = lvl.obj("Clock Rim", pos=(0, 4.2, z + 0.02), rot=(90, 0, 0), components=[
        component("MeshFilter", mesh="Cylinder", size=vec(2.6, 0.04, 2.6)),
        component("MeshRenderer", materials=[{"asset": "Materials/%s.material.json" % m["iron"]}])])
    minute = lvl.box("Clock Minute Hand", (0, 4.65, z - 0.05), (0.06, 1.0, 0.02), m["iron"], collider=False)
    hour = lvl.box("Clock Hour Hand", (-0.26, 4.35, z - 0.06), (0.08, 0.6, 0.02), m["iron"], collider=False,
                   rot=(0, 0, 60))
    return [rim, face, minute, hour]


def mirror(lvl, m):
    """A long mirror on the south wall at eye height, east of the south door, facing into the hall."""
    z = -HALF + 0.13
    glass = lvl.obj("Mirror", pos=(5.5, 1.9, z), rot=(0, 180, 0), components=[
        component("MeshFilter", mesh="Quad", size=vec(6.0, 2.2, 1)),
        component("MeshRenderer", materials=[{"asset": "Materials/Mirror.material.json"}]),
        component("PlanarMirrorURP", normalAxis="Custom", customNormalLocal=vec(0, 0, -1))])
    frame = lvl.box("Mirror Frame", (5.5, 1.9, z - 0.02), (6.3, 2.5, 0.03), m["iron"], collider=False)
    return [glass, frame]


def build():
    lvl = Level(NAME)
    m = materials(lvl)

    spawns = lvl.points("Spawn Points", "Spawn Point", [(x, z) for x in (-1.5, 1.5) for z in (-6.0, -2.0, 2.0, 6.0)],
                        tag="Respawn", y=0.05, rot_y=[90, 90, 90, 90, -90, -90, -90, -90])
    items = lvl.points("Item Spawn Points", "Item Point",
                       [(-12.0, -12.0), (12.0, -12.0), (-12.0, 12.0), (12.0, 12.0), (-10.0, 0.0), (10.0, 0.0),
                        (0.0, -11.0), (0.0, 11.0), (-3.5, -10.0), (3.5, 10.0)], y=0.3)
    wander = lvl.points("WanderPoints", "Wander Point", [(-10.0, -10.0), (10.0, -10.0), (-10.0, 10.0), (10.0, 10.0)],
                        tag="WanderPoints")

    fields = spawner(item_points=items, max_items=6)
    # Only doors can be locked: the exit the level falls back on is a door too.
    fields["items"][0] = template("Templates/Items/ExitDoor.json")
    standard = lvl.standard_objects(fields, background=(0.02, 0.03, 0.03), far_clip=80)
    next(o for o in standard if o["name"] == "Spectator")["transform"] = {"p": vec(0, 0, -10), "r": vec(0, 0, 0)}
    lvl.add(standard)
    lvl.add([spawns, items, wander])

    inset = 0.1 + 0.07
    exits = [lvl.exit_door((0.0, 0, HALF - inset), 180, NEXT, name="ExitDoor North", locked=True),
             lvl.exit_door((0.0, 0, -HALF + inset), 0, NEXT, name="ExitDoor South", locked=True),
             lvl.exit_door((HALF - inset, 0, 0.0), -90, NEXT, name="ExitDoor East", locked=True),
             lvl.exit_door((-HALF + inset, 0, 0.0), 90, NEXT, name="ExitDoor West", locked=True)]
    lvl.add(exits)
    lvl.add(lvl.music(surfaces.sound(lvl, "Level12Clock"), volume=0.5))

    lvl.add(lvl.render_settings((0.22, 0.28, 0.27)))
    lvl.add(lvl.volumes({"exposure": 0.2, "contrast": 12, "saturation": -30, "filter": (0.86, 1.0, 0.95),
                         "bloom": (0.9, 0.4, (0.8, 1.0, 0.95)), "vignette": (0.35, 0.5)}))

    lvl.group("Rooms", hall(lvl, m) + clock(lvl, m) + mirror(lvl, m))

    lights = [lvl.ceiling_light((x, HEIGHT - 0.02, z), light_color=(0.82, 1.0, 0.94), intensity=1.4, light_range=12.0,
                                panel=(2.0, 0.06, 2.0), panel_mat=m["panel"], name="Hall Light")
              for x in (-8.0, 0.0, 8.0) for z in (-8.0, 0.0, 8.0)]
    lvl.group("Ceiling Lights", lights)
    return lvl
