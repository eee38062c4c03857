"""Level 6: a maze of soot-dark brick in near darkness, where flashlights do
not work. The whole maze is a dark area; a few failing red emergency lamps
mark the junctions, a low black haze swallows the far ends of the corridors,
and a weak green lamp hangs over the exit door in the north-east corner. A
no-clip gap waits in the dead end of the south-west."""
from scene import Level, component, spawner, vec

import ambience_and_surfaces as surfaces

NAME = "Level 6"

# 2 m cells; north is up. S spawn, i item, w wander, e monster spawn (also wandered), L red lamp,
# D the exit door (against the north wall), N the no-clip point (against the west wall).
# The players wake in the east end, which the monsters' rounds in the west and middle
# neither pass nor see into: every way in turns a corner.
PLAN = """
#####################
#i..L#...w...#..iL.D#
#.##.#.#####.#.######
#.#..e.#i..#...#...i#
#.#.####.#.#####.#..#
#w......L#...w...#.##
####.#.###.#.###.#..#
#i...#.w...#.#...L.S#
#.####.###.#.#..###.#
#...w#.#i..L...#L.SL#
#.##.#.#.#######..#.#
#N.#...#...e...#..SS#
####.###.#####.######
#i...L..i#.....L...i#
#####################
"""

HEIGHT = 2.4
NEXT = ["Level 12", "The Hub"]


def build():
    lvl = Level(NAME)
    brick = lvl.define_material("Levels/Level6/Brick", (1.0, 0.95, 0.92), smoothness=0.05,
                                texture=surfaces.texture(lvl, "Level6Brick"), tiling=(0.5, 0.5))
    floor = lvl.define_material("Levels/Level6/Floor", (0.3, 0.26, 0.24), smoothness=0.2,
                                texture=surfaces.texture(lvl, "Level3Concrete"), tiling=(0.5, 0.5))
    ceiling = lvl.define_material("Levels/Level6/Ceiling", (0.08, 0.07, 0.07), smoothness=0.0)
    red_lamp = lvl.define_material("Levels/Level6/EmergencyLamp", (0.5, 0.05, 0.04), smoothness=0.6,
                                   emission=(0.9, 0.06, 0.03))
    green_lamp = lvl.define_material("Levels/Level6/ExitLamp", (0.1, 0.5, 0.15), smoothness=0.6,
                                     emission=(0.15, 0.9, 0.3))

    plan = lvl.plan(PLAN, cell=2.0)
    # Each player starts looking down a corridor towards a lamp.
    spawns = lvl.points("Spawn Points", "Spawn Point", plan.at("S"), tag="Respawn", y=0.05, rot_y=[-90, -90, -90, 0])
    items = lvl.points("Item Spawn Points", "Item Point", plan.at("i"), y=0.3)
    wander = lvl.points("WanderPoints", "Wander Point", plan.at("we"), tag="WanderPoints")
    entity_points = lvl.points("Entity Spawn Points", "Entity Point", plan.at("e"), y=0.05)

    fields = spawner(item_points=items, max_items=8, entities=["Wretch", "Smiler"], entity_points=entity_points,
                     max_entities=3)
    standard = lvl.standard_objects(fields, background=(0.0, 0.0, 0.0), far_clip=40)
    sx, sz = plan.at("S")[0]
    next(o for o in standard if o["name"] == "Spectator")["transform"] = {"p": vec(sx, 0, sz), "r": vec(0, -90, 0)}
    lvl.add(standard)
    lvl.add([spawns, items, wander, entity_points])

    dx, dz = plan.at("D")[0]
    lvl.add(lvl.exit_door((dx, 0, dz + 0.8), 180, NEXT))
    nx, nz = plan.at("N")[0]
    lvl.add(lvl.noclip_point((nx - 0.3, 0, nz), 90, NEXT))
    lvl.add(lvl.music(surfaces.sound(lvl, "Level6Drone"), volume=0.55))

    w, d = plan.size()
    # The whole maze is dark: every player inside it is in a dark area.
    lvl.add(lvl.obj("Dark Area", pos=(0, HEIGHT / 2, 0), components=[
        component("BoxCollider", isTrigger=True, size=vec(w, HEIGHT, d)), component("DarkArea")]))
    lvl.add(lvl.render_settings((0.2, 0.12, 0.11)))
    lvl.add(lvl.volumes({"exposure": 0.0, "contrast": 28, "saturation": -30, "filter": (1.0, 0.82, 0.8),
                         "bloom": (0.6, 0.8, (1.0, 0.3, 0.25)), "vignette": (0.55, 0.55)}))
    lvl.add(lvl.obj("Haze", pos=(0, 0, 0), components=[component("Volume", isGlobal=True, priority=2, components=[
        {"type": "HorizontalFogVolumeComponent", "intensity": 0.55, "fogColor": vec(0.03, 0.005, 0.005, 1),
         "fogStart": 3, "fogEnd": 22, "baseHeight": 0, "fogHeight": 3, "heightFeather": 1.0,
         "heightInfluence": 0.4}])]))

    rooms = [lvl.floor("Floor", (0, 0), (w, d), floor, tile=14.0),
             lvl.ceiling("Ceiling", (0, 0), (w, d), HEIGHT, ceiling, tile=14.0)]
    rooms += plan.walls("Wall", HEIGHT, brick)
    lvl.group("Rooms", rooms)

    lamps = [lvl.ceiling_light((x, HEIGHT - 0.02, z), light_color=(1.0, 0.12, 0.06), intensity=2.4, light_range=9.0,
                               panel=(0.25, 0.1, 0.25), panel_mat=red_lamp, name="Emergency Lamp")
             for x, z in plan.at("L")]
    lamps.append(lvl.ceiling_light((dx, HEIGHT - 0.02, dz), light_color=(0.2, 1.0, 0.4), intensity=0.6,
                                   light_range=3.5, panel=(0.4, 0.12, 0.15), panel_mat=green_lamp, name="Exit Lamp"))
    lvl.group("Ceiling Lights", lamps)
    return lvl
