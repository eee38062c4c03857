"""Level 2: long, dark maintenance tunnels. Rusted metal walls lined with
pipes, a low ceiling, a grated floor and a few dim orange lamps far apart;
steam and machinery rumble in the walls. A Smiler waits in the dark side
rooms. The exit door ends the long east tunnel; a no-clip gap hides at the
bottom of the south-west dead end."""
from scene import Level, mesh, spawner

NAME = "Level 2"

# 2 m cells; north is up. S spawn, i item, w wander, e monster start, L lamp,
# D the exit door (against the north wall), N the no-clip point (against the west wall).
PLAN = """
##########################
#L..i.....L.....w...L..iD#
#.######.#######.#######.#
#.#....#.#.i...#.#.....#.#
#.#.e..#.#..L..#.#..i..#.#
#.#i...#.#.....#.#.L...#.#
#.##.###.###.###.###.###.#
#L...w....S.S.S...w.....L#
#.##.###.###.###.###.###.#
#.#....#.#.....#.#..i..#.#
#.#.L..#.#..e..#.#..L..#.#
#.#.i..#.#..i..#.#.....#.#
#.######.#######.#######.#
#N...L...w.......L....i.L#
##########################
"""

HEIGHT = 2.4


def build():
    lvl = Level(NAME)
    rust_tex = lvl.define_texture("Levels/Level2Rust", "stripes", ((0.16, 0.09, 0.05), (0.42, 0.26, 0.14)),
                                  seed=21)
    grate_tex = lvl.define_texture("Levels/Level2Grate", "checker", ((0.05, 0.05, 0.05), (0.3, 0.28, 0.25)),
                                   seed=22, scale=16)
    metal = lvl.define_material("Levels/Level2/RustedMetal", (1, 1, 1), smoothness=0.35, metallic=0.6,
                                texture=rust_tex, tiling=(0.8, 0.8))
    grate = lvl.define_material("Levels/Level2/Grate", (1, 1, 1), smoothness=0.4, metallic=0.7,
                                texture=grate_tex, tiling=(0.5, 0.5))
    pipe = lvl.define_material("Levels/Level2/Pipe", (0.3, 0.28, 0.25), smoothness=0.55, metallic=0.8)
    lamp = lvl.define_material("Levels/Level2/Lamp", (1.0, 0.6, 0.25), smoothness=0.5, emission=(1.0, 0.5, 0.15))

    plan = lvl.plan(PLAN, cell=2.0)
    w, d = plan.size()
    # The spawns stand in the one-cell middle tunnel: face along it, east, not into its wall.
    spawns = lvl.points("Spawn Points", "Spawn Point", plan.at("S"), tag="Respawn", y=0.05, rot_y=90)
    items = lvl.points("Item Spawn Points", "Item Point", plan.at("i"), y=0.3)
    # Wall items hang on the north wall of the long middle tunnel, between its openings.
    wall_points = lvl.points("Item Wall Spawn Points", "Wall Point",
                             [(plan.pos(c, 6)[0], 1.2, 0.85) for c in (6, 10, 14, 18, 22)], rot_y=180)
    wander = lvl.points("WanderPoints", "Wander Point", plan.at("wLe"), tag="WanderPoints")
    entity_points = lvl.points("Entity Spawn Points", "Entity Point", plan.at("e"))

    lvl.add(lvl.standard_objects(
        spawner(item_points=items, wall_points=wall_points, max_items=8,
                entities=["Smiler"], entity_points=entity_points, max_entities=1),
        background=(0.01, 0.008, 0.005), far_clip=50))
    lvl.add([spawns, items, wall_points, wander, entity_points])

    dx, dz = plan.at("D")[0]
    lvl.add(lvl.exit_door((dx, 0, dz + 0.85), 180, ["Level 3", "Level 4", "Level 6"]))
    nx, nz = plan.at("N")[0]
    lvl.add(lvl.noclip_point((nx - 0.75, 0, nz), 90, ["Level 3", "Level 6"]))

    rumble = lvl.define_sound("Levels/Level2Ambience", base_hz=36, partials=(1.0, 0.6, 0.3, 0.0, 0.15), noise=0.45,
                              pulse_hz=0.5, seed=202)
    lvl.add(lvl.music(rumble, volume=0.4))
    lvl.add(lvl.render_settings((0.2, 0.12, 0.07)))
    lvl.add(lvl.volumes({"exposure": 0.2, "contrast": 25, "saturation": 10, "filter": (1.0, 0.85, 0.7),
                         "bloom": (0.8, 0.7, (1.0, 0.6, 0.3)), "vignette": (0.55, 0.55)}))

    rooms = [lvl.floor("Floor", (0, 0), (w, d), grate, tile=13.0),
             lvl.ceiling("Ceiling", (0, 0), (w, d), HEIGHT, metal, tile=13.0)]
    rooms += plan.walls("Wall", HEIGHT, metal)
    # Pipes run along the top of the middle tunnel's walls.
    for i, z in enumerate((1.2, -1.2), 1):
        rooms.append(lvl.obj("Pipe %d" % i, pos=(0, HEIGHT - 0.3, z - (0.15 if z > 0 else -0.15)), rot=(0, 0, 90),
                             components=mesh("Cylinder", (0.25, w - 4.0, 0.25), pipe)))
    lvl.group("Rooms", rooms)

    # A lamp over the spawn and every few metres of the middle tunnel, and the marked ones.
    lamps = plan.at("L") + [plan.pos(c, 7) for c in range(4, plan.width - 4, 4)]
    lights = [lvl.ceiling_light((x, HEIGHT - 0.02, z), light_color=(1.0, 0.55, 0.22), intensity=2.2,
                                light_range=7.0, panel=(0.3, 0.1, 0.3), panel_mat=lamp, name="Lamp")
              for x, z in lamps]
    lvl.group("Ceiling Lights", lights)
    return lvl
