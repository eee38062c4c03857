"""Level 4: an empty open-plan office. Blue-grey carpet tiles, off-white walls,
a grid of cold fluorescent panels and eight clusters of cubicles with their
desks and dark monitors. Along the north wall: a supply closet with a no-clip
gap at its back (west), the elevator that is the exit door (middle) and the
terminal room (east), whose office terminal opens the terminal view: the
terminal chat, on the channel that every office terminal shares."""
from scene import Level, component, ref, spawner, vec

import ambience_and_surfaces as surfaces

NAME = "Level 4"

HEIGHT = 2.8
X0, X1, Z0, Z1 = -20.0, 20.0, -15.0, 15.0
CLUSTERS = [(x, z) for z in (-9.0, -1.0) for x in (-12.0, -4.0, 4.0, 12.0)]
TERMINAL = (16.0, 12.2)  # on the desk at the back of the terminal room
NEXT = ["Level 2", "Level 19", "Level 202"]


def materials(lvl):
    return {
        "carpet": lvl.define_material("Levels/Level4/Carpet", (1.0, 1.0, 1.0), smoothness=0.0,
                                      texture=surfaces.texture(lvl, "Level4Carpet"), tiling=(0.5, 0.5)),
        "wall": lvl.define_material("Levels/Level4/Wall", (0.74, 0.78, 0.8), smoothness=0.1,
                                    texture="Textures/Wallpaper.png", tiling=(0.6, 0.6)),
        "ceiling": lvl.define_material("Levels/Level4/Ceiling", (0.9, 0.92, 0.93), smoothness=0.0,
                                       texture="Textures/CeilingTile.png", tiling=(0.5, 0.5)),
        "partition": lvl.define_material("Levels/Level4/Partition", (1.0, 1.0, 1.0), smoothness=0.0,
                                         texture=surfaces.texture(lvl, "Level4Partition"), tiling=(0.8, 0.8)),
        "desk": lvl.define_material("Levels/Level4/Desk", (0.62, 0.6, 0.56), smoothness=0.35),
        "monitor": lvl.define_material("Levels/Level4/Monitor", (0.05, 0.05, 0.06), smoothness=0.8),
        "panel": lvl.define_material("Levels/Level4/Fluorescent", (0.92, 0.96, 1.0), smoothness=0.5,
                                     emission=(0.85, 0.92, 1.0)),
        "steel": lvl.define_material("Levels/Level4/ElevatorSteel", (0.55, 0.57, 0.6), smoothness=0.7,
                                     metallic=0.8),
        "cooler": lvl.define_material("Levels/Level4/CoolerBottle", (0.55, 0.75, 0.95), smoothness=0.9),
    }


def cubicles(lvl, m, index, xc, zc):
    """Four desks back to back in a cross of partitions, with a low wall around three sides."""
    name = "Cubicles %d" % index
    half, thick, high = 2.8, 0.08, 1.4
    parts = [lvl.box(name + " Spine X", (xc, high / 2, zc), (2 * half, high, thick), m["partition"]),
             lvl.box(name + " Spine Z", (xc, high / 2, zc), (thick, high, 2 * half), m["partition"]),
             lvl.box(name + " Back West", (xc - half, high / 2, zc), (thick, high, 2 * half), m["partition"]),
             lvl.box(name + " Back East", (xc + half, high / 2, zc), (thick, high, 2 * half), m["partition"])]
    for i, (dx, dz) in enumerate(((-1, -1), (1, -1), (-1, 1), (1, 1)), 1):
        # Each desk stands against the spine, its monitor facing the opening of its quarter.
        dx_pos, dz_pos = xc + dx * 1.4, zc + dz * 0.5
        parts.append(lvl.box("%s Desk %d" % (name, i), (dx_pos, 0.375, dz_pos), (1.6, 0.75, 0.8), m["desk"]))
        parts.append(lvl.box("%s Monitor %d" % (name, i), (dx_pos, 1.0, zc + dz * 0.25), (0.55, 0.38, 0.05),
                             m["monitor"], collider=False))
    return lvl.obj(name, children=parts)


def north_rooms(lvl, m):
    """The closet (west), the elevator lobby (middle) and the terminal room (east)."""
    parts = []
    # Supply closet: x -20..-15, z 10..15, a door gap on its south side.
    parts += lvl.wall_with_gaps("Closet Wall South", (X0, 10.0), (-15.0, 10.0), HEIGHT, m["wall"], gaps=[(3.5, 1.2)],
                                lintel=2.1)
    parts.append(lvl.wall("Closet Wall East", (-15.0, 10.0), (-15.0, Z1), HEIGHT, m["wall"]))
    parts.append(lvl.box("Closet Shelf 1", (-16.6, 0.9, Z1 - 0.4), (2.4, 1.8, 0.4), m["desk"]))
    parts.append(lvl.box("Closet Shelf 2", (-15.35, 0.9, 12.5), (0.4, 1.8, 2.4), m["desk"]))
    # Terminal room: x 12..20, z 8..15, its door gap on the south side.
    parts += lvl.wall_with_gaps("Terminal Room Wall South", (12.0, 8.0), (X1, 8.0), HEIGHT, m["wall"],
                                gaps=[(2.0, 1.4)], lintel=2.1)
    parts.append(lvl.wall("Terminal Room Wall West", (12.0, 8.0), (12.0, Z1), HEIGHT, m["wall"]))
    tx, tz = TERMINAL
    parts.append(lvl.box("Terminal Desk", (tx, 0.375, tz + 0.4), (2.0, 0.75, 1.0), m["desk"]))
    # The elevator doors around the exit door, and a water cooler beside them.
    parts.append(lvl.box("Elevator Frame", (0.0, 1.25, Z1 - 0.13), (2.2, 2.5, 0.06), m["steel"], collider=False))
    parts.append(lvl.box("Water Cooler", (3.0, 0.55, Z1 - 0.5), (0.4, 1.1, 0.4), m["desk"]))
    parts.append(lvl.cylinder("Water Cooler Bottle", (3.0, 1.3, Z1 - 0.5), (0.3, 0.4, 0.3), m["cooler"],
                              collider=False))
    return parts


def terminal_view(lvl):
    """What the office terminal switches on: a camera at the screen and the terminal chat over it."""
    tx, tz = TERMINAL
    chat = lvl.instance("TerminalChat", "Templates/UI/TerminalChat.json")
    camera = component("Camera", fieldOfView=55, nearClipPlane=0.05, farClipPlane=30)
    return lvl.obj("Terminal View", pos=(tx, 1.3, tz - 1.0), rot=(12, 0, 0), components=[camera],
                   children=[chat], active=False)


def build():
    lvl = Level(NAME)
    m = materials(lvl)

    # The players wake along the north aisle; the Dullers keep to the south aisle, further away than they see.
    spawns = lvl.points("Spawn Points", "Spawn Point", [(x, 6.5) for x in (-10.0, -6.0, -2.0, 2.0, 6.0, 10.0)],
                        tag="Respawn", y=0.05, rot_y=180)
    items = lvl.points("Item Spawn Points", "Item Point",
                       [(-18.0, -13.0), (-8.0, -13.0), (0.0, -13.0), (8.0, -13.0), (18.0, -13.0), (-18.0, -5.0),
                        (0.0, -5.0), (18.0, -5.0), (-8.0, 3.0), (8.0, 3.0), (-17.5, 11.5), (6.0, 12.5)], y=0.3)
    wall_points = lvl.points("Item Wall Spawn Points", "Wall Point",
                             [(X0 + 0.15, 1.2, -5.0), (X1 - 0.15, 1.2, 2.0)], rot_y=[90, -90])
    wander = lvl.points("WanderPoints", "Wander Point",
                        [(x, -13.0) for x in (-16.0, -8.0, 0.0, 8.0, 16.0)], tag="WanderPoints")
    entity_points = lvl.points("Entity Spawn Points", "Entity Point", [(-18.0, -13.0), (18.0, -13.0), (0.0, -13.5)],
                               y=0.05)

    fields = spawner(item_points=items, wall_points=wall_points, max_items=8, entities=["Duller"],
                     entity_points=entity_points, max_entities=2)
    standard = lvl.standard_objects(fields, background=(0.06, 0.07, 0.08), far_clip=90)
    next(o for o in standard if o["name"] == "Spectator")["transform"] = {"p": vec(0, 0, 6), "r": vec(0, 180, 0)}
    lvl.add(standard)
    lvl.add([spawns, items, wall_points, wander, entity_points])

    lvl.add(lvl.exit_door((0.0, 0, Z1 - 0.22), 180, NEXT, name="Elevator ExitDoor"))
    lvl.add(lvl.noclip_point((-19.2, 0, 13.2), 90, NEXT))
    view = terminal_view(lvl)
    tx, tz = TERMINAL
    terminal = lvl.terminal((tx, 0.76, tz), 180)
    terminal["overrides"] = [{"path": "", "component": "Item", "field": "cinematicCamera", "value": ref(view)}]
    lvl.add([terminal, view])
    lvl.add(lvl.music(surfaces.sound(lvl, "Level4OfficeAir"), volume=0.35))

    lvl.add(lvl.render_settings((0.3, 0.32, 0.36)))
    lvl.add(lvl.volumes({"exposure": -0.6, "contrast": 6, "saturation": -20, "filter": (0.9, 0.96, 1.0),
                         "bloom": (1.0, 0.25, (0.85, 0.92, 1.0)), "vignette": (0.25, 0.4)}))

    rooms = [lvl.floor("Floor", (0, 0), (X1 - X0, Z1 - Z0), m["carpet"], tile=10.0),
             lvl.ceiling("Ceiling", (0, 0), (X1 - X0, Z1 - Z0), HEIGHT, m["ceiling"], tile=10.0),
             lvl.wall("Wall North", (X0, Z1), (X1, Z1), HEIGHT, m["wall"]),
             lvl.wall("Wall South", (X0, Z0), (X1, Z0), HEIGHT, m["wall"]),
             lvl.wall("Wall East", (X1, Z0), (X1, Z1), HEIGHT, m["wall"]),
             lvl.wall("Wall West", (X0, Z0), (X0, Z1), HEIGHT, m["wall"])]
    rooms += north_rooms(lvl, m)
    rooms += [cubicles(lvl, m, i, x, z) for i, (x, z) in enumerate(CLUSTERS, 1)]
    lvl.group("Rooms", rooms)

    lights = [lvl.ceiling_light((x, HEIGHT - 0.02, z), light_color=(0.88, 0.94, 1.0), intensity=1.0, light_range=9.0,
                                panel=(1.2, 0.04, 0.6), panel_mat=m["panel"], name="Fluorescent Panel")
              for z in (-11.0, -3.0, 5.0) for x in (-16.0, -8.0, 0.0, 8.0, 16.0)]
    lights += [lvl.ceiling_light((-17.5, HEIGHT - 0.02, 12.5), light_color=(0.9, 0.9, 0.8), intensity=0.6,
                                 light_range=5.0, panel_mat=m["panel"], name="Closet Light"),
               lvl.ceiling_light((16.0, HEIGHT - 0.02, 11.0), light_color=(0.75, 1.0, 0.8), intensity=0.9,
                                 light_range=7.0, panel_mat=m["panel"], name="Terminal Room Light"),
               lvl.ceiling_light((0.0, HEIGHT - 0.02, 12.0), light_color=(0.88, 0.94, 1.0), intensity=0.9,
                                 light_range=7.0, panel_mat=m["panel"], name="Lobby Light")]
    lvl.group("Ceiling Lights", lights)
    return lvl
