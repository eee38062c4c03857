"""Level 3: an underground service garage. A long concrete corridor under
sodium lamps, pipes along its ceiling, and four car rooms off its north side,
each behind its own door. A player's car is parked in the nearest free room
when the round starts, and only the doors of rooms that hold a car open; in a
car the horn key is the sleep key, which wakes everyone in it in "Level 69".
The exit door is at the east end of the corridor, a no-clip gap at the west
end behind the last pipes."""
from scene import CARS, Level, color, component, spawner, template, vec

import ambience_and_surfaces as surfaces

NAME = "Level 3"

HEIGHT = 3.6
CORRIDOR = (-22.0, 22.0, -3.0, 3.0)      # x0, x1, z0, z1
ROOM_DEPTH = 12.0                       # car rooms run from the corridor's north wall to z = 3 + 12
ROOM_CENTRES = (-15.0, -5.0, 5.0, 15.0)  # one car room each, 10 m wide
WALL = 0.2


def materials(lvl):
    return {
        "concrete": lvl.define_material("Levels/Level3/Concrete", (0.78, 0.76, 0.72), smoothness=0.05,
                                        texture=surfaces.texture(lvl, "Level3Concrete"), tiling=(0.35, 0.35)),
        "floor": lvl.define_material("Levels/Level3/Asphalt", (0.9, 0.9, 0.9), smoothness=0.15,
                                     texture=surfaces.texture(lvl, "Level3Asphalt"), tiling=(0.25, 0.25)),
        "ceiling": lvl.define_material("Levels/Level3/Ceiling", (0.35, 0.34, 0.33), smoothness=0.0,
                                       texture=surfaces.texture(lvl, "Level3Concrete"), tiling=(0.5, 0.5)),
        "pipe": lvl.define_material("Levels/Level3/Pipe", (0.42, 0.36, 0.28), smoothness=0.55, metallic=0.7),
        "stripe": lvl.define_material("Levels/Level3/BayStripe", (0.9, 0.72, 0.1), smoothness=0.2),
        "lamp": lvl.define_material("Levels/Level3/SodiumLamp", (1.0, 0.7, 0.35), smoothness=0.5,
                                    emission=(1.0, 0.55, 0.18)),
        "tube": lvl.define_material("Levels/Level3/RoomTube", (0.9, 0.95, 1.0), smoothness=0.5,
                                    emission=(0.8, 0.9, 1.0)),
    }


def corridor(lvl, m):
    x0, x1, z0, z1 = CORRIDOR
    width, depth = x1 - x0, z1 - z0
    parts = [lvl.floor("Corridor Floor", (0, 0), (width, depth), m["floor"], tile=11.0),
             lvl.ceiling("Corridor Ceiling", (0, 0), (width, depth), HEIGHT, m["ceiling"], tile=11.0),
             lvl.wall("Corridor Wall South", (x0, z0), (x1, z0), HEIGHT, m["concrete"]),
             lvl.wall("Corridor Wall North", (x0, z1), (x1, z1), HEIGHT, m["concrete"]),
             lvl.wall("Corridor Wall East", (x1, z0), (x1, z1), HEIGHT, m["concrete"]),
             lvl.wall("Corridor Wall West", (x0, z0), (x0, z1), HEIGHT, m["concrete"])]
    # Two pipes along the south wall under the ceiling, one over the north wall.
    for i, (z, y, d) in enumerate(((z0 + 0.35, HEIGHT - 0.3, 0.3), (z0 + 0.8, HEIGHT - 0.25, 0.18),
                                   (z1 - 0.3, HEIGHT - 0.35, 0.22)), 1):
        parts.append(lvl.obj("Pipe %d" % i, pos=(0, y, z), rot=(0, 0, 90), components=[
            component("MeshFilter", mesh="Cylinder", size=vec(d, width - 0.4, d)),
            component("MeshRenderer", materials=[{"asset": "Materials/%s.material.json" % m["pipe"]}])]))
    # Junction boxes on the south wall.
    for i, x in enumerate((-18.0, -6.0, 6.0, 18.0), 1):
        parts.append(lvl.box("Junction Box %d" % i, (x, 1.5, z0 + 0.25), (0.9, 1.2, 0.3), m["pipe"]))
    return lvl.obj("Corridor", children=parts)


def car_room(lvl, m, index, xc):
    """Room `index` (from 1) centred at x = xc north of the corridor: walls, floor, ceiling, bay stripes and light."""
    z0, z1 = CORRIDOR[3], CORRIDOR[3] + ROOM_DEPTH
    x0, x1 = xc - 5.0, xc + 5.0
    name = "Car Room %d" % index
    parts = [lvl.floor(name + " Floor", (xc, (z0 + z1) / 2), (10.0, ROOM_DEPTH), m["floor"], tile=10.0),
             lvl.ceiling(name + " Ceiling", (xc, (z0 + z1) / 2), (10.0, ROOM_DEPTH), HEIGHT, m["ceiling"], tile=12.0),
             lvl.wall(name + " Wall North", (x0, z1), (x1, z1), HEIGHT, m["concrete"]),
             lvl.wall(name + " Wall West", (x0, z0), (x0, z1), HEIGHT, m["concrete"])]
    if index == len(ROOM_CENTRES):
        # Neighbouring rooms share a wall; the last one closes the row.
        parts.append(lvl.wall(name + " Wall East", (x1, z0), (x1, z1), HEIGHT, m["concrete"]))
    for side, x in (("Left", xc - 1.9), ("Right", xc + 1.9)):
        parts.append(lvl.box("%s Bay Stripe %s" % (name, side), (x, 0.005, 10.0), (0.12, 0.01, 6.0), m["stripe"],
                             collider=False))
    parts.append(lvl.box(name + " Wheel Stop", (xc, 0.08, z1 - 1.2), (2.2, 0.16, 0.25), m["stripe"]))
    parts.append(lvl.ceiling_light((xc, HEIGHT - 0.02, 9.0), light_color=(0.8, 0.9, 1.0), intensity=1.3,
                                   light_range=9.0, panel=(2.4, 0.05, 0.2), panel_mat=m["tube"],
                                   name=name + " Tube"))
    return lvl.obj(name, children=parts)


def car_room_doors(lvl):
    """For each room: its door from the corridor (locked until the room holds a car) and the way back out.
    Returns (the doors of the spawner's list, every door object, the teleport targets)."""
    listed, doors, targets = [], [], []
    wall_z = CORRIDOR[3]
    for i, xc in enumerate(ROOM_CENTRES, 1):
        x = xc - 2.5
        inside = lvl.obj("Car Room %d Entrance" % i, pos=(x, 0.05, wall_z + 1.4), rot=(0, 0, 0))
        outside = lvl.obj("Car Room %d Exit To Corridor" % i, pos=(x, 0.05, wall_z - 1.4), rot=(0, 180, 0))
        door_in = lvl.door((x, 0, wall_z - WALL / 2 - 0.07), 180, inside, name="Car Room %d Door" % i, locked=True)
        door_out = lvl.door((x, 0, wall_z + WALL / 2 + 0.07), 0, outside, name="Car Room %d Way Out" % i)
        listed.append(door_in)
        doors += [door_in, door_out]
        targets += [inside, outside]
    return listed, doors, targets


def build():
    lvl = Level(NAME)
    m = materials(lvl)
    x0, x1, z0, z1 = CORRIDOR

    spawns = lvl.points("Spawn Points", "Spawn Point",
                        [(x, z) for x in (-12.0, -4.0, 4.0, 12.0) for z in (-1.2,)] + [(-8.0, 1.2), (8.0, 1.2)],
                        tag="Respawn", y=0.05, rot_y=[90, 90, -90, -90, 90, -90])
    items = lvl.points("Item Spawn Points", "Item Point",
                       [(-20.0, -1.5), (-16.0, 1.5), (-9.5, -2.0), (-1.0, 1.8), (1.5, -2.2), (10.0, 2.0),
                        (16.5, -1.6), (20.0, 1.4), (-18.0, 13.5), (-2.0, 13.5), (8.0, 13.5), (12.0, 5.0)], y=0.3)
    wall_points = lvl.points("Item Wall Spawn Points", "Wall Point",
                             [(-10.0, 1.2, z0 + WALL / 2 + 0.05), (10.0, 1.2, z0 + WALL / 2 + 0.05)], rot_y=0)
    wander = lvl.points("WanderPoints", "Wander Point", [(-19.0, 0.0), (-7.0, 0.0), (7.0, 0.0), (19.0, 0.0)],
                        tag="WanderPoints")
    cars = lvl.points("Car Spawn Points", "Car Point", [(xc, 0.3, 10.0) for xc in ROOM_CENTRES], rot_y=180)
    listed, doors, targets = car_room_doors(lvl)

    # The spawner locks and opens the doors through their items.
    fields = spawner(item_points=items, wall_points=wall_points, max_items=8, vehicles=CARS, vehicle_points=cars,
                     car_room_doors=listed)
    standard = lvl.standard_objects(fields, background=(0.03, 0.022, 0.015), far_clip=80)
    # Before the player spawns, the view looks down the corridor from its west end.
    next(o for o in standard if o["name"] == "Spectator")["transform"] = {"p": vec(-19, 0, 0), "r": vec(0, 90, 0)}
    lvl.add(standard)
    lvl.add([spawns, items, wall_points, wander, cars])
    lvl.group("Car Room Doors", doors + targets)

    lvl.add(lvl.exit_door((x1 - WALL / 2 - 0.07, 0, 0), -90, ["Level 4", "Level 6", "Level 12"]))
    lvl.add(lvl.noclip_point((x0 + 0.8, 0, -1.8), 90, ["Level 4", "Level 6", "Level 12"]))
    lvl.add(lvl.music(surfaces.sound(lvl, "Level3GarageHum"), volume=0.45))

    lvl.add(lvl.render_settings((0.16, 0.13, 0.1)))
    lvl.add(lvl.volumes({"exposure": -0.3, "contrast": 16, "saturation": -25, "filter": (1.0, 0.9, 0.78),
                         "bloom": (0.85, 0.55, (1.0, 0.7, 0.4)), "vignette": (0.4, 0.5)}))

    rooms = [corridor(lvl, m)] + [car_room(lvl, m, i, xc) for i, xc in enumerate(ROOM_CENTRES, 1)]
    lvl.group("Rooms", rooms)
    lamps = [lvl.ceiling_light((x, HEIGHT - 0.02, 0.0), light_color=(1.0, 0.62, 0.28), intensity=1.25,
                               light_range=8.0, panel=(0.5, 0.12, 0.5), panel_mat=m["lamp"], name="Sodium Lamp")
             for x in (-19.0, -13.0, -7.0, -1.0, 5.0, 11.0, 17.0)]
    lvl.group("Ceiling Lights", lamps)
    return lvl
