"""Builders for level scenes.

A level is written as a short Python description (one file per level in this
folder) and turned into the scene JSON the game loads by
scripts/build_levels.py. Every builder returns a plain object entry (a dict
in the scene file's form); `Level` hands out the ids, keeps the roots in the
order they were added and writes the file with stable formatting, so building
twice gives the same bytes.

Conventions of the scene file that the builders keep:
- positions are metres, rotations Euler degrees ("p", "r");
- a reference to another object of the scene is {"ref": id}, an asset
  {"asset": path}, a template {"template": path};
- an instance of a template is {"instance": path, "overrides": [...]}.
"""
import media

# The level keys of the exits' next-level lists, one per level of the game.
LEVEL_KEY_PREFIX = "Scenes/Levels/"

# The editor list of an exit for each active scene name.
EXIT_LIST_FIELDS = {
    "Level 0": "levelsToLoadWhenInLevel0",
    "Level -0": "levelsToLoadWhenInLevelMinus0",
    "Level 1": "levelsToLoadWhenInLevel1",
    "Level 2": "levelsToLoadWhenInLevel2",
    "Level 3": "levelsToLoadWhenInLevel3",
    "Level 4": "levelsToLoadWhenInLevel4",
    "Level 6": "levelsToLoadWhenInLevel6",
    "Level 12": "levelsToLoadWhenInLevel12",
    "Level 19": "levelsToLoadWhenInLevel19",
    "Level 69": "levelsToLoadWhenInLevel69",
    "Level 202": "levelsToLoadWhenInLevel202",
    "Level Fun =)": "levelsToLoadWhenInLevelFun",
    "The Manila Room": "levelsToLoadWhenInManilaRoom",
    "The Hub": "levelsToLoadWhenInTheHub",
    "Entity Test": "levelsToLoadWhenInEntityTest",
}

ITEM_TEMPLATES = {
    "NoClipPoint": "Templates/Items/NoClipPoint.json",
    "Flashlight": "Templates/Items/Flashlight.json",
    "AlmondWater": "Templates/Items/AlmondWater.json",
    "Chips": "Templates/Items/Chips.json",
    "GreasyMarshmallows": "Templates/Items/GreasyMarshmallows.json",
    "HealthKit": "Templates/Items/HealthKit.json",
    "SquirtGun": "Templates/Items/SquirtGun.json",
}
ALL_ITEMS = list(ITEM_TEMPLATES)


def level_key(name):
    """The next-level key of a level: "Level 1" -> "Scenes/Levels/Level 1"."""
    return LEVEL_KEY_PREFIX + name


def _num(v):
    # Rounded so that float noise of the description never reaches the file.
    if isinstance(v, float):
        r = round(v, 4)
        return int(r) if r == int(r) and abs(r) < 1e9 else r
    return v


def vec(*values):
    return [_num(float(v)) for v in values]


def color(r, g, b, a=1.0):
    return vec(r, g, b, a)


def ref(obj_or_id):
    return {"ref": obj_or_id["id"] if isinstance(obj_or_id, dict) else obj_or_id}


def asset(path):
    return {"asset": path}


def template(path):
    return {"template": path}


def transform(pos=None, rot=None, scale=None):
    t = {}
    if pos is not None:
        t["p"] = vec(*pos)
    if rot is not None:
        t["r"] = vec(*rot)
    if scale is not None:
        t["s"] = vec(*scale)
    return t


def component(type_name, **fields):
    c = {"type": type_name}
    if fields:
        c["fields"] = fields
    return c


def material(name):
    """A material asset by its file stem: "Carpet" -> Materials/Carpet.material.json."""
    return asset("Materials/" + name + ".material.json")


def mesh(kind, size, mat):
    return [component("MeshFilter", mesh=kind, size=vec(*size)),
            component("MeshRenderer", materials=[material(mat)])]


def _tile_count(length, tile):
    """How many tiles of at most `tile` metres cover `length`."""
    return max(1, int(-(-length // tile)))


class Level:
    """One level scene: hands out ids and keeps its root objects in order."""

    def __init__(self, name, first_id=1):
        self.name = name
        self.roots = []
        self.materials = {}
        self.files = {}  # content path -> bytes: the level's own textures and sounds
        self._next_id = first_id

    def new_id(self):
        i = self._next_id
        self._next_id += 1
        return i

    def obj(self, name, pos=None, rot=None, components=None, children=None, tag=None, layer=None,
            active=None, scale=None):
        """An object entry with a fresh id (not yet placed in the scene)."""
        o = {"id": self.new_id(), "name": name}
        if tag is not None:
            o["tag"] = tag
        if layer is not None:
            o["layer"] = layer
        if active is not None:
            o["active"] = active
        t = transform(pos, rot, scale)
        if t:
            o["transform"] = t
        if components:
            o["components"] = components
        if children:
            o["children"] = children
        return o

    def add(self, o):
        """Places an entry (or a list of them) at the root of the scene."""
        if isinstance(o, list):
            self.roots.extend(o)
        else:
            self.roots.append(o)
        return o

    def group(self, name, children, tag=None, pos=None):
        return self.add(self.obj(name, pos=pos, tag=tag, children=children))

    def instance(self, name, path, pos=None, rot=None, overrides=None, active=None):
        o = {"id": self.new_id(), "name": name, "instance": path}
        if active is not None:
            o["active"] = active
        t = transform(pos, rot)
        if t:
            o["transform"] = t
        if overrides:
            o["overrides"] = overrides
        return o

    def define_material(self, name, base_color, **kw):
        """A material this level brings along, written to content/Materials/<name>.material.json;
        returns the name to pass to the geometry builders. See `material_entry` for the options."""
        self.materials[name] = material_entry(base_color, **kw)
        return name

    def define_texture(self, name, kind, colors, **kw):
        """A procedural texture (see media.texture), written to content/Textures/<name>.png;
        returns its content path for `define_material(texture=...)`."""
        path = "Textures/%s.png" % name
        self.files[path] = media.texture(kind, colors, **kw)
        return path

    def define_sound(self, name, **kw):
        """A procedural looping sound (see media.drone), written to content/Audio/<name>.wav;
        returns its content path for `music`."""
        path = "Audio/%s.wav" % name
        self.files[path] = media.drone(**kw)
        return path

    # ---- geometry -------------------------------------------------------

    def box(self, name, pos, size, mat, collider=True, rot=None):
        """A solid box of the given material; with a collider players stand on it and walls stop them."""
        comps = mesh("Box", size, mat)
        if collider:
            comps.append(component("BoxCollider", size=vec(*size)))
        return self.obj(name, pos=pos, rot=rot, components=comps)

    def cylinder(self, name, pos, size, mat, collider=True):
        comps = mesh("Cylinder", size, mat)
        if collider:
            comps.append(component("BoxCollider", size=vec(*size)))
        return self.obj(name, pos=pos, components=comps)

    def wall(self, name, a, b, height, mat, thickness=0.2, base=0.0):
        """A straight wall from floor point a=(x, z) to b=(x, z), axis-aligned."""
        (ax, az), (bx, bz) = a, b
        if ax != bx and az != bz:
            raise ValueError(name + ": walls run along x or z")
        length = abs(bx - ax) + abs(bz - az) + thickness
        along_x = az == bz
        size = (length, height, thickness) if along_x else (thickness, height, length)
        pos = ((ax + bx) / 2, base + height / 2, (az + bz) / 2)
        return self.box(name, pos, size, mat)

    def wall_with_gaps(self, name, a, b, height, mat, gaps=(), thickness=0.2, base=0.0, lintel=None):
        """A wall from a to b with openings: gaps are (offset from a, width).
        With a lintel height, a strip of wall is left above each opening."""
        (ax, az), (bx, bz) = a, b
        along_x = az == bz
        start, end = (ax, bx) if along_x else (az, bz)
        sign = 1 if end >= start else -1
        length = abs(end - start)
        parts, cursor = [], 0.0
        for offset, width in sorted(gaps):
            if offset - width / 2 > cursor:
                parts.append((cursor, offset - width / 2))
            if lintel is not None and lintel < height:
                parts.append(("lintel", offset - width / 2, offset + width / 2))
            cursor = offset + width / 2
        if cursor < length:
            parts.append((cursor, length))
        out = []
        for i, p in enumerate(parts, 1):
            if p[0] == "lintel":
                s, e = p[1], p[2]
                lo, hi = start + sign * s, start + sign * e
                pa = (lo, az) if along_x else (ax, lo)
                pb = (hi, az) if along_x else (ax, hi)
                seg = self.wall("%s Lintel %d" % (name, i), pa, pb, height - lintel, mat, thickness, base + lintel)
            else:
                s, e = p
                lo, hi = start + sign * s, start + sign * e
                pa = (lo, az) if along_x else (ax, lo)
                pb = (hi, az) if along_x else (ax, hi)
                seg = self.wall("%s %d" % (name, i), pa, pb, height, mat, thickness, base)
            out.append(seg)
        return out

    def pillar(self, name, x, z, width, height, mat, base=0.0):
        return self.box(name, (x, base + height / 2, z), (width, height, width), mat)

    def floor(self, name, center, size, mat, tile=None, collider_depth=0.2, y=0.0, collider_per_tile=False):
        """A walkable floor of size (x, z) at height y, drawn as tiles of at most `tile` metres: one collider,
        or with collider_per_tile one under each tile (a very long box is not reliably found by the ground
        rays of items and wheels)."""
        cx, cz = center
        sx, sz = size
        tiles = self._tiles(name + " Tile", cx, cz, sx, sz, mat, tile, 0.0)
        boxes = [(cx, cz, sx, sz)]
        if collider_per_tile:
            tile = tile or max(sx, sz)
            tx, tz = sx / _tile_count(sx, tile), sz / _tile_count(sz, tile)
            boxes = [(t["transform"]["p"][0], t["transform"]["p"][2], tx, tz) for t in tiles]
        return self.obj(name, pos=(0, y, 0), children=tiles, components=[
            component("BoxCollider", size=vec(bx, collider_depth, bz), center=vec(x, -collider_depth / 2, z))
            for x, z, bx, bz in boxes])

    def ceiling(self, name, center, size, height, mat, tile=None):
        """A ceiling facing down at the given height; drawn only (nothing stands on it)."""
        cx, cz = center
        sx, sz = size
        # Turned over, so x and z of its tiles are mirrored in z.
        tiles = self._tiles(name + " Tile", cx, -cz, sx, sz, mat, tile, 0.0)
        return self.obj(name, pos=(0, height, 0), rot=(180, 0, 0), children=tiles)

    def _tiles(self, name, cx, cz, sx, sz, mat, tile, y):
        tile = tile or max(sx, sz)
        nx, nz = _tile_count(sx, tile), _tile_count(sz, tile)
        tx, tz = sx / nx, sz / nz
        out, n = [], 0
        for j in range(nz):
            for i in range(nx):
                n += 1
                px = cx - sx / 2 + tx * (i + 0.5)
                pz = cz - sz / 2 + tz * (j + 0.5)
                out.append(self.obj("%s %d" % (name, n), pos=(px, y, pz),
                                    components=mesh("Plane", (tx, 1, tz), mat)))
        return out

    def room(self, name, center, size, height, floor_mat, wall_mat, ceiling_mat=None, doors=None, tile=12.0,
             thickness=0.2, lintel=None):
        """A closed room: floor, four walls and (with a ceiling material) a ceiling.
        doors maps a side ("north" +z, "south" -z, "east" +x, "west" -x) to its openings,
        (offset from the side's west or south end, width)."""
        cx, cz = center
        sx, sz = size
        doors = doors or {}
        x0, x1, z0, z1 = cx - sx / 2, cx + sx / 2, cz - sz / 2, cz + sz / 2
        parts = [self.floor(name + " Floor", center, size, floor_mat, tile)]
        if ceiling_mat:
            parts.append(self.ceiling(name + " Ceiling", center, size, height, ceiling_mat, tile))
        sides = {"north": ((x0, z1), (x1, z1)), "south": ((x0, z0), (x1, z0)),
                 "east": ((x1, z0), (x1, z1)), "west": ((x0, z0), (x0, z1))}
        for side in ("north", "south", "east", "west"):
            a, b = sides[side]
            parts += self.wall_with_gaps("%s Wall %s" % (name, side.capitalize()), a, b, height, wall_mat,
                                         doors.get(side, ()), thickness, lintel=lintel)
        return self.obj(name, children=parts)

    # ---- light ----------------------------------------------------------

    def ceiling_light(self, pos, light_color=(1, 0.95, 0.8), intensity=1.15, light_range=7.5,
                      panel=(1.2, 0.04, 0.6), panel_mat="LightPanel", name="Ceiling Light"):
        """A light panel under the ceiling at pos with a point light just below it."""
        light = self.obj("Light", pos=(0, -0.25, 0), components=[
            component("Light", type="Point", color=color(*light_color), intensity=_num(float(intensity)),
                      range=_num(float(light_range)))])
        return self.obj(name, pos=pos, components=mesh("Box", panel, panel_mat), children=[light])

    def point_light(self, name, pos, light_color, intensity, light_range):
        return self.obj(name, pos=pos, components=[
            component("Light", type="Point", color=color(*light_color), intensity=_num(float(intensity)),
                      range=_num(float(light_range)))])

    def sun(self, name, rot, light_color, intensity):
        return self.obj(name, rot=rot, components=[
            component("Light", type="Directional", color=color(*light_color), intensity=_num(float(intensity)))])

    # ---- points ---------------------------------------------------------

    def points(self, name, prefix, positions, tag=None, y=None, rot_y=None):
        """A group of empty marker objects (spawn, item, wander points); returns the group.
        positions are (x, y, z) or (x, z) with the given y; rot_y turns each point (one angle or a list)."""
        children = []
        for i, p in enumerate(positions, 1):
            if len(p) == 2:
                p = (p[0], y if y is not None else 0.0, p[1])
            r = rot_y[i - 1] if isinstance(rot_y, (list, tuple)) else (rot_y or 0)
            children.append(self.obj("%s %d" % (prefix, i), pos=p, rot=(0, r, 0)))
        return self.obj(name, tag=tag, children=children)

    # ---- game objects ---------------------------------------------------

    def exit_override(self, next_levels):
        """The override that sets this level's next-level list of an exit: level names or keys."""
        keys = [n if n.startswith(LEVEL_KEY_PREFIX) else level_key(n) for n in next_levels]
        return {"path": "", "component": "Item", "field": EXIT_LIST_FIELDS[self.name], "value": keys}

    def exit_door(self, pos, rot_y, next_levels, name="ExitDoor", locked=None):
        overrides = [self.exit_override(next_levels)]
        if locked is not None:
            overrides.append({"path": "", "component": "Item", "field": "locked", "value": locked})
        return self.instance(name, "Templates/Items/ExitDoor.json", pos, (0, rot_y, 0), overrides)

    def noclip_point(self, pos, rot_y, next_levels, name="NoClipPoint"):
        """A placed no-clip point (walk in to leave); a name containing "Car" also takes the car one sits in."""
        return self.instance(name, "Templates/Items/NoClipPoint.json", pos, (0, rot_y, 0),
                             [self.exit_override(next_levels)])

    def door(self, pos, rot_y, target, name="Door", locked=None):
        """A plain door that moves the player to target (an object of this scene)."""
        overrides = [{"path": "", "component": "Item", "field": "doorTeleportTarget", "value": ref(target)}]
        if locked is not None:
            overrides.append({"path": "", "component": "Item", "field": "locked", "value": locked})
        return self.instance(name, "Templates/Items/Door.json", pos, (0, rot_y, 0), overrides)

    def terminal(self, pos, rot_y, name="OfficeTerminal"):
        return self.instance(name, "Templates/Items/OfficeTerminal.json", pos, (0, rot_y, 0))

    def monster(self, kind, pos, rot_y=0, name=None):
        return self.instance(name or kind, "Templates/Entities/%s.json" % kind, pos, (0, rot_y, 0))

    def car(self, kind, pos, rot_y=0, name=None):
        return self.instance(name or kind, "Templates/Vehicles/%s.json" % kind, pos, (0, rot_y, 0))

    def music(self, clip, volume=0.5, name="Music", loop=True):
        """A level-wide (not spatial) sound that plays from the start and loops; tagged "Music",
        so the music volume of the settings applies to it."""
        return self.obj(name, tag="Music", components=[component("AudioSource", clip=asset(clip), playOnAwake=True, loop=loop,
                                                    spatialBlend=0, volume=_num(float(volume)))])

    def render_settings(self, ambient):
        return self.obj("Render Settings", pos=(0, 0, 0),
                        components=[component("RenderSettings", ambientColor=color(*ambient))])

    def volumes(self, palette):
        """The global look of the level from a palette dict:
        exposure, contrast, saturation, filter (rgb), tonemapping, bloom (threshold, intensity, tint rgb),
        vignette (intensity, smoothness)."""
        p = dict(PALETTE_DEFAULTS, **palette)
        base = self.obj("Global Volume", pos=(0, 0, 0), components=[component(
            "Volume", isGlobal=True,
            colorAdjustments={"active": True, "postExposure": _num(float(p["exposure"])),
                              "contrast": _num(float(p["contrast"])), "saturation": _num(float(p["saturation"])),
                              "colorFilter": color(*p["filter"])},
            tonemapping={"active": True, "mode": p["tonemapping"]})])
        bt, bi, btint = p["bloom"]
        vi, vs = p["vignette"]
        heavy = self.obj("HeavyImageFX", pos=(0, 0, 0), tag="HeavyImageFX", components=[component(
            "Volume", isGlobal=True, priority=1,
            bloom={"active": True, "threshold": _num(float(bt)), "intensity": _num(float(bi)),
                   "tint": color(*btint)},
            vignette={"active": True, "intensity": _num(float(vi)), "smoothness": _num(float(vs)),
                      "color": color(0, 0, 0)})])
        return [base, heavy]

    def standard_objects(self, spawner, background=(0.05, 0.045, 0.03), far_clip=120, camera_y=1.65):
        """The objects every playable level carries: the game manager with its spawner, the input
        manager, the parents of players and cars, the spectator camera, the HUD and the screensaver
        sound. spawner is the dict from `spawner(...)`."""
        gm = self.obj("GameManager", components=[component("NetworkObject"), component("GameManager"),
                                                  component("ObjectSpawner", **spawner)])
        camera = self.obj("Fallback Camera", pos=(0, camera_y, 0), components=[component(
            "Camera", fieldOfView=70, nearClipPlane=0.05, farClipPlane=far_clip, clearFlags="SolidColor",
            backgroundColor=color(*background))])
        return [gm,
                self.instance("InputManager", "Templates/UI/OnScreenControls.json"),
                self.obj("Players", tag="PlayersParent"),
                self.obj("Vehicles", tag="VehiclesParent"),
                self.obj("Spectator", components=[component("PlayerCamera", followPower=6)], children=[camera]),
                self.instance("Level Interface", "Templates/UI/LevelHud.json"),
                self.obj("Screensaver", components=[component("AudioSource", playOnAwake=False, loop=False,
                                                              spatialBlend=0, volume=0.8)])]

    def material_paths(self):
        return {"Materials/%s.material.json" % m for m in self.materials}

    def plan(self, rows, cell=2.0, origin=(0.0, 0.0)):
        """A floor plan drawn as text; see `Plan`."""
        return Plan(self, rows, cell, origin)


PALETTE_DEFAULTS = {
    "exposure": 0.0,
    "contrast": 0.0,
    "saturation": 0.0,
    "filter": (1, 1, 1),
    "tonemapping": "Neutral",
    "bloom": (1.0, 0.3, (1, 1, 1)),
    "vignette": (0.3, 0.45),
}


# The cars a level with parking offers its players: the free one and every
# car the shop sells (the player's car is the template of the bought name).
CARS = ("Free Corvand Motors Vizoziv", "Corvand Buggy")


def spawner(items=None, item_points=None, wall_points=None, max_items=8, entities=(), entity_points=None,
            max_entities=0, vehicles=(), vehicle_points=None, car_room_doors=None):
    """The ObjectSpawner's fields. items: names of ITEM_TEMPLATES (all by default); entities and vehicles:
    template stems; the point arguments are groups from `Level.points` (their children are the points).
    The first item is the exit the spawner puts in a level that has none: the no-clip point comes
    first, also when the list leaves it out."""
    items = list(items if items is not None else ALL_ITEMS)
    if "NoClipPoint" in items:
        items.remove("NoClipPoint")
    items.insert(0, "NoClipPoint")

    def refs(group):
        return [ref(c) for c in (group or {}).get("children", [])]
    return {
        "playerTemplate": template("Templates/Net/Player.json"),
        "maximumNumberOfEntities": max_entities,
        "entities": [template("Templates/Entities/%s.json" % e) for e in entities],
        "entitySpawnPoints": refs(entity_points),
        "maximumNumberOfItems": max_items,
        "items": [template(ITEM_TEMPLATES[i]) for i in items],
        "itemSpawnPoints": refs(item_points),
        "itemWallSpawnPoints": refs(wall_points),
        "vehicleSpawnPoints": refs(vehicle_points),
        "vehicles": [template("Templates/Vehicles/%s.json" % v) for v in vehicles],
        "level3CarRoomDoors": [dict(ref(d), component="Item") for d in (car_room_doors or [])],
        "entityChips": template("Templates/Items/Chips.json"),
    }


def material_entry(base_color, smoothness=0.1, emission=None, texture=None, tiling=None, metallic=None):
    """The contents of a material file: the lit shader with a colour, optionally a texture
    (content path, tiled by tiling=(x, y)), an emission colour and metallic."""
    props = {"_BaseColor": color(*base_color)}
    if texture:
        props["_BaseMap"] = texture
        if tiling:
            props["_BaseMap_ST"] = vec(tiling[0], tiling[1], 0, 0)
    if emission:
        props["_EmissionColor"] = color(*emission)
    if metallic is not None:
        props["_Metallic"] = _num(float(metallic))
    props["_Smoothness"] = _num(float(smoothness))
    m = {"shader": "Lit"}
    if emission:
        m["keywords"] = ["_EMISSION"]
    m["properties"] = props
    return m


class Plan:
    """A floor plan drawn as rows of text, one character per square cell of `cell` metres.
    The first row is the north end (+z), the first column the west end (-x); origin is
    the world (x, z) of the plan's centre. '#' is a wall cell; any other character is
    floor, and letters mark places the level description asks for with `at`."""

    def __init__(self, level, rows, cell, origin):
        if isinstance(rows, str):
            rows = [r for r in rows.strip("\n").split("\n")]
        width = max(len(r) for r in rows)
        self.level = level
        self.rows = [r.ljust(width) for r in rows]
        self.cell = cell
        self.origin = origin
        self.width, self.depth = width, len(self.rows)

    def size(self):
        return (self.width * self.cell, self.depth * self.cell)

    def center(self):
        return self.origin

    def pos(self, col, row):
        """The world (x, z) of the centre of a cell."""
        ox, oz = self.origin
        x = ox + (col + 0.5 - self.width / 2) * self.cell
        z = oz + (self.depth / 2 - row - 0.5) * self.cell
        return (x, z)

    def at(self, chars):
        """The (x, z) of every cell holding one of chars, row by row from the north."""
        return [self.pos(c, r) for r, line in enumerate(self.rows) for c, ch in enumerate(line) if ch in chars]

    def walls(self, name, height, mat, wall_chars="#", base=0.0):
        """Boxes for the wall cells: runs along a row are joined, and equal runs of
        neighbouring rows are joined into one box."""
        runs = []
        for r, line in enumerate(self.rows):
            c = 0
            while c < self.width:
                if line[c] in wall_chars:
                    start = c
                    while c < self.width and line[c] in wall_chars:
                        c += 1
                    runs.append([r, r, start, c])
                else:
                    c += 1
        merged = []
        for run in runs:
            for m in merged:
                if m[1] == run[0] - 1 and m[2] == run[2] and m[3] == run[3]:
                    m[1] = run[0]
                    break
            else:
                merged.append(run)
        out = []
        for i, (r0, r1, c0, c1) in enumerate(merged, 1):
            (xa, za), (xb, zb) = self.pos(c0, r0), self.pos(c1 - 1, r1)
            size = ((c1 - c0) * self.cell, height, (r1 - r0 + 1) * self.cell)
            out.append(self.level.box("%s %d" % (name, i), ((xa + xb) / 2, base + height / 2, (za + zb) / 2),
                                      size, mat))
        return out
