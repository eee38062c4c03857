"""Level pieces beside the builders of scene.py: the car camera of car levels,
fog volumes, dark areas and planar mirrors."""
from scene import component, material, vec, _num
from scene import color as color_of


def car_camera(lvl, name="Car Camera"):
    """The level's one chase camera for cars; a car's driver or passenger switches it on."""
    return lvl.obj(name, components=[
        dict(component("Camera", fieldOfView=60, nearClipPlane=0.1, farClipPlane=250), enabled=False),
        dict(component("AudioListener"), enabled=False),
        dict(component("VehicleCamera", distance=6, height=1.6, Angle=12), enabled=False)])


def fog_volume(lvl, name, color, start, end, height, intensity=0.8, base=0.0, feather=1.5, influence=0.8,
               center=None, size=None, priority=0, blend=0.0):
    """Height-and-distance fog: everywhere, or inside a box (center, size) when given."""
    fog = {"type": "HorizontalFogVolumeComponent", "intensity": _num(float(intensity)), "fogColor": color_of(*color),
           "fogStart": _num(float(start)), "fogEnd": _num(float(end)), "baseHeight": _num(float(base)),
           "fogHeight": _num(float(height)), "heightFeather": _num(float(feather)),
           "heightInfluence": _num(float(influence))}
    if center is None:
        return lvl.obj(name, pos=(0, 0, 0), components=[component("Volume", isGlobal=True, components=[fog])])
    return lvl.obj(name, pos=center, scale=size, components=[
        component("Volume", isGlobal=False, priority=priority, blendDistance=_num(float(blend)), components=[fog])])


def dark_area(lvl, name, center, size):
    """A trigger volume marking a dark part of the level (the flashlight there provokes a Smiler)."""
    return lvl.obj(name, pos=center, components=[
        component("BoxCollider", size=vec(*size), isTrigger=True), component("DarkArea")])


def mirror(lvl, name, pos, size, frame_mat, rot_y=0, frame=0.12):
    """A wall mirror facing -z of its own frame (turn it with rot_y), in a frame of frame_mat."""
    w, h = size
    glass = lvl.obj("Glass", components=[
        component("MeshFilter", mesh="Quad", size=vec(w, h, 1)),
        component("MeshRenderer", materials=[material("Mirror")]),
        component("PlanarMirrorURP", normalAxis="Custom", customNormalLocal=vec(0, 0, -1))])
    back = lvl.obj("Frame", pos=(0, 0, 0.05), components=[
        component("MeshFilter", mesh="Box", size=vec(w + 2 * frame, h + 2 * frame, 0.08)),
        component("MeshRenderer", materials=[material(frame_mat)])])
    return lvl.obj(name, pos=pos, rot=(0, rot_y, 0), children=[glass, back])
