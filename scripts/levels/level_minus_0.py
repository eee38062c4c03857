"""Level -0: the same office maze gone cold and dark. Grey-blue carpet, bare
concrete walls, a low ceiling and few lights, most of them a weak cold blue;
narrow corridors around a central block, the exit door at the far north end
and a no-clip gap in the west dead end."""
from scene import Level, spawner

NAME = "Level -0"

# 2 m cells; north is up. S spawn, i item, w wander, W wall item (on the wall to its west or east),
# L light, D the exit door (against the north wall), N the no-clip point.
PLAN = """
###################
#L....i...D...i..L#
#.###.#######.###.#
#.#i#...w.....#i#.#
#.#.#.#######.#.#.#
#w..L.#.....#.L..w#
###.###.i.w.###.###
#N..#...#L#...#...#
###.#.###.###.#.#.#
#i....#.....#.....#
#.###.#.#S#.#.###.#
#...#..wSSS..i#..i#
###.#.#######.#.###
#L....W..S..W....L#
###################
"""

HEIGHT = 2.6


def build():
    lvl = Level(NAME)
    concrete = lvl.define_material("Levels/Minus0/Concrete", (0.34, 0.36, 0.4), smoothness=0.05,
                                   texture="Textures/Wallpaper.png", tiling=(0.7, 0.7))
    carpet = lvl.define_material("Levels/Minus0/Carpet", (0.22, 0.26, 0.32), smoothness=0.0,
                                 texture="Textures/Carpet.png", tiling=(0.5, 0.5))
    ceiling = lvl.define_material("Levels/Minus0/Ceiling", (0.25, 0.26, 0.3), smoothness=0.0,
                                  texture="Textures/CeilingTile.png", tiling=(0.5, 0.5))
    panel = lvl.define_material("Levels/Minus0/ColdPanel", (0.6, 0.7, 0.85), smoothness=0.5,
                                emission=(0.35, 0.5, 0.8))

    plan = lvl.plan(PLAN, cell=2.0)
    # The spawn cells, north to south: each player looks along open floor, the side ones across the lit
    # spawn row, not into the wall beside the cell.
    spawns = lvl.points("Spawn Points", "Spawn Point", plan.at("S"), tag="Respawn", y=0.05, rot_y=[0, 90, 0, -90, 90])
    items = lvl.points("Item Spawn Points", "Item Point", plan.at("i"), y=0.3)
    # Wall items hang on the side walls of the south corridor, facing into it.
    wall_points = lvl.points("Item Wall Spawn Points", "Wall Point",
                             [(x, 1.2, z - 0.85) for x, z in plan.at("W")], rot_y=0)
    wander = lvl.points("WanderPoints", "Wander Point", plan.at("wSi"), tag="WanderPoints")
    entity_points = lvl.points("Entity Spawn Points", "Entity Point", plan.at("w")[:2])

    lvl.add(lvl.standard_objects(
        spawner(item_points=items, wall_points=wall_points, max_items=8,
                entities=["Duller"], entity_points=entity_points, max_entities=0),
        background=(0.02, 0.025, 0.035), far_clip=60))
    lvl.add([spawns, items, wall_points, wander, entity_points])

    door_x, door_z = plan.at("D")[0]
    lvl.add(lvl.exit_door((door_x, 0, door_z + 0.85), 180, ["Level 0", "Level 1"]))
    nx, nz = plan.at("N")[0]
    lvl.add(lvl.noclip_point((nx - 0.75, 0, nz), 90, ["Level 0", "Level 1"]))

    hum = lvl.define_sound("Levels/Minus0Ambience", base_hz=49, partials=(1.0, 0.35, 0.0, 0.12), noise=0.25,
                           pulse_hz=0.25, seed=40)
    lvl.add(lvl.music(hum, volume=0.35))
    lvl.add(lvl.render_settings((0.14, 0.17, 0.24)))
    lvl.add(lvl.volumes({"exposure": -0.2, "contrast": 18, "saturation": -35, "filter": (0.85, 0.92, 1.0),
                         "bloom": (0.9, 0.45, (0.7, 0.8, 1.0)), "vignette": (0.45, 0.5)}))

    w, d = plan.size()
    rooms = [lvl.floor("Floor", (0, 0), (w, d), carpet, tile=12.0),
             lvl.ceiling("Ceiling", (0, 0), (w, d), HEIGHT, ceiling, tile=12.0)]
    rooms += plan.walls("Wall", HEIGHT, concrete)
    lvl.group("Rooms", rooms)

    # Cold panels where the plan marks them, and one over the spawn.
    lamps = plan.at("L") + [plan.pos(9, 11)]
    lights = [lvl.ceiling_light((x, HEIGHT - 0.02, z), light_color=(0.55, 0.68, 1.0), intensity=1.5,
                                light_range=8.0, panel_mat=panel) for x, z in lamps]
    lvl.group("Ceiling Lights", lights)
    return lvl
