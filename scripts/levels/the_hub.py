"""The Hub: a calm, grand atrium between the levels. Cream and teal marble
under a lofty, warmly lit ceiling, a raised plinth in the middle ringed by
columns, benches, and a parking strip along the south wall where the
players' cars appear. No monsters. Exit doors in the north, east and west
walls each lead on to another level."""
from scene import CARS, Level, spawner

NAME = "The Hub"

SIZE = 48.0
HEIGHT = 12.0
NEXT = ["Level 1", "Level 3", "Level 69"]


def build():
    lvl = Level(NAME)
    half = SIZE / 2
    marble_tex = lvl.define_texture("Levels/HubMarble", "checker", ((0.16, 0.42, 0.42), (0.93, 0.88, 0.78)),
                                    seed=71, scale=4)
    plaster_tex = lvl.define_texture("Levels/HubPlaster", "bricks", ((0.7, 0.62, 0.5), (0.96, 0.91, 0.82)),
                                     seed=72, scale=8)
    asphalt_tex = lvl.define_texture("Levels/HubAsphalt", "noise", ((0.08, 0.08, 0.09), (0.3, 0.3, 0.32)),
                                     seed=73)
    marble = lvl.define_material("Levels/Hub/Marble", (1, 1, 1), smoothness=0.7, texture=marble_tex,
                                 tiling=(0.25, 0.25))
    plaster = lvl.define_material("Levels/Hub/Plaster", (1, 1, 1), smoothness=0.1, texture=plaster_tex,
                                  tiling=(0.3, 0.3))
    asphalt = lvl.define_material("Levels/Hub/Asphalt", (1, 1, 1), smoothness=0.2, texture=asphalt_tex,
                                  tiling=(0.5, 0.5))
    teal = lvl.define_material("Levels/Hub/Teal", (0.1, 0.45, 0.45), smoothness=0.6)
    brass = lvl.define_material("Levels/Hub/Brass", (0.8, 0.62, 0.3), smoothness=0.7, metallic=0.9)
    glow = lvl.define_material("Levels/Hub/Lantern", (1.0, 0.9, 0.7), smoothness=0.5, emission=(1.0, 0.85, 0.6))

    spawns = lvl.points("Spawn Points", "Spawn Point",
                        [(-6, -6), (0, -5), (6, -6), (-8, 0), (8, 0), (-6, 6), (6, 6), (0, 8)], tag="Respawn",
                        y=0.05, rot_y=[45, 0, 315, 90, 270, 135, 225, 180])
    items = lvl.points("Item Spawn Points", "Item Point",
                       [(-18, 18), (18, 18), (-18, 4), (18, 4), (-10, 14), (10, 14), (0, 16), (-14, -6), (14, -6)],
                       y=0.3)
    wall_points = lvl.points("Item Wall Spawn Points", "Wall Point",
                             [(-half + 0.35, 1.2, 10), (half - 0.35, 1.2, 10)], rot_y=[90, 270])
    wander = lvl.points("WanderPoints", "Wander Point", [(-12, 12), (12, 12), (-12, -4), (12, -4), (0, 14)],
                        tag="WanderPoints")
    car_points = lvl.points("Vehicle Spawn Points", "Vehicle Point",
                            [(-15, -19), (-5, -19), (5, -19), (15, -19)], y=0.3, rot_y=0)

    lvl.add(lvl.standard_objects(
        spawner(item_points=items, wall_points=wall_points, max_items=6,
                items=["Flashlight", "AlmondWater", "Chips", "HealthKit"],
                vehicles=CARS, vehicle_points=car_points),
        background=(0.35, 0.3, 0.25), far_clip=160))
    lvl.add([spawns, items, wall_points, wander, car_points])

    lvl.add(lvl.exit_door((0, 0, half - 0.25), 180, NEXT, name="ExitDoor North"))
    lvl.add(lvl.exit_door((half - 0.25, 0, 12), 270, NEXT, name="ExitDoor East"))
    lvl.add(lvl.exit_door((-half + 0.25, 0, 12), 90, NEXT, name="ExitDoor West"))

    pad = lvl.define_sound("Levels/HubAmbience", base_hz=110, partials=(1.0, 0.0, 0.5, 0.3, 0.25), noise=0.03,
                           pulse_hz=0.125, seed=7)
    lvl.add(lvl.music(pad, volume=0.3))
    lvl.add(lvl.render_settings((0.55, 0.5, 0.42)))
    lvl.add(lvl.volumes({"exposure": 0.1, "contrast": 6, "saturation": 18, "filter": (1.0, 0.96, 0.88),
                         "bloom": (0.9, 0.5, (1.0, 0.9, 0.7)), "vignette": (0.2, 0.4)}))

    rooms = [lvl.floor("Floor", (0, 4), (SIZE, SIZE - 8), marble, tile=12.0),
             lvl.floor("Parking", (0, -half + 4), (SIZE, 8), asphalt, tile=12.0),
             lvl.ceiling("Ceiling", (0, 0), (SIZE, SIZE), HEIGHT, plaster, tile=12.0)]
    sides = {"North": ((-half, half), (half, half)), "South": ((-half, -half), (half, -half)),
             "East": ((half, -half), (half, half)), "West": ((-half, -half), (-half, half))}
    for side, (a, b) in sides.items():
        rooms.append(lvl.wall("Wall " + side, a, b, HEIGHT, plaster, thickness=0.4))
    # Door frames of brass around each exit.
    for name, (x, z, along_x) in {"North": (0, half - 0.3, True), "East": (half - 0.3, 12, False),
                                  "West": (-half + 0.3, 12, False)}.items():
        for s in (-1, 1):
            px, pz = (x + s * 0.75, z) if along_x else (x, z + s * 0.75)
            rooms.append(lvl.box("Door Frame %s %d" % (name, (s + 3) // 2), (px, 1.3, pz), (0.3, 2.6, 0.3), brass))
    # The plinth and its ring of columns.
    rooms.append(lvl.cylinder("Plinth", (0, 0.4, 2), (6, 0.8, 6), teal))
    rooms.append(lvl.cylinder("Plinth Top", (0, 1.0, 2), (2.5, 0.4, 2.5), brass))
    for i in range(8):
        x, z = [(-7, -5), (0, -7), (7, -5), (9, 2), (7, 9), (0, 11), (-7, 9), (-9, 2)][i]
        rooms.append(lvl.cylinder("Column %d" % (i + 1), (x, HEIGHT / 2, z), (1.1, HEIGHT, 1.1), plaster))
    # Benches facing the plinth, and a kerb in front of the parking strip.
    for i, (x, z, r) in enumerate([(-14, 2, 90), (14, 2, 90), (-4, 16, 0), (4, 16, 0)], 1):
        rooms.append(lvl.box("Bench %d" % i, (x, 0.25, z), (2.4, 0.5, 0.7), teal, rot=(0, r, 0)))
    lvl.group("Rooms", rooms)

    lights = []
    for i, (x, z) in enumerate([(-14, 14), (0, 14), (14, 14), (-14, 0), (14, 0), (-14, -14), (0, -14),
                                (14, -14), (0, 2)], 1):
        lights.append(lvl.ceiling_light((x, HEIGHT - 2.5, z), light_color=(1.0, 0.88, 0.7), intensity=1.6,
                                        light_range=20, panel=(0.8, 0.8, 0.8), panel_mat=glow, name="Lantern"))
    lvl.group("Lanterns", lights)
    return lvl
