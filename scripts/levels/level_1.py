"""Level 1: a vast, harshly lit concrete storage hall. Bare grey concrete on
every side, a high ceiling on a grid of thick square columns, rows of
stacked crates to hide behind, white strip lights buzzing overhead. Two
Dullers wander the aisles. The exit door is in the loading bay at the far
east end; a no-clip gap hides behind the crates in the north-west corner."""
from scene import Level, spawner

NAME = "Level 1"

# 3 m cells; north is up. S spawn, i item, W wall item (on the north or south wall),
# w wander, e monster start, C crate stack, P column, D exit door (east wall), N no-clip point.
PLAN = """
####################
#N.CC..W.....W...i.#
#..CC.P...P...P....#
#i.......CC..w...w.#
#.P...P...P..CCP...#
#.....CC.....CC....D
#SS.P.CC..P..e.P...#
#SS.......w...i....#
#.P.CC..P.CC..P..CC#
#i..CC....CCe.w..CC#
#......W.....W...i.#
####################
"""

HEIGHT = 5.0
CELL = 3.0


def build():
    lvl = Level(NAME)
    concrete_tex = lvl.define_texture("Levels/Level1Concrete", "noise", ((0.42, 0.42, 0.4), (0.72, 0.72, 0.7)),
                                      seed=11)
    slab_tex = lvl.define_texture("Levels/Level1Slab", "tiles", ((0.3, 0.3, 0.29), (0.62, 0.62, 0.6)),
                                  seed=12, scale=4)
    crate_tex = lvl.define_texture("Levels/Level1Crate", "planks", ((0.35, 0.27, 0.16), (0.7, 0.56, 0.36)),
                                   seed=13)
    walls = lvl.define_material("Levels/Level1/Concrete", (1, 1, 1), smoothness=0.05, texture=concrete_tex,
                                tiling=(0.5, 0.5))
    floor = lvl.define_material("Levels/Level1/Floor", (1, 1, 1), smoothness=0.15, texture=slab_tex,
                                tiling=(0.33, 0.33))
    crate = lvl.define_material("Levels/Level1/Crate", (1, 1, 1), smoothness=0.05, texture=crate_tex)
    strip = lvl.define_material("Levels/Level1/StripLight", (0.95, 0.97, 1.0), smoothness=0.6,
                                emission=(1.0, 1.0, 1.0))

    plan = lvl.plan(PLAN, cell=CELL)
    w, d = plan.size()
    spawns = lvl.points("Spawn Points", "Spawn Point", plan.at("S"), tag="Respawn", y=0.05, rot_y=90)
    items = lvl.points("Item Spawn Points", "Item Point", plan.at("i"), y=0.3)
    wall_spots = [(x, 1.2, (d / 2 - CELL - 0.15) if z > 0 else (-d / 2 + CELL + 0.15)) for x, z in plan.at("W")]
    wall_points = lvl.points("Item Wall Spawn Points", "Wall Point", wall_spots,
                             rot_y=[180 if p[2] > 0 else 0 for p in wall_spots])
    # The Dullers keep to the aisles east of the wake-up corner, further from it than they see.
    far_east = plan.pos(9, 0)[0]
    wander = lvl.points("WanderPoints", "Wander Point", [p for p in plan.at("wie") if p[0] >= far_east],
                        tag="WanderPoints")
    entity_points = lvl.points("Entity Spawn Points", "Entity Point", plan.at("e"))

    lvl.add(lvl.standard_objects(
        spawner(item_points=items, wall_points=wall_points, max_items=10,
                entities=["Duller"], entity_points=entity_points, max_entities=2),
        background=(0.6, 0.62, 0.65), far_clip=150))
    lvl.add([spawns, items, wall_points, wander, entity_points])

    dx, dz = plan.at("D")[0]
    lvl.add(lvl.exit_door((dx - CELL / 2 - 0.15 + 0.0, 0, dz), 270, ["Level 2", "Level 4", "The Hub"]))
    nx, nz = plan.at("N")[0]
    lvl.add(lvl.noclip_point((nx, 0, nz + CELL / 2 - 0.2), 180, ["Level 2", "The Hub"]))

    hum = lvl.define_sound("Levels/Level1Ambience", base_hz=60, partials=(0.4, 1.0, 0.2, 0.35, 0.1), noise=0.08,
                           hum_hz=120, seed=101)
    lvl.add(lvl.music(hum, volume=0.3))
    lvl.add(lvl.render_settings((0.42, 0.43, 0.45)))
    lvl.add(lvl.volumes({"exposure": 0.0, "contrast": 20, "saturation": -45, "filter": (0.95, 0.98, 1.0),
                         "bloom": (0.85, 0.6, (0.95, 0.97, 1.0)), "vignette": (0.2, 0.4)}))

    rooms = [lvl.floor("Floor", (0, 0), (w, d), floor, tile=15.0),
             lvl.ceiling("Ceiling", (0, 0), (w, d), HEIGHT, walls, tile=15.0)]
    # The door cell "D" is part of the east wall.
    rooms += plan.walls("Wall", HEIGHT, walls, wall_chars="#D")
    rooms += [lvl.pillar("Column %d" % i, x, z, 1.2, HEIGHT, walls) for i, (x, z) in enumerate(plan.at("P"), 1)]
    # Crates stand in stacks of two to three, a little crooked.
    for i, (x, z) in enumerate(plan.at("C"), 1):
        high = 1.4 * (2 + i % 2)
        rooms.append(lvl.box("Crates %d" % i, (x, high / 2, z), (2.6, high, 2.6), crate, rot=(0, (i * 7) % 11 - 5, 0)))
    lvl.group("Rooms", rooms)

    lights = []
    for r in range(1, plan.depth - 1, 2):
        for c in range(2, plan.width - 1, 3):
            x, z = plan.pos(c, r)
            lights.append(lvl.ceiling_light((x, HEIGHT - 0.03, z), light_color=(0.92, 0.96, 1.0), intensity=1.4,
                                            light_range=11, panel=(2.4, 0.06, 0.25), panel_mat=strip,
                                            name="Strip Light"))
    lvl.group("Ceiling Lights", lights)
    return lvl
