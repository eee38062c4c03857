"""Level 69: a road tunnel at night that never seems to end. Everyone wakes up
at the wheel (or in the seat) of the car they fell asleep in, in a lay-by at
the south end; the road runs straight north under sodium lamps into an orange
haze, past ribs of bare concrete, to a dark gap across the whole tunnel that
takes a car and its riders, or a player on foot, out of the level; a service
door in the east wall just before it lets out those who left their car."""
from exits import NEXT_LEVELS
from scene import CARS, Level, material, spawner, vec
from level_assets import sound, texture
from level_parts import car_camera, fog_volume

NAME = "Level 69"

ROAD_HALF = 7.0      # the carriageway, x in -7..7
TUNNEL_HALF = 10.0   # walls at x = +-10; the walkways between
SOUTH, NORTH = -24.0, 126.0
HEIGHT = 6.0
EXIT_Z = 118.0
RIB_STEP = 10.0


def build():
    lvl = Level(NAME)
    asphalt = lvl.define_material("Levels/Level69/Asphalt", (0.9, 0.9, 0.9), smoothness=0.25,
                                  texture=texture(lvl, "Level69Asphalt.png"), tiling=(0.25, 0.25))
    concrete = lvl.define_material("Levels/Level69/Concrete", (0.85, 0.8, 0.72), smoothness=0.05,
                                   texture=texture(lvl, "Level69Concrete.png"), tiling=(0.25, 0.25))
    walkway = lvl.define_material("Levels/Level69/Walkway", (0.62, 0.6, 0.56), smoothness=0.05,
                                  texture=texture(lvl, "Level69Concrete.png"), tiling=(0.5, 0.5))
    yellow = lvl.define_material("Levels/Level69/LaneYellow", (0.9, 0.7, 0.15), smoothness=0.3,
                                 emission=(0.25, 0.18, 0.02))
    white = lvl.define_material("Levels/Level69/LaneWhite", (0.85, 0.85, 0.8), smoothness=0.3,
                                emission=(0.15, 0.15, 0.14))
    lamp = lvl.define_material("Levels/Level69/SodiumLamp", (1.0, 0.7, 0.35), smoothness=0.6,
                               emission=(1.0, 0.55, 0.18))
    gap = lvl.define_material("Levels/Level69/Gap", (0.02, 0.02, 0.03), smoothness=0.0,
                              emission=(0.05, 0.03, 0.02))

    # Wake-up lay-by: two columns of cars facing north, the players beside them.
    car_points = lvl.points("Vehicle Spawn Points", "Vehicle Point",
                            [(x, 0.3, z) for z in (-18, -10, -2) for x in (-3.5, 3.5)])
    spawns = lvl.points("Spawn Points", "Spawn Point",
                        [(x, 0.05, z) for z in (-20, -14, -8, -2) for x in (-8.5, 8.5)], tag="Respawn")
    items = lvl.points("Item Spawn Points", "Item Point",
                       [(8.5 if i % 2 else -8.5, 0.3, 6 + 9 * i) for i in range(12)])
    wall_points = lvl.points("Item Wall Spawn Points", "Wall Point",
                             [(-TUNNEL_HALF + 0.15, 1.2, 40), (TUNNEL_HALF - 0.15, 1.2, 75)], rot_y=[90, -90])
    wander = lvl.points("WanderPoints", "Wander Point", [(x, 0.05, z) for z in (10, 50, 90) for x in (-8.5, 8.5)],
                        tag="WanderPoints")

    lvl.add(lvl.standard_objects(
        spawner(item_points=items, wall_points=wall_points, max_items=8, vehicles=CARS,
                vehicle_points=car_points),
        background=(0.02, 0.015, 0.01), far_clip=200))
    lvl.add([car_points, spawns, items, wall_points, wander])
    lvl.add(car_camera(lvl))

    # One gap across road and walkways: a car driven into it leaves with everyone inside.
    span = 2 * TUNNEL_HALF - 0.4
    lvl.add(lvl.instance("Car NoClipPoint", "Templates/Items/NoClipPoint.json", (0, 0, EXIT_Z), (0, 0, 0), [
        lvl.exit_override(NEXT_LEVELS[NAME]),
        {"path": "", "component": "BoxCollider", "field": "size", "value": vec(span, 3.5, 2.5)},
        {"path": "", "component": "BoxCollider", "field": "center", "value": vec(0, 1.75, 0)},
        {"path": "Model", "component": "MeshFilter", "field": "size", "value": vec(span, 3.6, 0.02)},
        {"path": "Model", "component": "MeshRenderer", "field": "materials", "value": [material(gap)]},
    ]))

    # A service door near the end of the east walkway, for whoever left the car behind.
    lvl.add(lvl.exit_door((TUNNEL_HALF - 0.26, 0, EXIT_Z - 7), -90, NEXT_LEVELS[NAME], name="Service Door"))

    lvl.add(lvl.render_settings((0.12, 0.08, 0.05)))
    lvl.add(lvl.volumes({"exposure": 0.1, "contrast": 14, "saturation": -12, "filter": (1.0, 0.86, 0.7),
                         "bloom": (0.75, 0.7, (1.0, 0.7, 0.4)), "vignette": (0.42, 0.5)}))
    lvl.add(fog_volume(lvl, "Tunnel Haze", color=(0.32, 0.2, 0.1), start=6, end=90, height=6.5, intensity=0.85))
    lvl.add(lvl.music(sound(lvl, "Level69Road.wav"), volume=0.55))

    lvl.group("Tunnel", _tunnel(lvl, asphalt, walkway, concrete, yellow, white))
    lvl.group("Lamps", _lamps(lvl, lamp))
    return lvl


def _tunnel(lvl, asphalt, walkway, concrete, yellow, white):
    length = NORTH - SOUTH
    mid = (NORTH + SOUTH) / 2
    road = lvl.floor("Road", (0, mid), (2 * ROAD_HALF, length), asphalt, tile=15.0, collider_per_tile=True)
    road["tag"] = "street"
    side = TUNNEL_HALF - ROAD_HALF
    parts = [road,
             lvl.floor("West Walkway", (-(ROAD_HALF + side / 2), mid), (side, length), walkway, tile=15.0, y=0.001,
                       collider_per_tile=True),
             lvl.floor("East Walkway", (ROAD_HALF + side / 2, mid), (side, length), walkway, tile=15.0, y=0.001,
                       collider_per_tile=True),
             lvl.ceiling("Roof", (0, mid), (2 * TUNNEL_HALF, length), HEIGHT, concrete, tile=15.0)]
    parts.append(lvl.wall("Wall West", (-TUNNEL_HALF, SOUTH), (-TUNNEL_HALF, NORTH), HEIGHT, concrete, 0.4))
    parts.append(lvl.wall("Wall East", (TUNNEL_HALF, SOUTH), (TUNNEL_HALF, NORTH), HEIGHT, concrete, 0.4))
    parts.append(lvl.wall("Wall South", (-TUNNEL_HALF, SOUTH), (TUNNEL_HALF, SOUTH), HEIGHT, concrete, 0.4))
    parts.append(lvl.wall("Wall North", (-TUNNEL_HALF, NORTH), (TUNNEL_HALF, NORTH), HEIGHT, concrete, 0.4))
    # Ribs of the vault: pilasters on both walls and a beam under the roof.
    z, n = SOUTH + RIB_STEP, 0
    while z < NORTH - 1:
        n += 1
        for sx in (-1, 1):
            parts.append(lvl.box("Rib %d %s" % (n, "West" if sx < 0 else "East"),
                                 (sx * (TUNNEL_HALF - 0.45), HEIGHT / 2, z), (0.5, HEIGHT, 0.8), concrete))
        parts.append(lvl.box("Rib %d Beam" % n, (0, HEIGHT - 0.3, z), (2 * TUNNEL_HALF, 0.6, 0.8), concrete,
                             collider=False))
        z += RIB_STEP
    # Lane markings: a dashed yellow centre line and white edge lines, flat on the road.
    z, n = SOUTH + 2, 0
    while z < NORTH - 2:
        n += 1
        parts.append(lvl.box("Centre Dash %d" % n, (0, 0.006, z), (0.16, 0.01, 3.0), yellow, collider=False))
        z += 6
    for side, sx in (("West", -1), ("East", 1)):
        parts.append(lvl.box("Edge Line " + side, (sx * (ROAD_HALF - 0.3), 0.006, mid),
                             (0.14, 0.01, length - 1), white, collider=False))
    return parts


def _lamps(lvl, lamp):
    out = []
    z, n = SOUTH + RIB_STEP / 2, 0
    while z < NORTH:
        n += 1
        x = -5.5 if n % 2 else 5.5
        out.append(lvl.ceiling_light((x, HEIGHT - 0.05, z), light_color=(1.0, 0.62, 0.28), intensity=1.6,
                                     light_range=14, panel=(0.5, 0.12, 1.4), panel_mat=lamp, name="Sodium Lamp"))
        z += RIB_STEP
    return out
