"""Level 202: a disused underground concourse of chalk-white stone. A tall hall
with two rows of square columns under cold strip lights, walls of pale tiles
with a faded blue band, dust hanging in the air, water dripping somewhere.
Three rooms along the south side open into one another and two of them into
the hall: the middle one holds the exit door, the east one a no-clip gap in
its far corner. Dullers roam the side rooms."""
from exits import NEXT_LEVELS
from scene import Level, spawner
from level_assets import sound, texture
from level_parts import fog_volume

NAME = "Level 202"

# 2 m cells; north is up. S spawn, i item (wandered to in the side rooms), E monster point (also wandered to),
# W wall item (on the wall north of it), L strip light, D the exit door (against the south wall),
# N the no-clip point (against the east wall).
PLAN = """
#########################
#L...i....SLS.S..i.....L#
#..........SSS..........#
#..#...#...#...#...#....#
#.......................#
#i.....................i#
#.......................#
#..#...#...#...#...#....#
#.......................#
#L...i.....L.....i.....L#
######.###########.######
#E...#...W.#.W...#...E.N#
#..i...L...D...L...i....#
#########################
"""

HEIGHT = 4.2


def build():
    lvl = Level(NAME)
    tiles = lvl.define_material("Levels/Level202/Tiles", (0.95, 0.95, 0.93), smoothness=0.35,
                                texture=texture(lvl, "Level202Tiles.png"), tiling=(0.5, 0.5))
    chalk = lvl.define_material("Levels/Level202/Chalk", (0.92, 0.91, 0.88), smoothness=0.02,
                                texture=texture(lvl, "Level202Chalk.png"), tiling=(0.2, 0.2))
    vault = lvl.define_material("Levels/Level202/Vault", (0.78, 0.78, 0.76), smoothness=0.02,
                                texture=texture(lvl, "Level202Chalk.png"), tiling=(0.15, 0.15))
    tube = lvl.define_material("Levels/Level202/StripLight", (0.85, 0.92, 1.0), smoothness=0.6,
                               emission=(0.75, 0.88, 1.0))

    plan = lvl.plan(PLAN, cell=2.0)
    # Face down the hall between the column rows, not into the next column.
    # The players wake at the north wall looking down the hall, further from the side rooms' doorways than a
    # Duller sees.
    spawns = lvl.points("Spawn Points", "Spawn Point", plan.at("S"), tag="Respawn", y=0.05,
                        rot_y=[180, 180, 180, -90, 180, 90])
    items = lvl.points("Item Spawn Points", "Item Point", plan.at("i"), y=0.3)
    wall_points = lvl.points("Item Wall Spawn Points", "Wall Point",
                             [(x, 1.2, z + 0.85) for x, z in plan.at("W")], rot_y=180)
    # The Dullers roam the side rooms, which open into one another along the south wall.
    south_rooms = plan.pos(0, 10)[1]
    wander = lvl.points("WanderPoints", "Wander Point", [p for p in plan.at("Ei") if p[1] < south_rooms],
                        tag="WanderPoints")
    entity_points = lvl.points("Entity Spawn Points", "Entity Point", plan.at("E"))

    lvl.add(lvl.standard_objects(
        spawner(item_points=items, wall_points=wall_points, max_items=8,
                entities=["Duller", "SubzeroDuller"], entity_points=entity_points, max_entities=2),
        background=(0.7, 0.72, 0.74), far_clip=80))
    lvl.add([spawns, items, wall_points, wander, entity_points])

    door_x, door_z = plan.at("D")[0]
    lvl.add(lvl.exit_door((door_x, 0, door_z - 0.85), 0, NEXT_LEVELS[NAME]))
    nx, nz = plan.at("N")[0]
    lvl.add(lvl.noclip_point((nx + 0.75, 0, nz), -90, NEXT_LEVELS[NAME]))

    lvl.add(lvl.render_settings((0.3, 0.32, 0.35)))
    lvl.add(lvl.volumes({"exposure": 0.0, "contrast": 6, "saturation": -45, "filter": (0.92, 0.97, 1.0),
                         "bloom": (0.9, 0.5, (0.85, 0.92, 1.0)), "vignette": (0.3, 0.45)}))
    lvl.add(fog_volume(lvl, "Chalk Dust", color=(0.78, 0.8, 0.82), start=4, end=48, height=3.0, intensity=0.6))
    lvl.add(lvl.music(sound(lvl, "Level202Drips.wav"), volume=0.5))

    w, d = plan.size()
    rooms = [lvl.floor("Floor", (0, 0), (w, d), chalk, tile=12.0),
             lvl.ceiling("Vault", (0, 0), (w, d), HEIGHT, vault, tile=12.0)]
    rooms += plan.walls("Wall", HEIGHT, tiles)
    lvl.group("Rooms", rooms)

    lights = [lvl.ceiling_light((x, HEIGHT - 0.05, z), light_color=(0.82, 0.9, 1.0), intensity=1.25,
                                light_range=10.0, panel=(1.8, 0.06, 0.22), panel_mat=tube, name="Strip Light")
              for x, z in plan.at("L")]
    lvl.group("Strip Lights", lights)
    return lvl
