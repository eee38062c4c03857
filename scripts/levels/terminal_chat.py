#!/usr/bin/env python3
"""Writes the office terminal's chat panel, content/Templates/UI/TerminalChat.json,
from the main chat panel (content/Templates/UI/Chat.json).

The terminal chat is the main chat's log, bubbles, report overlay, tabs and
input, on a screen of its own: the connection object is named "TerminalChat"
(which keeps its user in the terminal's channel and lets its log keep the size
set here), it stays with its level, and its input is always open (there is no
chat button or quick chat at a terminal). A level puts it under the view that
its terminal switches on, so the panel shows exactly while a player uses the
terminal.

  scripts/levels/terminal_chat.py           write the template
  scripts/levels/terminal_chat.py --check   write nothing; fail when it differs
"""
import copy
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAIN = os.path.join(ROOT, "content", "Templates", "UI", "Chat.json")
OUT = os.path.join(ROOT, "content", "Templates", "UI", "TerminalChat.json")

# The screen: a green-on-black terminal in the middle of the view.
SCREEN = (1100, 640)
LOG = (1060, 500)
INPUT = (1060, 44)
GLASS = [0.01, 0.05, 0.02, 0.93]
PHOSPHOR = [0.55, 1.0, 0.6, 1]


def component(obj, type_name):
    return next(c for c in obj["components"] if c["type"] == type_name)


def child(obj, name):
    return next(c for c in obj.get("children", []) if c["name"] == name)


def rect(obj, size=None, position=None, anchor=None, pivot=None):
    fields = component(obj, "RectTransform")["fields"]
    if size is not None:
        fields["sizeDelta"] = list(size)
    if position is not None:
        fields["anchoredPosition"] = list(position)
    if anchor is not None:
        fields["anchorMin"] = list(anchor)
        fields["anchorMax"] = list(anchor)
    if pivot is not None:
        fields["pivot"] = list(pivot)


def walk(obj):
    yield obj
    for c in obj.get("children", []):
        yield from walk(c)


def terminal_chat(main):
    root = copy.deepcopy(main["objects"][0])
    root["name"] = "TerminalChat"
    component(root, "Canvas")["fields"]["sortingOrder"] = 6
    connection = component(root, "ChatConnectionBehavior")["fields"]
    connection["keepAcrossScenes"] = False

    panel = child(root, "Panel")
    panel["children"] = [c for c in panel["children"] if c["name"] not in ("Buttons", "QuickChat")]
    rect(panel, size=SCREEN, position=(0, 0), anchor=(0.5, 0.5), pivot=(0.5, 0.5))
    panel["components"].append({"type": "Image", "fields": {"color": GLASS, "raycastTarget": False}})

    tabs = child(panel, "Tabs")
    rect(tabs, position=(20, SCREEN[1] - 44))
    window = child(panel, "Window")
    rect(window, size=LOG, position=(20, 84))
    log = child(window, "Log")
    rect(log, size=LOG)
    component(log, "Image")["fields"]["color"] = [0, 0, 0, 0.35]
    rect(child(window, "ReportOverlay"), size=(500, 220), position=((LOG[0] - 500) / 2, (LOG[1] - 220) / 2))
    bubble = child(log, "Bubble")
    component(bubble, "Text")["fields"]["color"] = PHOSPHOR

    chat_input = child(panel, "Input")
    rect(chat_input, size=INPUT, position=(20, 24))
    component(chat_input, "ChatInputFieldBehavior").pop("fields", None)
    field = child(chat_input, "Field")
    field.pop("active", None)
    box = child(field, "InputField")
    component(box, "Image")["fields"]["color"] = [0.02, 0.12, 0.04, 1]
    for o in walk(box):
        if o["name"] == "Text":
            component(o, "Text")["fields"]["color"] = PHOSPHOR
        elif o["name"] == "Placeholder":
            text = component(o, "Text")["fields"]
            text["color"] = [0.35, 0.65, 0.4, 1]
            text["text"] = "Type to the other terminals... (Enter sends, Esc leaves)"
    return {"objects": [root]}


def main(argv):
    with open(MAIN, encoding="utf-8") as f:
        text = json.dumps(terminal_chat(json.load(f)), indent=1, ensure_ascii=False) + "\n"
    old = None
    if os.path.exists(OUT):
        with open(OUT, encoding="utf-8") as f:
            old = f.read()
    if old == text:
        return
    if "--check" in argv:
        sys.exit("content/Templates/UI/TerminalChat.json is not what %s gives" % os.path.basename(__file__))
    with open(OUT, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    print("wrote", os.path.relpath(OUT, ROOT))


if __name__ == "__main__":
    main(sys.argv[1:])
