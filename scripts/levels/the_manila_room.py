"""The Manila Room: one quiet room of manila-yellow panels and worn brown
carpet, lit warm and soft. A tall mirror fills the middle of the north wall,
a writing desk with a lamp stands by the west wall, a clock ticks over the
hum of the lights. The only way on is the door in the south wall."""
from exits import NEXT_LEVELS
from scene import Level, mesh, spawner
from level_assets import sound, texture
from level_parts import mirror

NAME = "The Manila Room"

# 2 m cells; north is up. S spawn, i item, L ceiling light, D the exit door (against the south wall).
PLAN = """
#########
#L.i.i.L#
#.......#
#i.S.S.i#
#.S...S.#
#L..D..L#
#########
"""

HEIGHT = 3.0


def build():
    lvl = Level(NAME)
    panels = lvl.define_material("Levels/ManilaRoom/Panels", (1, 1, 1), smoothness=0.1,
                                 texture=texture(lvl, "ManilaPanels.png"), tiling=(0.5, 0.5))
    carpet = lvl.define_material("Levels/ManilaRoom/Carpet", (0.55, 0.4, 0.27), smoothness=0.0,
                                 texture="Textures/Carpet.png", tiling=(0.5, 0.5))
    ceiling = lvl.define_material("Levels/ManilaRoom/Ceiling", (0.92, 0.86, 0.7), smoothness=0.0,
                                  texture="Textures/CeilingTile.png", tiling=(0.5, 0.5))
    panel = lvl.define_material("Levels/ManilaRoom/Panel", (1.0, 0.95, 0.82), smoothness=0.5,
                                emission=(1.0, 0.9, 0.7))
    wood = lvl.define_material("Levels/ManilaRoom/Wood", (0.38, 0.24, 0.14), smoothness=0.35)
    shade = lvl.define_material("Levels/ManilaRoom/Shade", (0.95, 0.85, 0.6), smoothness=0.2,
                                emission=(0.6, 0.45, 0.2))

    plan = lvl.plan(PLAN, cell=2.0)
    spawns = lvl.points("Spawn Points", "Spawn Point", plan.at("S"), tag="Respawn", y=0.05)
    items = lvl.points("Item Spawn Points", "Item Point", plan.at("i"), y=0.3)
    wander = lvl.points("WanderPoints", "Wander Point", plan.at("Si"), tag="WanderPoints")

    lvl.add(lvl.standard_objects(spawner(item_points=items, max_items=4),
                                 background=(0.2, 0.17, 0.12), far_clip=40))
    lvl.add([spawns, items, wander])

    door_x, door_z = plan.at("D")[0]
    lvl.add(lvl.exit_door((door_x, 0, door_z - 0.85), 0, NEXT_LEVELS[NAME]))

    lvl.add(lvl.render_settings((0.3, 0.26, 0.18)))
    lvl.add(lvl.volumes({"exposure": 0.0, "contrast": 4, "saturation": -8, "filter": (1.0, 0.93, 0.8),
                         "bloom": (0.9, 0.35, (1.0, 0.9, 0.7)), "vignette": (0.35, 0.5)}))
    lvl.add(lvl.music(sound(lvl, "ManilaHum.wav"), volume=0.4))

    w, d = plan.size()
    north = d / 2 - plan.cell
    rooms = [lvl.floor("Floor", (0, 0), (w, d), carpet, tile=12.0),
             lvl.ceiling("Ceiling", (0, 0), (w, d), HEIGHT, ceiling, tile=12.0)]
    rooms += plan.walls("Wall", HEIGHT, panels)
    lvl.group("Room", rooms)

    lvl.add(mirror(lvl, "Mirror", (0, 1.45, north - 0.04), (3.2, 2.1), wood))
    west = -w / 2 + plan.cell
    lvl.group("Furniture", [
        lvl.box("Desk", (west + 0.5, 0.38, 0), (0.9, 0.76, 1.8), wood),
        lvl.box("Chair", (west + 1.4, 0.24, 0), (0.5, 0.48, 0.5), wood),
        lvl.cylinder("Lamp Stand", (west + 0.45, 0.95, -0.55), (0.08, 0.4, 0.08), wood, collider=False),
        lvl.obj("Lamp Shade", pos=(west + 0.45, 1.25, -0.55), components=[
            *mesh("Cylinder", (0.32, 0.24, 0.32), shade)], children=[
            lvl.point_light("Lamp Light", (0, -0.1, 0), (1.0, 0.78, 0.45), 0.8, 4.0)]),
        lvl.box("Clock", (0, 2.55, north - 0.06), (0.4, 0.4, 0.06), wood, collider=False)])

    lights = [lvl.ceiling_light((x, HEIGHT - 0.02, z), light_color=(1.0, 0.9, 0.72), intensity=1.0,
                                light_range=7.0, panel_mat=panel) for x, z in plan.at("L")]
    lvl.group("Ceiling Lights", lights)
    return lvl
