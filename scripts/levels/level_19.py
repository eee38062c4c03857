"""Level 19: a dark attic of old wood. Plank floors and board walls under a low
roof of heavy beams; a few bare bulbs glow orange at the corners and in the
middle, and the rest is near black. Two unlit wings are dark areas where the
Smiler waits for someone to switch a flashlight on. The exit door is on the
north side; a no-clip gap hides in the north-east dead end."""
from exits import NEXT_LEVELS
from scene import Level, spawner
from level_assets import sound, texture
from level_parts import dark_area

NAME = "Level 19"

# 2 m cells; north is up. S spawn, i item, w wander, E monster point (also wandered to),
# W wall item (on the wall south of it), L bulb, D the exit door (against the north wall),
# N the no-clip point (against the north wall).
PLAN = """
#####################
#L..i.#....D....#..N#
#.###.#.#######.#.#.#
#.#...L...w..L....#.#
#.#.###.##.##.###.#.#
#i..#w..#L..#..w#..i#
###.#.###.S.###.#.###
#.E.#...#SSS#...#...#
#.#.#.#.##.##.#.#.#.#
#.#i..#...L...#..E#.#
#.#####.#.W.#.#####.#
#L..i....W#.....i..L#
#####################
"""

HEIGHT = 2.8
# The unlit wings, as (first column, first row, last column, last row) of the plan.
DARK_WINGS = {"Dark Area West": (1, 6, 7, 10), "Dark Area East": (14, 2, 19, 10)}


def build():
    lvl = Level(NAME)
    boards = lvl.define_material("Levels/Level19/Boards", (0.8, 0.74, 0.68), smoothness=0.12,
                                 texture=texture(lvl, "Level19Wall.png"), tiling=(0.5, 0.5))
    planks = lvl.define_material("Levels/Level19/Planks", (0.85, 0.8, 0.74), smoothness=0.18,
                                 texture=texture(lvl, "Level19Floor.png"), tiling=(0.25, 0.25))
    roof = lvl.define_material("Levels/Level19/Roof", (0.45, 0.38, 0.32), smoothness=0.05,
                               texture=texture(lvl, "Level19Floor.png"), tiling=(0.3, 0.3))
    beam = lvl.define_material("Levels/Level19/Beam", (0.22, 0.14, 0.08), smoothness=0.1,
                               texture=texture(lvl, "Level19Wall.png"), tiling=(1, 0.2))
    bulb = lvl.define_material("Levels/Level19/Bulb", (1.0, 0.75, 0.45), smoothness=0.7,
                               emission=(1.0, 0.55, 0.2))

    plan = lvl.plan(PLAN, cell=2.0)
    spawns = lvl.points("Spawn Points", "Spawn Point", plan.at("S"), tag="Respawn", y=0.05)
    items = lvl.points("Item Spawn Points", "Item Point", plan.at("i"), y=0.3)
    wall_points = lvl.points("Item Wall Spawn Points", "Wall Point",
                             [(x, 1.2, z - 0.85) for x, z in plan.at("W")], rot_y=0)
    wander = lvl.points("WanderPoints", "Wander Point", plan.at("wEi"), tag="WanderPoints")
    entity_points = lvl.points("Entity Spawn Points", "Entity Point", plan.at("E"))

    lvl.add(lvl.standard_objects(
        spawner(item_points=items, wall_points=wall_points, max_items=8,
                entities=["Smiler"], entity_points=entity_points, max_entities=1),
        background=(0.01, 0.006, 0.003), far_clip=60))
    lvl.add([spawns, items, wall_points, wander, entity_points])

    door_x, door_z = plan.at("D")[0]
    lvl.add(lvl.exit_door((door_x, 0, door_z + 0.85), 180, NEXT_LEVELS[NAME]))
    nx, nz = plan.at("N")[0]
    lvl.add(lvl.noclip_point((nx, 0, nz + 0.75), 180, NEXT_LEVELS[NAME]))

    for name, (c0, r0, c1, r1) in DARK_WINGS.items():
        (x0, z0), (x1, z1) = plan.pos(c0, r1), plan.pos(c1, r0)
        lvl.add(dark_area(lvl, name, ((x0 + x1) / 2, HEIGHT / 2, (z0 + z1) / 2),
                          (x1 - x0 + plan.cell, HEIGHT, z1 - z0 + plan.cell)))

    lvl.add(lvl.render_settings((0.16, 0.115, 0.075)))
    lvl.add(lvl.volumes({"exposure": 0.0, "contrast": 16, "saturation": -6, "filter": (1.0, 0.9, 0.78),
                         "bloom": (0.8, 0.55, (1.0, 0.65, 0.35)), "vignette": (0.55, 0.5)}))
    lvl.add(lvl.music(sound(lvl, "Level19Creaks.wav"), volume=0.5))

    w, d = plan.size()
    rooms = [lvl.floor("Floor", (0, 0), (w, d), planks, tile=12.0),
             lvl.ceiling("Roof", (0, 0), (w, d), HEIGHT, roof, tile=12.0)]
    rooms += plan.walls("Wall", HEIGHT, boards)
    # Heavy beams run east-west under the roof every two cells.
    for n, z in enumerate(range(-int(d / 2) + 2, int(d / 2) - 1, 4), 1):
        rooms.append(lvl.box("Beam %d" % n, (0, HEIGHT - 0.14, z), (w, 0.28, 0.3), beam, collider=False))
    lvl.group("Rooms", rooms)

    bulbs = [lvl.ceiling_light((x, HEIGHT - 0.32, z), light_color=(1.0, 0.78, 0.52), intensity=1.5,
                               light_range=8.0, panel=(0.14, 0.18, 0.14), panel_mat=bulb, name="Bare Bulb")
             for x, z in plan.at("L")]
    lvl.group("Bulbs", bulbs)
    return lvl
