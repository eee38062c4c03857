#!/usr/bin/env python3
"""Writes the suit rigs of the player and of the menu character.

The male, female and first-person rigs are low-poly bodies: a bone tree with
one primitive per bone, drawn as skinned meshes. Run this after changing the
proportions below; it replaces the "Avatar" object of the player template
(content/Templates/Net/Player.json) and that of the menu character
(content/Scenes/Menu.scene, male and female rigs only), with their dressing
handlers, and leaves everything else in the files as it is.
"""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLAYER = os.path.join(ROOT, "content", "Templates", "Net", "Player.json")
MENU = os.path.join(ROOT, "content", "Scenes", "Menu.scene")
FIRST_RUN = os.path.join(ROOT, "content", "Scenes", "Brasquell Headquarters.scene")
# The menu character's object in the menu scene, its "Avatar" child (which the
# avatar-link preview hides while it shows a model) and the first id of its rigs.
MENU_CHARACTER = 91
MENU_AVATAR = 2130
MENU_RIG_IDS = 4000
# The elevator and the experiment room of the first-run scene, each with a male
# and a female preview body, and the first id of those rigs.
FIRST_RUN_ROOMS = {"Elevator": 20, "Room": 21}
FIRST_RUN_RIG_IDS = 4000

MAT = "Materials/Avatar/"
FOOTSTEPS = {
    "wood": ["Audio/FootstepWood1.wav", "Audio/FootstepWood2.wav"],
    "carpet": ["Audio/FootstepCarpet1.wav", "Audio/FootstepCarpet2.wav", "Audio/FootstepCarpet3.wav"],
    "chalk": ["Audio/FootstepChalk1.wav"],
    "hardFloor": ["Audio/FootstepHard1.wav", "Audio/FootstepHard2.wav"],
}
LOGOS = ["None", "Brasquell", "Vusk", "OstrialTheVayle", "Ostrial", "CorvandMotors", "Teskaloom", "Tolvane"]


class Ids:
    def __init__(self, start):
        self.next = start

    def take(self):
        self.next += 1
        return self.next - 1


def asset(path):
    return {"asset": path}


def obj(ids, name, p=None, r=None, components=None, children=None, active=True):
    o = {"id": ids.take(), "name": name}
    t = {}
    if p:
        t["p"] = p
    if r:
        t["r"] = r
    if t:
        o["transform"] = t
    if not active:
        o["active"] = False
    o["components"] = components or []
    if children:
        o["children"] = children
    return o


def box_renderer(size, material):
    return [{"type": "MeshFilter", "fields": {"mesh": "Box", "size": size}},
            {"type": "MeshRenderer", "fields": {"materials": [asset(material)]}}]


def build_body(ids, female):
    """The bone tree of a standing body, and the objects the handler names."""
    s = 0.93 if female else 1.0  # the female body is a little smaller
    shoulder = 0.17 * s if female else 0.2
    named = {}

    def bone(name, p, children=None, components=None):
        o = obj(ids, name, p=p, components=components, children=children)
        named[name] = o
        return o

    def arm(side):
        x = -1 if side == "Left" else 1
        hand_items = []
        if side == "Right":
            for item, size, colour in (("knifeVisual", [0.03, 0.03, 0.22], "Knife"),
                                       ("flashlightVisual", [0.05, 0.05, 0.2], "Flashlight"),
                                       ("almondWaterVisual", [0.07, 0.16, 0.07], "AlmondWater"),
                                       ("greasyMarshmallowsVisual", [0.1, 0.06, 0.1], "Marshmallows"),
                                       ("squirtGunVisual", [0.04, 0.1, 0.16], "SquirtGun"),
                                       ("wallMaskVisual", [0.16, 0.16, 0.03], "SquirtGun")):
                o = obj(ids, item, p=[0, -0.08, 0.06], active=False,
                        components=box_renderer(size, MAT + colour + ".material.json"))
                named[item] = o
                hand_items.append(o)
        hand = bone(side + "Hand", [0, -0.25 * s, 0], children=hand_items)
        fore = bone(side + "ForeArm", [0, -0.27 * s, 0], children=[hand])
        upper = bone(side + "Arm", [x * 0.06, 0, 0], children=[fore])
        return bone(side + "Shoulder", [x * shoulder, 0.08 * s, 0], children=[upper])

    def leg(side):
        x = -1 if side == "Left" else 1
        foot = bone(side + "Foot", [0, -0.42 * s, 0])
        shin = bone(side + "Leg", [0, -0.42 * s, 0], children=[foot])
        return bone(side + "UpLeg", [x * 0.1 * s, -0.03, 0], children=[shin])

    eyes = [bone("LeftEye", [-0.04, 0.06, 0.1]), bone("RightEye", [0.04, 0.06, 0.1])]
    visor = obj(ids, "Visor", p=[0, 0.05, 0.11], components=[
        {"type": "MeshFilter", "fields": {"mesh": "Box", "size": [0.2, 0.1, 0.04]}},
        {"type": "MeshRenderer", "fields": {"materials": [asset(MAT + "VisorFrame.material.json"),
                                                         asset(MAT + "Visor.material.json")]}}])
    named["visor"] = visor
    helmet = obj(ids, "Helmet", p=[0, 0.06, 0], components=[
        {"type": "MeshFilter", "fields": {"mesh": "Sphere", "size": [0.3, 0.3, 0.3]}},
        {"type": "MeshRenderer", "fields": {"materials": [asset(MAT + "Helmet.material.json")]}}],
        children=[visor])
    named["head"] = helmet
    head = bone("Head", [0, 0.1 * s, 0], children=eyes + [helmet])
    neck = bone("Neck", [0, 0.14 * s, 0], children=[head])
    logo = obj(ids, "Logo", p=[0, 0.02, 0.115], components=[
        {"type": "MeshFilter", "fields": {"mesh": "Quad", "size": [0.12, 0.12, 1]}},
        {"type": "MeshRenderer", "fields": {"materials": [asset("Materials/Avatar/Logos/Brasquell.material.json")]}}])
    # The quad faces -z; turned round it faces forward, off the chest.
    logo["transform"]["r"] = [0, 180, 0]
    named["logo"] = logo
    spine2 = bone("Spine2", [0, 0.15 * s, 0], children=[neck, arm("Left"), arm("Right"), logo])
    spine1 = bone("Spine1", [0, 0.13 * s, 0], children=[spine2])
    pockets = []
    for item, p, size, colour in (("knifePocket", [0.17, -0.02, 0], [0.03, 0.16, 0.03], "Knife"),
                                  ("flashlightPocket", [-0.17, -0.02, 0], [0.05, 0.16, 0.05], "Flashlight"),
                                  ("almondWaterPocket", [0.1, 0, -0.13], [0.07, 0.14, 0.07], "AlmondWater")):
        o = obj(ids, item, p=p, active=False, components=box_renderer(size, MAT + colour + ".material.json"))
        named[item] = o
        pockets.append(o)
    spine = bone("Spine", [0, 0.1 * s, 0], children=[spine1])
    hips = bone("Hips", [0, 0.95 * s, 0], children=[spine, leg("Left"), leg("Right")] + pockets)
    armature = obj(ids, "Armature", children=[hips])
    return armature, named


def skinned(ids, name, material, bones, parts, named, blend=None):
    index = {b: i for i, b in enumerate(bones)}
    fields = {
        "materials": [asset(MAT + material + ".material.json")],
        "rootBone": {"ref": named["Hips"]["id"]},
        "bones": [{"ref": named[b]["id"]} for b in bones],
        "parts": [{"bone": index[b], "shape": shape, "size": size, "center": center}
                  for b, shape, size, center in parts],
        "meshName": name,
    }
    if blend:
        fields["blendShapes"] = blend
    return obj(ids, name, components=[{"type": "SkinnedMeshRenderer", "fields": fields}])


def body_parts(female):
    w = 0.9 if female else 1.0
    suit = [
        ("Hips", "Box", [0.32 * w, 0.16, 0.2], [0, 0, 0]),
        ("Spine", "Box", [0.3 * w, 0.14, 0.19], [0, 0.06, 0]),
        ("Spine1", "Box", [0.34 * w, 0.16, 0.2], [0, 0.07, 0]),
        ("Spine2", "Box", [0.4 * w, 0.2, 0.22], [0, 0.05, 0]),
    ]
    for side in ("Left", "Right"):
        suit += [
            (side + "Arm", "Box", [0.09, 0.28, 0.09], [0, -0.13, 0]),
            (side + "ForeArm", "Box", [0.08, 0.25, 0.08], [0, -0.12, 0]),
            (side + "UpLeg", "Box", [0.14, 0.42, 0.14], [0, -0.21, 0]),
            (side + "Leg", "Box", [0.11, 0.38, 0.11], [0, -0.2, 0]),
        ]
    head = [("Neck", "Box", [0.09, 0.1, 0.09], [0, 0.04, 0]), ("Head", "Sphere", [0.22, 0.22, 0.22], [0, 0.06, 0])]
    gloves = [(side + "Hand", "Box", [0.08, 0.12, 0.05], [0, -0.06, 0]) for side in ("Left", "Right")]
    belt = [("Hips", "Box", [0.34 * w, 0.05, 0.22], [0, 0.06, 0])]
    shoes = [(side + "Foot", "Box", [0.11, 0.08, 0.24], [0, -0.02, 0.05]) for side in ("Left", "Right")]
    return suit, head, gloves, belt, shoes


def rig(ids, name, female, controller, in_level=True):
    armature, named = build_body(ids, female)
    suit, head, gloves, belt, shoes = body_parts(female)

    def bones_of(parts):
        out = []
        for b, *_ in parts:
            if b not in out:
                out.append(b)
        return out

    meshes = [
        skinned(ids, "Suit", "Suit", bones_of(suit), suit, named),
        skinned(ids, "Suit Head", "SuitHead", bones_of(head), head, named, blend=["eyeBlinkLeft", "eyeBlinkRight"]),
        skinned(ids, "Gloves", "Gloves", bones_of(gloves), gloves, named),
        skinned(ids, "Belt", "Belt", bones_of(belt), belt, named),
        skinned(ids, "Shoes", "Shoes", bones_of(shoes), shoes, named),
    ]
    for m in meshes:
        named["mesh:" + m["name"]] = m
    arms = lambda side: ["Armature/Hips/Spine/Spine1/Spine2/%sShoulder/%sArm" % (side, side),
                         "Armature/Hips/Spine/Spine1/Spine2/%sShoulder/%sArm/%sForeArm" % (side, side, side),
                         "Armature/Hips/Spine/Spine1/Spine2/%sShoulder/%sArm/%sForeArm/%sHand" % (side, side, side, side)]
    components = [
        {"type": "Animator", "fields": {"runtimeController": asset(controller),
                                        "leftArm": arms("Left"), "rightArm": arms("Right")}},
    ]
    if in_level:
        components += [
            {"type": "AudioSource", "fields": {"playOnAwake": False, "spatialBlend": 1, "minDistance": 1,
                                               "maxDistance": 15, "volume": 0.6}},
            {"type": "FootstepPlayer", "fields": {k: [asset(a) for a in v] for k, v in FOOTSTEPS.items()}},
        ]
    components.append({"type": "IdleAnimation", "fields": {}})
    # A player stands in the male rig until dressed; the menu character shows
    # no rig until its handler has read the account's avatar string.
    o = obj(ids, name, components=components, children=[armature] + meshes, active=in_level and not female)
    named["rig"] = o
    return o, named


def first_person(ids):
    """Arms only, held in front of the camera."""
    named = {}

    def bone(name, p, children=None, r=None):
        o = obj(ids, name, p=p, r=r, children=children)
        named[name] = o
        return o

    def arm(side):
        x = -1 if side == "Left" else 1
        items = []
        if side == "Right":
            for item, size, colour in (("knifeVisualFirstPerson", [0.03, 0.03, 0.22], "Knife"),
                                       ("flashlightVisualFirstPerson", [0.05, 0.05, 0.2], "Flashlight"),
                                       ("almondWaterVisualFirstPerson", [0.07, 0.16, 0.07], "AlmondWater"),
                                       ("greasyMarshmallowsVisualFirstPerson", [0.1, 0.06, 0.1], "Marshmallows"),
                                       ("squirtGunVisualFirstPerson", [0.04, 0.1, 0.16], "SquirtGun"),
                                       ("wallMaskVisualFirstPerson", [0.16, 0.16, 0.03], "SquirtGun")):
                o = obj(ids, item, p=[0, 0.02, 0.08], active=False,
                        components=box_renderer(size, MAT + colour + ".material.json"))
                named[item] = o
                items.append(o)
        hand = bone(side + "Hand", [0, 0, 0.25], children=items)
        fore = bone(side + "ForeArm", [0, 0, 0.25], children=[hand])
        upper = bone(side + "Arm", [0, 0, 0], children=[fore], r=[25, -x * 8, 0])
        return bone(side + "Shoulder", [x * 0.2, 0, 0], children=[upper])

    spine2 = bone("Spine2", [0, 0, 0], children=[arm("Left"), arm("Right")])
    hips = bone("Hips", [0, 1.35, -0.05], children=[bone("Spine", [0, 0, 0], children=[
        bone("Spine1", [0, 0, 0], children=[spine2])])])
    armature = obj(ids, "Armature", children=[hips])
    sleeves, gloves = [], []
    for side in ("Left", "Right"):
        sleeves.append((side + "ForeArm", "Box", [0.08, 0.08, 0.25], [0, 0, 0.12]))
        gloves.append((side + "Hand", "Box", [0.08, 0.05, 0.12], [0, 0, 0.06]))
    suit = skinned(ids, "Suit", "Suit", [b for b, *_ in sleeves], sleeves, named)
    glove = skinned(ids, "Gloves", "Gloves", [b for b, *_ in gloves], gloves, named)
    named["mesh:Suit"], named["mesh:Gloves"] = suit, glove
    components = [
        {"type": "Animator", "fields": {"runtimeController": asset("Animations/Player.controller.json")}},
        {"type": "AudioSource", "fields": {"playOnAwake": False, "spatialBlend": 1, "minDistance": 1,
                                           "maxDistance": 15, "volume": 0.6}},
        {"type": "FootstepPlayer", "fields": {k: [asset(a) for a in v] for k, v in FOOTSTEPS.items()}},
    ]
    o = obj(ids, "First Person", components=components, children=[armature, suit, glove], active=False)
    named["rig"] = o
    return o, named


def handler_fields(m, f, fp=None):
    """The handler's scene fields; without a first-person rig (the menu
    character) its fields and the hurt sounds are left out."""
    ref = lambda o: {"ref": o["id"]}
    fields = {"myAnimatorM": ref(m["rig"]), "myAnimatorF": ref(f["rig"])}
    if fp:
        fields["myAnimatorFirstPerson"] = ref(fp["rig"])
    fields.update({
        "visor": ref(m["visor"]), "visorF": ref(f["visor"]),
        "logo": ref(m["logo"]), "logoF": ref(f["logo"]),
        "head": ref(m["head"]), "headF": ref(f["head"]),
    })
    if fp:
        fields["suitFirstPerson"], fields["glovesFirstPerson"] = ref(fp["mesh:Suit"]), ref(fp["mesh:Gloves"])
    fields["logos"] = [asset("Materials/Avatar/Logos/%s.material.json" % name) for name in LOGOS[1:] + LOGOS[:1]]
    if fp:
        fields["femaleOofSounds"] = [asset("Audio/HitFemale1.wav"), asset("Audio/HitFemale2.wav")]
    for field, mesh in (("suit", "Suit"), ("suitHead", "Suit Head"), ("gloves", "Gloves"), ("belt", "Belt"),
                        ("shoes", "Shoes")):
        fields[field] = ref(m["mesh:" + mesh])
        fields[field + "F"] = ref(f["mesh:" + mesh])
    for item in ("knifeVisual", "knifePocket", "flashlightVisual", "flashlightPocket", "almondWaterVisual",
                 "almondWaterPocket", "greasyMarshmallowsVisual", "squirtGunVisual", "wallMaskVisual"):
        fields[item] = ref(m[item])
        fields[item + "F"] = ref(f[item])
    if fp:
        for item in ("knifeVisualFirstPerson", "flashlightVisualFirstPerson", "almondWaterVisualFirstPerson",
                     "greasyMarshmallowsVisualFirstPerson", "squirtGunVisualFirstPerson", "wallMaskVisualFirstPerson"):
            fields[item] = ref(fp[item])
    return fields


def write_player():
    with open(PLAYER) as fh:
        template = json.load(fh)
    player = template["objects"][0]
    avatar = next(c for c in player["children"] if c["name"] == "Avatar")
    ids = Ids(100)
    male, m = rig(ids, "Male", False, "Animations/Player.controller.json")
    female, f = rig(ids, "Female", True, "Animations/Player.controller.json")
    fp, p = first_person(ids)
    avatar["components"] = [{"type": "ReflectionProbe"}]
    avatar["children"] = [male, female, fp]

    comps = player["components"]
    comps[:] = [c for c in comps if c["type"] != "CharacterCustomizationHandler"]
    fields = handler_fields(m, f, p)
    fields["hitEffect"] = {"ref": 1}
    comps.append({"type": "CharacterCustomizationHandler", "fields": fields})
    # Until a rig is dressed, the player, the controller and the inventory
    # drive the male rig.
    for c in comps:
        for key in ("myAnimator", "playerSkin"):
            if key in c.get("fields", {}):
                c["fields"][key] = {"ref": m["rig"]["id"]}
    with open(PLAYER, "w") as fh:
        json.dump(template, fh, indent=1)
        fh.write("\n")


def all_ids(objects):
    for o in objects:
        if "id" in o:
            yield o["id"]
        yield from all_ids(o.get("children", []))


def write_menu_character():
    """The menu character wears the account's suit: a male and a female rig
    under its "Avatar" child, dressed by its handler (no first-person rig, no
    inventory, no footsteps)."""
    with open(MENU) as fh:
        scene = json.load(fh)
    character = next(o for o in scene["objects"] if o["id"] == MENU_CHARACTER)
    ids = Ids(MENU_RIG_IDS)
    male, m = rig(ids, "Male", False, "Animations/MenuCharacter.controller.json", in_level=False)
    female, f = rig(ids, "Female", True, "Animations/MenuCharacter.controller.json", in_level=False)
    avatar = {"id": MENU_AVATAR, "name": "Avatar", "components": [], "children": [male, female]}
    children = character["children"]
    at = next(i for i, c in enumerate(children) if c.get("id") == MENU_AVATAR)
    if "transform" in children[at]:  # where the scene turns the body to face the camera
        avatar["transform"] = children[at]["transform"]
    children[at] = {}
    # The rigs' ids must not meet the ids of the rest of the scene.
    others = set(all_ids(scene["objects"]))
    clash = others.intersection(all_ids([avatar]))
    if clash:
        sys.exit("menu rig ids %d..%d clash with the scene's ids %s" % (MENU_RIG_IDS, ids.next - 1, sorted(clash)))
    children[at] = avatar

    comps = character["components"]
    comps[:] = [c for c in comps if c["type"] != "CharacterCustomizationHandler"]
    comps.insert(0, {"type": "CharacterCustomizationHandler", "fields": handler_fields(m, f)})
    with open(MENU, "w") as fh:
        json.dump(scene, fh, indent=1)
        fh.write("\n")


def first_run_colours(named):
    """The preview bodies start in the first run's starting choice: a blue
    visor, a yellow suit, black gloves, belt and shoes."""
    start = "Materials/FirstRun/"
    renderer = lambda o: next(c for c in o["components"] if c["type"].endswith("MeshRenderer"))
    renderer(named["visor"])["fields"]["materials"][1] = asset(start + "Visor.material.json")
    for mesh, material in (("Suit", "Suit"), ("Suit Head", "Suit"), ("Gloves", "Part"), ("Belt", "Part"),
                           ("Shoes", "Part")):
        renderer(named["mesh:" + mesh])["fields"]["materials"] = [asset(start + material + ".material.json")]


def write_first_run():
    """The four preview bodies of the first-run scene (male and female, in the
    elevator and in the experiment room) are the menu character's rigs, turned
    to face the camera; the character creation paints their parts."""
    with open(FIRST_RUN) as fh:
        scene = json.load(fh)
    top = {o["id"]: o for o in scene["objects"] if "id" in o}
    ids = Ids(FIRST_RUN_RIG_IDS)
    refs = {}
    for room, room_id in FIRST_RUN_ROOMS.items():
        children = top[room_id]["children"]
        for body, female in (("Male", False), ("Female", True)):
            at = next(i for i, c in enumerate(children) if c["name"] == body)
            o, named = rig(ids, body, female, "Animations/MenuCharacter.controller.json", in_level=False)
            first_run_colours(named)
            o.pop("active", None)
            o["transform"] = {"p": children[at]["transform"]["p"], "r": [0, 180, 0]}
            children[at] = o
            suffix = room + ("F" if female else "")
            ref = lambda key: {"ref": named[key]["id"]}
            refs["visor" + suffix] = ref("visor")
            refs["logo" + suffix] = ref("logo")
            for field, mesh in (("suit", "Suit"), ("suithead", "Suit Head"), ("gloves", "Gloves"),
                                ("belt", "Belt"), ("shoes", "Shoes")):
                refs[field + suffix] = ref("mesh:" + mesh)
    # The rigs' ids must not meet each other's or the rest of the scene's.
    seen, clash = set(), set()
    for i in all_ids(scene["objects"]):
        (clash if i in seen else seen).add(i)
    if clash:
        sys.exit("first-run rig ids %d..%d clash with the scene's ids %s"
                 % (FIRST_RUN_RIG_IDS, ids.next - 1, sorted(clash)))

    intro = next(c for o in scene["objects"] for c in o.get("components", [])
                 if c["type"] == "IntroCharacterCustomization")
    intro["fields"].update(refs)
    # The logos the player will wear in the levels.
    for name in LOGOS:
        field = name[0].lower() + name[1:]
        intro["fields"][field] = asset("Materials/Avatar/Logos/%s.material.json" % name)
    with open(FIRST_RUN, "w") as fh:
        json.dump(scene, fh, indent=1)
        fh.write("\n")


def main():
    write_player()
    write_menu_character()
    write_first_run()


if __name__ == "__main__":
    sys.exit(main())
