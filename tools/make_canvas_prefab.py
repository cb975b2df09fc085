#!/usr/bin/env python3
"""Writes the screens' canvas prefab, assets/prefabs/Canvas.json, and the three animators of the
rank display (RankPanel, RankEffects, RankLevel) in assets/animators/.

The canvas holds the five screens (Home, Countdown, HUD, Results, Revive), each under its own
canvas group; only Home shows at start. Every label a player reads is a bold front label over a
shadow copy, both under one object that carries a ShadowedText. Rank names come from the rank
table in assets/prefabs/Config.json, so a renamed or added rank gets its star, its animator
state and its triggers on the next run.

The screens' game components and the buttons' bindings are planned while the tree is built and
attached at the end; references to the level's own objects (the profile, the player's character,
the confetti) are set by the level's instance of the canvas.

  --components FILE  also writes, as JSON, the game components of each object (object path ->
                     component type -> fields), with the button bindings.

Deterministic: running it again gives the same files."""
import argparse
import json
import os

from asset_files import dumps

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
BOLD = "DejaVu Sans Bold"
WHITE = [1, 1, 1, 1]
INK = [0.16, 0.18, 0.38, 1]
GOLD = [1.0, 0.84, 0.25, 1]
SHADOW = [0.08, 0.07, 0.22, 0.85]
SOFT_SHADOW = [0.08, 0.07, 0.22, 0.18]

# Game components to attach, keyed by prefab path (filled while the tree is built).
PLANNED = {}
SHADOWED = {}


def plan(path, component, fields):
    PLANNED.setdefault(path, {})[component] = fields


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5)):
    return {"type": "UiRect", "fields": {"anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
                                         "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def stretch():
    return {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}


def image(sprite=None, color=WHITE, raycast=False, filled=None):
    f = {"color": color, "raycastTarget": raycast}
    if sprite:
        f["sprite"] = {"set": "ui", "name": sprite}
    if filled:
        f["type"] = "Filled"
        f["fillMethod"] = filled
        f["fillAmount"] = 1
    return {"type": "UiImage", "fields": f}


def obj(name, components=(), children=(), active=True, scale=None):
    o = {"name": name}
    if not active:
        o["active"] = False
    if scale is not None:
        o["transform"] = {"scale": scale}
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def label(path, name, text, size, anchor=(0.5, 0.5), pos=(0, 0), box=(600, 120), color=WHITE, shadow=SHADOW,
          drop=None, align="MiddleCenter", active=True, extra=()):
    """A shadowed label: the object at `path`/`name` with the shadow copy and the front label."""
    me = path + "/" + name
    drop = drop if drop is not None else max(3, round(size * 0.06))
    SHADOWED[me] = [me + "/Text", me + "/Shadow"]
    # Both labels fill their object; the shadow sits a few pixels lower and a hair to the right.
    def text_label(col):
        return {"type": "TextLabel", "fields": {"text": text, "font": BOLD, "fontSize": size, "alignment": align,
                                                "color": col}}
    shadow_rect = {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0],
                                                "anchoredPosition": [drop * 0.35, -drop]}}
    return obj(name, [rect(anchor, pos, box), {"type": "ShadowedText", "fields": {"textElements": [me + "/Text", me + "/Shadow"]}},
                      *extra],
               [obj("Shadow", [shadow_rect, text_label(shadow)]), obj("Text", [stretch(), text_label(color)])],
               active=active)


def button(path, name, sprite, caption, pos, size, anchor=(0.5, 0.5), active=True, caption_size=None, icon=None,
           handler=None):
    me = path + "/" + name
    if handler:
        plan(me, "Button", {"onClick": [{"target": handler[0], "component": handler[1], "method": handler[2]}]})
    caption_size = caption_size or round(size[1] * 0.42)
    kids = []
    text_pos = (0, size[1] * 0.04)
    if icon:
        kids.append(obj("Icon", [rect((0.5, 0.5), (-size[0] * 0.34, size[1] * 0.05), (size[1] * 0.5, size[1] * 0.5)),
                                 image(icon)]))
        text_pos = (size[0] * 0.08, size[1] * 0.04)
    kids.append(label(me, "Caption", caption, caption_size, pos=text_pos, box=(size[0] * 0.9, size[1] * 0.7)))
    return obj(name, [rect(anchor, pos, size), image(sprite, raycast=True), {"type": "Button"}], kids, active=active)


def group(visible):
    return {"type": "CanvasGroup", "fields": {"alpha": 1 if visible else 0, "blocksRaycasts": visible,
                                              "interactable": visible}}


def dim(alpha=0.55):
    return obj("Dim", [stretch(), image(color=[0.04, 0.04, 0.14, alpha], raycast=True)])


# ---- screens ----

def home(ranks):
    p = "./Home"
    plan(p, "HomeScreen", {"visibleAtGameStartup": True, "profile": "/Profile",
                           "playerName": p + "/PlayerName", "rankName": p + "/RankName",
                           "rankInfoPanel": p + "/RankPanel"})
    name_field = obj("PlayerName", [rect((0.5, 1), (0, -200), (680, 136)), image("field", raycast=True),
                                    {"type": "InputField", "fields": {"characterLimit": 12, "textLabel": p + "/PlayerName/Text",
                                                                      "placeholder": p + "/PlayerName/Placeholder"}}],
                     [obj("Placeholder", [stretch(), {"type": "TextLabel", "fields": {
                         "text": "Your name", "font": BOLD, "fontSize": 60, "color": [0.55, 0.58, 0.7, 1]}}]),
                      obj("Text", [stretch(), {"type": "TextLabel", "fields": {
                          "text": "", "font": BOLD, "fontSize": 60, "color": INK}}])])
    plan(p + "/PlayerName", "InputField",
         {"onEndEdit": [{"target": p, "component": "HomeScreen", "method": "PlayerNameChanged"}]})
    steps = [button(p, "PreviousColor", "arrow_left", "", (-400, -40), (180, 180),
                    handler=(p, "HomeScreen", "SelectPreviousColor")),
             button(p, "NextColor", "arrow_right", "", (400, -40), (180, 180), handler=(p, "HomeScreen", "SelectNextColor"))]
    for s in steps:  # the arrows carry no caption
        s["children"] = []
    rank_name = label(p, "RankName", ranks[0], 84, anchor=(0.5, 0), pos=(0, 850), box=(900, 120), color=GOLD)
    panel = rank_panel(p, ranks)
    play = button(p, "Play", "button_green", "PLAY", (0, 290), (660, 220), anchor=(0.5, 0), caption_size=110,
                  handler=(p, "HomeScreen", "Play"))
    return obj("Home", [stretch(), group(True)], [name_field, *steps, rank_name, panel, play])


def rank_panel(path, ranks):
    me = path + "/RankPanel"
    step = 156
    first = -step * (len(ranks) - 1) / 2
    stars = []
    star_records = []
    for i, r in enumerate(ranks):
        sp = me + "/Stars/" + r
        level = label(sp, "Level", "1", 62, pos=(0, -6), box=(120, 90), drop=5,
                      extra=[{"type": "Animator", "fields": {"controller": "RankLevel"}}])
        plan(sp + "/Level", "RankLevelLabel", {"rankLevel": sp + "/Level", "starsAnimators": me + "/Effects"})
        star_records.append({"rankName": r, "rankLevel": sp + "/Level"})
        stars.append(obj(r, [rect(pos=(first + i * step, -8), size=(150, 150))],
                         [obj("Glow", [rect(size=(240, 240)), image("glow")], active=(i == 0)),
                          obj("Icon", [stretch(), image("star_" + r.lower())]),
                          level],
                         scale=[1.2, 1.2, 1] if i == 0 else [0.85, 0.85, 1]))
    plan(me, "RankInfoPanel", {"stars": star_records, "starsAnimators": me + "/Effects"})
    effects = obj("Effects", [rect(pos=(0, -8), size=(300, 300)), {"type": "Animator", "fields": {"controller": "RankEffects"}}],
                  [obj("Burst", [stretch(), image("burst")], scale=[0, 0, 1]),
                   obj("Sparkles", [stretch()],
                       [obj("S%d" % k, [rect(pos=pos, size=(90, 90)), image("sparkle")])
                        for k, pos in enumerate([(-120, 90), (130, 70), (-100, -100), (110, -90)])], scale=[0, 0, 1])],
                  active=False)
    plan(me + "/Effects", "RanksStarsAnimator", {})
    caption = label(me, "Caption", "RANK", 40, pos=(0, 106), box=(400, 60), color=INK, shadow=SOFT_SHADOW)
    return obj("RankPanel", [rect((0.5, 0), (0, 610), (1000, 312)), image("panel_wide"),
                             {"type": "Animator", "fields": {"controller": "RankPanel"}}],
               [caption, effects, obj("Stars", [stretch()], stars)])


def countdown():
    p = "./Countdown"
    plan(p, "TutorialScreen", {"visibleAtGameStartup": False, "one": p + "/One", "two": p + "/Two", "three": p + "/Three"})
    texts = [label(p, n, t, 420, pos=(0, 260), box=(700, 500), color=c, drop=16, active=False)
             for n, t, c in (("Three", "3", [1, 0.42, 0.36, 1]), ("Two", "2", [1, 0.8, 0.2, 1]), ("One", "1", [0.45, 0.9, 0.35, 1]))]
    return obj("Countdown", [stretch(), group(False)], texts)


def counter(path, name, icon, text, x):
    me = path + "/" + name
    return obj(name, [rect((0.5, 1), (x, -110), (300, 96)), image("pill")],
               [obj("Icon", [rect((0, 0.5), (56, 2), (84, 84)), image(icon)]),
                label(me, "Amount", text, 60, anchor=(0, 0.5), pos=(190, 0), box=(190, 90), align="MiddleLeft", drop=4)])


def hud():
    p = "./HUD"
    plan(p, "GamePlayScreen", {"visibleAtGameStartup": False, "victimsAmountLabel": p + "/Victims/Amount",
                               "blocksAmountLabel": p + "/Blocks/Amount", "aliveAmountLabel": p + "/Alive/Amount",
                               "fightText": p + "/FightText"})
    return obj("HUD", [stretch(), group(False)],
               [counter(p, "Victims", "icon_victims", "0", -350), counter(p, "Alive", "icon_alive", "8/8", 0),
                counter(p, "Blocks", "icon_blocks", "0", 350),
                label(p, "FightText", "FIGHT!", 250, pos=(0, 300), box=(1000, 320), color=[1, 0.72, 0.16, 1], drop=14,
                      active=False)])


def results():
    p = "./Results"
    plan(p, "ContinueScreen", {"visibleAtGameStartup": False, "userCharacter": "/UserCharacter",
                               "victoryLogo": p + "/VictoryLogo", "resultsPanel": p + "/ResultsPanel",
                               "killedAmount": p + "/ResultsPanel/Kills/Value",
                               "blocksAmount": p + "/ResultsPanel/Blocks/Value",
                               "topLevel": p + "/ResultsPanel/Place/Value", "confetti": "/Confetti"})
    logo = obj("VictoryLogo", [rect((0.5, 1), (0, -470), (600, 600))],
               [obj("Burst", [rect(size=(860, 860)), image("burst")]),
                obj("Crown", [rect(pos=(0, 60), size=(480, 375)), image("victory")]),
                label(p + "/VictoryLogo", "Title", "VICTORY!", 140, pos=(0, -210), box=(1000, 180), color=GOLD, drop=10)],
               active=False)
    rows = []
    pp = p + "/ResultsPanel"
    for i, (name, icon, caption, value) in enumerate((("Kills", "icon_victims", "Kills", "0"),
                                                      ("Place", "icon_alive", "Place", "1"),
                                                      ("Blocks", "icon_blocks", "Blocks", "0"))):
        rp = pp + "/" + name
        rows.append(obj(name, [rect(pos=(0, 175 - i * 115), size=(700, 110))],
                        [obj("Icon", [rect((0, 0.5), (60, 0), (92, 92)), image(icon)]),
                         label(rp, "Caption", caption, 64, anchor=(0, 0.5), pos=(300, 0), box=(360, 100),
                               align="MiddleLeft", color=INK, shadow=SOFT_SHADOW),
                         label(rp, "Value", value, 76, anchor=(1, 0.5), pos=(-120, 0), box=(220, 100),
                               align="MiddleRight", color=INK, shadow=SOFT_SHADOW)]))
    panel = obj("ResultsPanel", [rect(pos=(0, -230), size=(860, 688)), image("panel", raycast=True)],
                [label(pp, "Title", "RESULTS", 70, pos=(0, 268), box=(700, 100), color=[0.98, 0.6, 0.1, 1],
                       shadow=SOFT_SHADOW), *rows,
                 button(pp, "Continue", "button_green", "CONTINUE", (0, -200), (540, 180), caption_size=76,
                        handler=(p, "ContinueScreen", "ContinueGame"))],
                active=False)
    return obj("Results", [stretch(), group(False)], [dim(0.5), logo, panel])


def revive():
    p = "./Revive"
    c = p + "/Content"
    plan(p, "ReviveScreen", {"visibleAtGameStartup": False, "reviveCooldown": 10, "timer": c + "/Timer/Fill",
                             "content": c, "androidAdsButton": c + "/AndroidAdsButton",
                             "defaultAdsButton": c + "/DefaultAdsButton", "noThanks": c + "/NoThanks"})
    timer = obj("Timer", [rect(pos=(0, 180), size=(440, 440))],
                [obj("Back", [stretch(), image("timer_back")]),
                 obj("Fill", [rect(size=(372, 372)), image("timer_fill", color=[0.4, 0.86, 0.3, 1], filled="Radial360")]),
                 obj("Hole", [rect(size=(280, 280)), image("timer_back")]),
                 obj("Icon", [rect(pos=(0, 4), size=(150, 150)), image("icon_ad")])])
    content = obj("Content", [stretch()],
                  [label(c, "Title", "SECOND CHANCE!", 96, pos=(0, 620), box=(1040, 150), color=GOLD, drop=8),
                   label(c, "Hint", "Watch a video to jump back in", 50, pos=(0, 500), box=(1000, 80)),
                   timer,
                   button(c, "AndroidAdsButton", "button_green", "REVIVE", (0, -240), (600, 200), icon="icon_ad",
                          caption_size=80, active=False, handler=(p, "ReviveScreen", "Revive")),
                   button(c, "DefaultAdsButton", "button_green", "REVIVE", (0, -240), (600, 200), icon="icon_ad",
                          caption_size=80, handler=(p, "ReviveScreen", "Revive")),
                   button(c, "NoThanks", "button_grey", "No thanks", (0, -470), (420, 140), caption_size=56,
                          active=False, handler=(p, "ReviveScreen", "NoThanksClicked"))])
    return obj("Revive", [stretch(), group(False)], [dim(0.55), content])


def canvas(ranks):
    return obj("Canvas", [{"type": "Canvas", "fields": {"referenceResolution": [1080, 1920], "match": 0.5, "sortOrder": 10}},
                          {"type": "GuiFitter"}],
               [home(ranks), countdown(), hud(), results(), revive()])


# ---- animators ----

def star_pose(ranks, current, pop=False):
    """Tracks that enlarge and light the current rank's star and shrink the others."""
    length = 0.6 if pop else 0.25
    tracks = []
    for r in ranks:
        big = r == current
        if big and pop:
            keys = [{"time": 0, "value": [0.85, 0.85, 1]}, {"time": 0.3, "value": [1.6, 1.6, 1]},
                    {"time": 0.45, "value": [1.1, 1.1, 1]}, {"time": 0.6, "value": [1.2, 1.2, 1]}]
        else:
            v = [1.2, 1.2, 1] if big else [0.85, 0.85, 1]
            keys = [{"time": 0, "value": v}, {"time": length, "value": v}]
        tracks.append({"path": "Stars/" + r, "property": "scale", "keys": keys})
        tracks.append({"path": "Stars/" + r + "/Glow", "property": "active", "keys": [{"time": 0, "value": big}]})
    return {"length": length, "tracks": tracks}


def panel_animator(ranks):
    pairs = [(a, b) for a in ranks for b in ranks if a != b]
    params = [{"name": r, "type": "trigger"} for r in ranks] + [{"name": a + b, "type": "trigger"} for a, b in pairs]
    states = [{"name": "At" + r, "clip": star_pose(ranks, r)} for r in ranks]
    states += [{"name": "PromotedTo" + r, "clip": star_pose(ranks, r, pop=True)} for r in ranks]
    transitions = [{"from": "*", "to": "At" + r, "conditions": [{"parameter": r}], "canTransitionToSelf": True} for r in ranks]
    transitions += [{"from": "At" + a, "to": "PromotedTo" + b, "conditions": [{"parameter": a + b}]} for a, b in pairs]
    transitions += [{"from": "PromotedTo" + r, "to": "At" + r, "exitTime": 1} for r in ranks]
    return {"parameters": params, "defaultState": "At" + ranks[0], "states": states, "transitions": transitions}


def burst_clip(length, size, event):
    half = length * 0.45
    return {"length": length,
            "tracks": [{"path": "Burst", "property": "scale",
                        "keys": [{"time": 0, "value": [0, 0, 1]}, {"time": half, "value": [size, size, 1]},
                                 {"time": length, "value": [size * 1.3, size * 1.3, 1]}]},
                       {"path": "Burst", "property": "rotation",
                        "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": length, "value": [0, 0, -90]}]},
                       {"path": "Sparkles", "property": "scale",
                        "keys": [{"time": 0, "value": [0.2, 0.2, 1]}, {"time": half, "value": [size, size, 1]},
                                 {"time": length, "value": [0, 0, 1]}]}],
            "events": [{"time": length, "method": event}]}


def effects_animator():
    hidden = {"length": 0.1, "tracks": [{"path": p, "property": "scale", "keys": [{"time": 0, "value": [0, 0, 1]}]}
                                        for p in ("Burst", "Sparkles")]}
    return {"parameters": [{"name": "RankChanged", "type": "trigger"}, {"name": "RankLevelChanged", "type": "trigger"}],
            "defaultState": "Idle",
            "states": [{"name": "Idle", "clip": hidden},
                       {"name": "RankChangeBurst", "clip": burst_clip(0.9, 1.6, "EffectsFinished")},
                       {"name": "LevelChangeBurst", "clip": burst_clip(0.5, 1.0, "EffectsFinished")}],
            "transitions": [{"from": "*", "to": "RankChangeBurst", "conditions": [{"parameter": "RankChanged"}],
                             "canTransitionToSelf": True},
                            {"from": "*", "to": "LevelChangeBurst", "conditions": [{"parameter": "RankLevelChanged"}],
                             "canTransitionToSelf": True},
                            {"from": "RankChangeBurst", "to": "Idle", "exitTime": 1},
                            {"from": "LevelChangeBurst", "to": "Idle", "exitTime": 1}]}


def level_animator():
    # The number shrinks away, changes while it is too small to read, and pops back.
    return {"parameters": [{"name": "Animate", "type": "trigger"}],
            "defaultState": "Idle",
            "states": [{"name": "Idle"},
                       {"name": "Pop", "clip": {
                           "length": 0.5,
                           "tracks": [{"path": "", "property": "scale",
                                       "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 0.2, "value": [0, 0, 1]},
                                                {"time": 0.35, "value": [1.5, 1.5, 1]}, {"time": 0.5, "value": [1, 1, 1]}]}],
                           "events": [{"time": 0.2, "method": "RankLevelChangedByAnimation"}]}}],
            "transitions": [{"from": "*", "to": "Pop", "conditions": [{"parameter": "Animate"}], "canTransitionToSelf": True},
                            {"from": "Pop", "to": "Idle", "exitTime": 1}]}


def write(path, data):
    with open(path, "w") as f:
        f.write(dumps(data) + "\n")


def attach(tree):
    """Puts the planned game components on their objects. References to objects of the level (paths
    starting with '/') cannot be made inside a prefab: the level's instance of the canvas sets them."""
    index = {}

    def walk(o, path):
        index[path] = o
        for child in o.get("children", []):
            walk(child, path + "/" + child["name"])

    walk(tree, ".")
    for path in sorted(PLANNED):
        node = index[path]
        for kind, fields in PLANNED[path].items():
            local = {k: v for k, v in fields.items() if not (isinstance(v, str) and v.startswith("/"))}
            present = [c for c in node.get("components", []) if c["type"] == kind]
            if present:
                present[0].setdefault("fields", {}).update(local)
            else:
                node.setdefault("components", []).append({"type": kind, "fields": local} if local else {"type": kind})
    return tree


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--components")
    args = ap.parse_args()
    with open(os.path.join(ROOT, "prefabs", "Config.json")) as f:
        config = json.load(f)
    ranks = [r["name"] for r in config["components"][0]["fields"]["ranks"]]
    write(os.path.join(ROOT, "prefabs", "Canvas.json"), attach(canvas(ranks)))
    write(os.path.join(ROOT, "animators", "RankPanel.json"), panel_animator(ranks))
    write(os.path.join(ROOT, "animators", "RankEffects.json"), effects_animator())
    write(os.path.join(ROOT, "animators", "RankLevel.json"), level_animator())
    if args.components:
        for path, elements in SHADOWED.items():
            plan(path, "ShadowedText", {"textElements": elements})
        write(args.components, {
            "about": "Game components of the objects of assets/prefabs/Canvas.json. Paths count from the "
                     "prefab's root ('./'); paths starting with '/' are objects of the level scene, set by the "
                     "level's instance. A 'Button' or 'InputField' entry holds the bindings of that engine "
                     "component.",
            "objects": {k: PLANNED[k] for k in sorted(PLANNED)}})


if __name__ == "__main__":
    main()
