"""Level Fun =): a party that nobody left. A bright hall with confetti-yellow
walls and a pink and teal checkered floor, party tables with cakes, balloons
in bunches along the walls and streamers under the ceiling; a music box plays
the same bright tune over and over. The Partygoers are the hosts. The stage
room to the north holds the exit door; the narrow west room a no-clip gap."""
import random

from exits import NEXT_LEVELS
from level_assets import sound, texture
from scene import Level, mesh, spawner

NAME = "Level Fun =)"

# 2 m cells; north is up. S spawn, i item, w wander, E monster point (also wandered to; in the
# stage room, so the hosts start out of sight of the hall), T party table, L light, D the exit door
# (against the north wall), N the no-clip point (against the north wall). The players wake in the
# cloakroom south of the hall: its only way in turns a corner behind the wall at its east end, so
# no line from the hall, where the hosts wander, reaches a spawn point. The cloakroom holds no
# item or wander point, so no round leads a host in there.
PLAN = """
###################
#N.#.....D.....#.i#
#..#.E.......E.#..#
#i.#....L...L..#..#
##.######.######.##
#L.i....L....i..L.#
#..T...T...T...T..#
#......w.....w....#
#i...............i#
#..T...T....T...T.#
#....w.......w....#
#L.......L.......L#
################.##
#.............#...#
#..S..S..S..S.#.L.#
#L.....L.......L..#
###################
"""
# The cloakroom adds four rows south of the hall; the plan's centre moves with them, so the
# hall and the stage room keep their places.
ORIGIN = (0.0, -4.0)

HEIGHT = 3.4
BALLOON_COLOURS = ("Red", "Blue", "Green", "Purple", "Orange")


def build():
    lvl = Level(NAME)
    walls = lvl.define_material("Levels/LevelFun/Confetti", (1, 1, 1), smoothness=0.15,
                                texture=texture(lvl, "LevelFunConfetti.png"), tiling=(0.5, 0.5))
    floor = lvl.define_material("Levels/LevelFun/Checker", (1, 1, 1), smoothness=0.45,
                                texture=texture(lvl, "LevelFunFloor.png"), tiling=(0.25, 0.25))
    ceiling = lvl.define_material("Levels/LevelFun/Ceiling", (1.0, 0.95, 0.85), smoothness=0.05,
                                  texture="Textures/CeilingTile.png", tiling=(0.5, 0.5))
    panel = lvl.define_material("Levels/LevelFun/Panel", (1.0, 0.97, 0.9), smoothness=0.5,
                                emission=(1.0, 0.95, 0.85))
    cloth = lvl.define_material("Levels/LevelFun/TableCloth", (0.95, 0.95, 0.98), smoothness=0.1)
    cake = lvl.define_material("Levels/LevelFun/Cake", (0.98, 0.72, 0.8), smoothness=0.3)
    balloons = {c: lvl.define_material("Levels/LevelFun/Balloon" + c, rgb, smoothness=0.8)
                for c, rgb in zip(BALLOON_COLOURS, ((0.95, 0.15, 0.2), (0.15, 0.45, 0.95), (0.2, 0.8, 0.3),
                                                    (0.6, 0.2, 0.85), (1.0, 0.55, 0.1)))}
    string = lvl.define_material("Levels/LevelFun/String", (0.9, 0.9, 0.9), smoothness=0.1)

    plan = lvl.plan(PLAN, cell=2.0, origin=ORIGIN)
    # The players wake facing east, down the cloakroom towards its way out.
    spawns = lvl.points("Spawn Points", "Spawn Point", plan.at("S"), tag="Respawn", y=0.05, rot_y=90)
    items = lvl.points("Item Spawn Points", "Item Point", plan.at("i"), y=0.3)
    wander = lvl.points("WanderPoints", "Wander Point", plan.at("wEi"), tag="WanderPoints")
    entity_points = lvl.points("Entity Spawn Points", "Entity Point", plan.at("E"))

    lvl.add(lvl.standard_objects(
        spawner(item_points=items, max_items=8, entities=["Partygoer"], entity_points=entity_points,
                max_entities=2),
        background=(0.3, 0.25, 0.2), far_clip=80))
    lvl.add([spawns, items, wander, entity_points])

    door_x, door_z = plan.at("D")[0]
    lvl.add(lvl.exit_door((door_x, 0, door_z + 0.85), 180, NEXT_LEVELS[NAME]))
    nx, nz = plan.at("N")[0]
    lvl.add(lvl.noclip_point((nx, 0, nz + 0.75), 180, NEXT_LEVELS[NAME]))

    lvl.add(lvl.render_settings((0.45, 0.4, 0.38)))
    lvl.add(lvl.volumes({"exposure": 0.15, "contrast": 8, "saturation": 30, "filter": (1.0, 0.97, 0.95),
                         "bloom": (0.8, 0.6, (1.0, 0.8, 0.9)), "vignette": (0.2, 0.4)}))
    lvl.add(lvl.music(sound(lvl, "LevelFunTune.wav"), volume=0.5))

    w, d = plan.size()
    rooms = [lvl.floor("Floor", plan.center(), (w, d), floor, tile=12.0),
             lvl.ceiling("Ceiling", plan.center(), (w, d), HEIGHT, ceiling, tile=12.0)]
    rooms += plan.walls("Wall", HEIGHT, walls)
    lvl.group("Rooms", rooms)

    lvl.group("Party Tables", [_table(lvl, n, x, z, cloth, cake) for n, (x, z) in enumerate(plan.at("T"), 1)])
    lvl.group("Balloons", _balloons(lvl, plan, balloons, string))
    lvl.group("Streamers", _streamers(lvl, w, balloons))

    lights = [lvl.ceiling_light((x, HEIGHT - 0.02, z), light_color=(1.0, 0.95, 0.85), intensity=1.3,
                                light_range=9.0, panel_mat=panel) for x, z in plan.at("L")]
    sx, sz = plan.at("D")[0]
    lights += [lvl.point_light("Stage Light Pink", (sx - 4, 2.8, sz - 3), (1.0, 0.3, 0.7), 1.2, 8),
               lvl.point_light("Stage Light Cyan", (sx + 4, 2.8, sz - 3), (0.3, 0.9, 1.0), 1.2, 8)]
    lvl.group("Lights", lights)
    return lvl


def _table(lvl, n, x, z, cloth, cake):
    return lvl.obj("Party Table %d" % n, pos=(x, 0, z), children=[
        lvl.box("Top", (0, 0.38, 0), (1.8, 0.76, 1.0), cloth),
        lvl.cylinder("Cake", (0, 0.9, 0), (0.45, 0.28, 0.45), cake, collider=False)])


def _balloons(lvl, plan, colours, string):
    """Bunches of three balloons on strings in every third free cell beside a wall."""
    rng = random.Random(15)
    names = sorted(colours)
    spots = [plan.pos(c, r) for r, line in enumerate(plan.rows) for c, ch in enumerate(line)
             if ch == "." and _beside_wall(plan, c, r)]
    out = []
    for n, (x, z) in enumerate(spots[::3], 1):
        bunch = []
        for k in range(3):
            ox, oz = rng.uniform(-0.35, 0.35), rng.uniform(-0.35, 0.35)
            top = rng.uniform(1.9, 2.5)
            colour = names[rng.randrange(len(names))]
            bunch.append(lvl.obj("Balloon %d" % (k + 1), pos=(ox, top, oz),
                                 components=mesh("Sphere", (0.42, 0.5, 0.42), colours[colour])))
            bunch.append(lvl.obj("String %d" % (k + 1), pos=(ox / 2, top / 2, oz / 2),
                                 components=mesh("Cylinder", (0.015, top, 0.015), string)))
        out.append(lvl.obj("Bunch %d" % n, pos=(x, 0, z), children=bunch))
    return out


def _streamers(lvl, width, colours):
    names = sorted(colours)
    return [lvl.box("Streamer %d" % (n + 1), (0, HEIGHT - 0.25 - 0.1 * (n % 2), z), (width - 0.5, 0.06, 0.12),
                    colours[names[n % len(names)]], collider=False)
            for n, z in enumerate(range(-9, 4, 3))]


def _beside_wall(plan, col, row):
    return any(plan.rows[row + dr][col + dc] == "#" for dr, dc in ((-1, 0), (1, 0), (0, -1), (0, 1)))
