#!/usr/bin/env python3
"""Writes the level scenes from their floor plans.

Every level is wired like the first one, Level01_ARENA (hand-made, not written here): the same
match, screens, spawners, providers and prefabs, read from that scene so the levels never drift
apart. What makes a level its own is its plan below: a grid of 1.5-unit tiles, seen from above
with north (+z, away from the camera) at the top.

    #  floor            .  water or fog (a hole when inside the arena)
    o  floor under a low building        O  floor under a tall building
    S  floor under a spinning fence's hub
    P  floor where the player may start

Around the plan the generator puts the falls (a "Hole" volume under every open tile and along
the four sides), the fences (the north rim, and every other pair of tiles on the east and west
rims of wide rows, unless the level keeps its sides open), the bots' spawn points, the block spawner's points and the player's starts.

    python3 tools/make_levels.py            writes assets/scenes/Level02_BRIDGE.json ...
    python3 tools/make_levels.py --check    fails when a written scene differs from its plan
"""
import copy
import json
import math
import os
import random
import sys

from asset_files import dumps

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
SCENES = os.path.join(ROOT, 'assets', 'scenes')
TILE = 1.5

# name: plan, and what the level changes from the defaults
LEVELS = {
    'Level02_BRIDGE': dict(plan=[
        '#####',
        '#####',
        '##o##',
        '#####',
        '.#.#.',
        '.#.#.',
        '.#.#.',
        '#####',
        '#P#P#',
        '##P##',
        '#####',
        '#####',
    ]),
    'Level03_CUBE': dict(plan=[
        '#######',
        '#######',
        '##.#.##',
        '#######',
        '##.#.##',
        '#P#P#P#',
        '#######',
        '#######',
    ]),
    'Level04_CUBEPLUS': dict(plan=[
        '...###...',
        '...###...',
        '..#####..',
        '##.###.##',
        '#########',
        '##.P#P.##',
        '..##P##..',
        '...###...',
        '...###...',
    ]),
    'Level05_EIGHT': dict(plan=[
        '.#######.',
        '###...###',
        '###...###',
        '#########',
        '###...###',
        '###...###',
        '##P###P##',
        '.###P###.',
        '.#######.',
        '..#####..',
    ]),
    'Level06_PLUS': dict(plan=[
        '....###....',
        '....###....',
        '....###....',
        '....###....',
        '###########',
        '#####.#####',
        '###########',
        '....P#P....',
        '....#P#....',
        '....###....',
        '....###....',
    ]),
    'Level07_S': dict(plan=[
        '.#######',
        '########',
        '###.....',
        '########',
        '.#######',
        '.....###',
        '###P####',
        '#P####P.',
        '########',
        '########',
    ]),
    'Level08_SPINNER': dict(plan=[
        '#########',
        '#######.#',
        '##S##.###',
        '#########',
        '###.##S##',
        '#.#######',
        '#########',
        '##P#P#P##',
        '#########',
        '#########',
    ], environment='sky', spinners=dict(steps=[
        [dict(delay=0.5, duration=4, speed=60), dict(delay=0.5, duration=3, speed=-70)],
        [dict(delay=0.5, duration=3, speed=-65), dict(delay=1, duration=4, speed=55)],
    ])),
    'Level09_TRIANGLE': dict(plan=[
        '.....#.....',
        '....###....',
        '....###....',
        '...#####...',
        '...#####...',
        '..###.###..',
        '..#######..',
        '.#########.',
        '.###P#P###.',
        '#####P#####',
        '###########',
        '###########',
    ]),
    'Level10_TRIPLET': dict(plan=[
        '...####...',
        '...####...',
        '...####...',
        '....##....',
        '....##....',
        '##########',
        '####..####',
        '####..####',
        '#P##..#P##',
        '####..##P#',
        '####..####',
        '####..####',
    ]),
    'Level11_CITY_01': dict(plan=[
        '#########',
        '#O##o##O#',
        '##.###.##',
        '#o##O##o#',
        '####.####',
        '#O#P#P#O#',
        '####P####',
        '#o#####o#',
        '#########',
    ], tiles=('PavementA', 'PavementB')),
    'Level12_BEACH': dict(plan=[
        '##########',
        '##########',
        '###.######',
        '##########',
        '######.###',
        '##P##P##P#',
        '##########',
        '##########',
    ], environment='water', tiles=('SandA', 'SandB')),
    'Level13_MOVING_FENCE': dict(plan=[
        '#########',
        '##S#.#S##',
        '#########',
        '#.##.##.#',
        '#########',
        '##.#.#.##',
        '##S###S##',
        '#########',
        '##P#P#P##',
        '#########',
        '#########',
    ], side_fences=False, spinners=dict(steps=[
        [dict(delay=1, duration=1.5, speed=90), dict(delay=1.5, duration=1.5, speed=-90)],
        [dict(delay=2, duration=2, speed=45), dict(delay=0.5, duration=1, speed=-120)],
        [dict(delay=0.5, duration=2, speed=-60), dict(delay=2, duration=2, speed=60)],
        [dict(delay=1.5, duration=1, speed=120), dict(delay=1, duration=2, speed=-45)],
    ])),
    'Level14_BOWTIE': dict(plan=[
        '##.....##',
        '###...###',
        '#P##.##P#',
        '##P######',
        '#########',
        '###...###',
        '##.....##',
    ]),
}

TEMPLATE = 'Level01_ARENA'
# Objects of the template that every level keeps exactly as they are.
SHARED = ['Look', 'Sun', 'Confetti', 'EventSystem', 'TouchHandler', 'Config', 'Profile', 'LevelSelector', 'Canvas',
          'UserSpawner', 'Revival', 'Navigation', 'LevelCheck', 'Templates', 'Flags', 'BotsTargets', 'BlocksTargets',
          'BotsSpawner', 'Match', 'Sea', 'Fog', 'UserCharacter']
CAMERA_OFFSET = (0.0, 7.31, -6.81)  # the first level's camera from its first start
FALL_Y, FALL_HEIGHT = -0.95, 1.3
FLOOR_DEPTH = 0.7
SPINNER_CLEAR = 2.2  # nothing is put this near a spinning fence's hub
SAFE_RADIUS = 2.7  # bots start at least this far from every player start (the game asks 2.5)


class Plan:
    def __init__(self, rows, side_fences=True):
        self.rows = rows
        self.side_fences = side_fences
        self.h = len(rows)
        self.w = max(len(r) for r in rows)
        self.x0 = -(self.w - 1) * TILE / 2
        self.z0 = (self.h - 1) * TILE / 2

    def at(self, c, r):
        if 0 <= r < self.h and 0 <= c < len(self.rows[r]):
            return self.rows[r][c]
        return '.'

    def floor(self, c, r):
        return self.at(c, r) != '.'

    def centre(self, c, r):
        return (round(self.x0 + c * TILE, 3), round(self.z0 - r * TILE, 3))

    def cells(self, chars=None):
        for r in range(self.h):
            for c in range(self.w):
                ch = self.at(c, r)
                if ch != '.' and (chars is None or ch in chars):
                    yield c, r

    def interior(self, c, r):
        """Floor with floor on its four sides: a character standing there is not at an edge."""
        return all(self.floor(c + dc, r + dr) for dc, dr in ((0, 0), (1, 0), (-1, 0), (0, 1), (0, -1)))

    def runs(self, wanted):
        """Horizontal runs of cells for which wanted(c, r) holds: (row, first column, length)."""
        for r in range(self.h):
            c = 0
            while c < self.w:
                if wanted(c, r):
                    start = c
                    while c < self.w and wanted(c, r):
                        c += 1
                    yield r, start, c - start
                else:
                    c += 1


def pos(x, y, z):
    return [round(x, 3), round(y, 3), round(z, 3)]


def floor_parts(plan, env_settings):
    parts = []
    for i, (r, c, n) in enumerate(plan.runs(plan.floor)):
        x = plan.x0 + (c + (n - 1) / 2) * TILE
        z = plan.z0 - r * TILE
        sx, sz = n * TILE, TILE
        name = f'Part{i}'
        parts.append({
            'name': name, 'layer': 'Arena', 'transform': {'position': pos(x, 0, z)},
            'components': [{'type': 'BoxCollider', 'fields': {'size': [sx, FLOOR_DEPTH, sz], 'center': [0, -0.35, 0],
                                                              'friction': 0.6}}],
            'children': [
                {'name': 'Soil', 'transform': {'position': [0, -0.24, 0], 'scale': pos(sx - 0.04, 0.42, sz - 0.04)},
                 'components': [{'type': 'MeshRenderer', 'fields': {'mesh': 'Box', 'materials': ['IslandSide']}}]},
                {'name': 'Rock', 'transform': {'position': [0, -0.78, 0], 'scale': pos(sx - 0.3, 0.68, sz - 0.3)},
                 'components': [{'type': 'MeshRenderer', 'fields': {'mesh': 'Box', 'materials': ['IslandDeep']}}]},
            ]})
        for child, sky, water in (('Soil', 'IslandSideSky', 'IslandSide'), ('Rock', 'IslandDeepSky', 'IslandDeep')):
            env_settings.append({'meshRenderer': f'/Arena/Floor/{name}/{child}',
                                 'skyEnvironment': [{'materialIndex': 0, 'material': sky}],
                                 'waterEnvironment': [{'materialIndex': 0, 'material': water}]})
    return {'name': 'Floor', 'children': parts}


def tiles(plan, materials):
    out = []
    for c, r in plan.cells():
        x, z = plan.centre(c, r)
        out.append({'name': f'Tile_{c}_{r}', 'transform': {'position': pos(x, -0.075, z), 'scale': [1.46, 0.15, 1.46]},
                    'components': [{'type': 'MeshRenderer',
                                    'fields': {'mesh': 'Box', 'materials': [materials[(c + r) % 2]]}}]})
    return {'name': 'Tiles', 'children': out}


def falls(plan):
    out = []
    inside = lambda c, r: not plan.floor(c, r)
    for i, (r, c, n) in enumerate(plan.runs(inside)):
        x = plan.x0 + (c + (n - 1) / 2) * TILE
        z = plan.z0 - r * TILE
        out.append({'name': f'Hole{i}', 'tag': 'Hole', 'layer': 'Default', 'transform': {'position': pos(x, FALL_Y, z)},
                    'components': [{'type': 'BoxCollider', 'fields': {'isTrigger': True,
                                                                      'size': [n * TILE, FALL_HEIGHT, TILE]}}]})
    hw, hh = plan.w * TILE / 2, plan.h * TILE / 2
    for name, x, z, sx, sz in (('Edge_N', 0, hh + 2, 2 * hw + 8, 4), ('Edge_S', 0, -hh - 2, 2 * hw + 8, 4),
                               ('Edge_E', hw + 2, 0, 4, 2 * hh), ('Edge_W', -hw - 2, 0, 4, 2 * hh)):
        out.append({'name': name, 'tag': 'Hole', 'layer': 'Default', 'transform': {'position': pos(x, FALL_Y, z)},
                    'components': [{'type': 'BoxCollider', 'fields': {'isTrigger': True, 'size': [sx, FALL_HEIGHT, sz]}}]})
    return {'name': 'Falls', 'children': out}


def buildings(plan):
    out = []
    for i, (c, r) in enumerate(plan.cells('oO')):
        x, z = plan.centre(c, r)
        prefab = 'BuildingTall' if plan.at(c, r) == 'O' else 'BuildingLow'
        out.append({'prefab': prefab, 'name': f'Building{i}', 'transform': {'position': pos(x, 0, z)}})
    return {'name': 'Buildings', 'children': out} if out else None


def run_width(plan, c, r):
    """How many floor tiles wide the row is at (c, r)."""
    lo = hi = c
    while plan.floor(lo - 1, r):
        lo -= 1
    while plan.floor(hi + 1, r):
        hi += 1
    return hi - lo + 1


def side_fence(plan, c, r, dc):
    """Whether the tile's east (dc 1) or west (-1) edge is fenced: rims of wide rows, in pairs of
    tiles with gaps, unless the level keeps its sides open."""
    return (plan.side_fences and not plan.floor(c + dc, r) and (r // 2) % 2 == 0 and run_width(plan, c, r) >= 3)


def fenced(plan, c, r):
    """Whether a fence stands on an edge of the tile (the fences below put them there)."""
    return not plan.floor(c, r - 1) or side_fence(plan, c, r, 1) or side_fence(plan, c, r, -1)


def fences(plan):
    """The north rim fenced all along, the east and west rims in pairs of tiles with gaps."""
    out = []
    inset = 0.1
    for c, r in plan.cells():
        x, z = plan.centre(c, r)
        if not plan.floor(c, r - 1):
            out.append(((x, z + TILE / 2 - inset), 0))
        for dc in (1, -1):
            if side_fence(plan, c, r, dc):
                out.append(((x + dc * (TILE / 2 - 0.35), z), 90))
    children = []
    for i, ((x, z), yaw) in enumerate(out):
        t = {'position': pos(x, 0, z)}
        if yaw:
            t['rotation'] = [0, yaw, 0]
        children.append({'prefab': 'Fence', 'name': f'Fence{i}', 'transform': t})
    return {'name': 'Fences', 'children': children}


def spinners(plan, spec):
    hubs = list(plan.cells('S'))
    steps = (spec or {}).get('steps', [])
    out = []
    for i, (c, r) in enumerate(hubs):
        x, z = plan.centre(c, r)
        o = {'prefab': 'RotatingFence', 'name': f'RotatingFence{i}' if len(hubs) > 1 else 'RotatingFence',
             'transform': {'position': pos(x, 0, z), 'rotation': [0, (i * 67) % 180, 0]}}
        if steps:
            o['overrides'] = {'.': {'FenceRotator': {'rotationSteps': steps[i % len(steps)]}}}
        out.append(o)
    return out


def near_spinner(plan, x, z):
    for c, r in plan.cells('S'):
        hx, hz = plan.centre(c, r)
        if math.hypot(x - hx, z - hz) < SPINNER_CLEAR:
            return True
    return False


def open_cells(plan):
    """Floor a character may stand on at the start: no building, clear of the spinners."""
    return [(c, r) for c, r in plan.cells('#PS') if not near_spinner(plan, *plan.centre(c, r))]


def spread(points, count):
    """Farthest-point picks: `count` of `points`, as far apart as they go."""
    points = list(points)
    if not points:
        return []
    chosen = [points[0]]
    while len(chosen) < min(count, len(points)):
        best = max((p for p in points if p not in chosen),
                   key=lambda p: min(math.hypot(p[0] - q[0], p[1] - q[1]) for q in chosen))
        chosen.append(best)
    return chosen


def bots_for(plan):
    # The first level has five bots on about 45 tiles; larger levels get more, within the
    # names and spawn points every level has.
    return max(4, min(8, round(len(list(plan.cells())) / 9)))


def make_level(name, spec, template):
    plan = Plan(spec['plan'], spec.get('side_fences', True))
    by_name = {o['name']: o for o in template['objects']}
    rng = random.Random(name)
    bots = bots_for(plan)

    starts = [plan.centre(c, r) for c, r in plan.cells('P')]
    if len(starts) != 3:
        raise SystemExit(f'{name}: the plan needs three player starts (P), has {len(starts)}')
    # The player's character faces the camera (south) and runs as soon as play starts: two
    # tiles of floor in front of it give the player time to steer.
    for c, r in plan.cells('P'):
        if not (plan.floor(c, r + 1) and plan.floor(c, r + 2)):
            raise SystemExit(f'{name}: the player start at column {c}, row {r} has no room to run south')
    # Bots start on interior floor, spread out and clear of every player start by the safe radius.
    candidates = [plan.centre(c, r) for c, r in open_cells(plan) if plan.interior(c, r) or not fenced(plan, c, r)]
    safe = [p for p in candidates if all(math.hypot(p[0] - s[0], p[1] - s[1]) >= SAFE_RADIUS for s in starts)]
    # A small level with many holes keeps a spare spawn point rather than its share of bots.
    bots = min(bots, len(safe) - 1)
    spawn = spread(safe, bots * 2 + 2)
    if len(spawn) < bots + 1:
        raise SystemExit(f'{name}: only {len(spawn)} spawn points for {bots} bots')

    block_points = []
    for c, r in open_cells(plan):
        x, z = plan.centre(c, r)
        block_points.append((x + rng.uniform(-0.3, 0.3), z + rng.uniform(-0.3, 0.3)))
    rng.shuffle(block_points)

    env = copy.deepcopy(by_name['Environment'])
    settings = []
    arena = {'name': 'Arena', 'children': [floor_parts(plan, settings),
                                           tiles(plan, spec.get('tiles', ('TileA', 'TileB'))), falls(plan)]}
    if b := buildings(plan):
        arena['children'].append(b)
    env['components'][0]['fields']['meshSettings'] = settings
    if spec.get('environment'):
        env['components'].append({'type': 'ArenaWithStaticEnvironment',
                                  'fields': {'environmentId': spec['environment'], 'profile': '/Profile'}})

    camera = copy.deepcopy(by_name['MainCamera'])
    camera['transform']['position'] = pos(starts[0][0] + CAMERA_OFFSET[0], CAMERA_OFFSET[1],
                                          starts[0][1] + CAMERA_OFFSET[2])
    user = copy.deepcopy(by_name['UserCharacter'])
    user['transform']['position'] = pos(starts[0][0], 0, starts[0][1])

    bot_template = by_name['Bot1']
    bot_objects = []
    for i in range(bots):
        b = copy.deepcopy(bot_template)
        b['name'] = f'Bot{i + 1}'
        b['transform'] = {'position': pos(spawn[i][0], 0, spawn[i][1])}
        b['overrides']['NameLabel'] = {'WorldTextLabel': {'text': b['name']}}
        bot_objects.append(b)

    made = {
        'MainCamera': camera,
        'Environment': env,
        'UserSpawnPoints': {'name': 'UserSpawnPoints', 'children': [
            {'name': f'Spawn{i}', 'transform': {'position': pos(x, 0, z)}} for i, (x, z) in enumerate(starts)]},
        'BlocksSpawner': dict(copy.deepcopy(by_name['BlocksSpawner']), children=[
            {'name': f'Point{i}', 'transform': {'position': pos(x, 0.2, z)}} for i, (x, z) in enumerate(block_points)]),
        'BotSpawnPoints': {'name': 'BotSpawnPoints', 'children': [
            {'name': f'Spawn{i}', 'transform': {'position': pos(x, 0, z)}, 'components': [{'type': 'SpawnPoint'}]}
            for i, (x, z) in enumerate(spawn)]},
        'Arena': arena,
        'Fences': fences(plan),
        'UserCharacter': user,
    }
    objects = []
    for o in template['objects']:
        n = o['name']
        if n in made:
            objects.append(made[n])
        elif n in SHARED:
            objects.append(copy.deepcopy(o))
        elif n == 'RotatingFence':
            objects.extend(spinners(plan, spec.get('spinners')))
        elif n.startswith('Bot') and n[3:].isdigit():
            if n == 'Bot1':
                objects.extend(bot_objects)
        else:
            raise SystemExit(f'{TEMPLATE} has an object the levels do not know: {n}')
    return {'objects': objects}


def main():
    check = '--check' in sys.argv[1:]
    template = json.load(open(os.path.join(SCENES, TEMPLATE + '.json')))
    stale = []
    for name, spec in LEVELS.items():
        text = dumps(make_level(name, spec, template)) + '\n'
        path = os.path.join(SCENES, name + '.json')
        if check:
            if not os.path.exists(path) or open(path).read() != text:
                stale.append(name)
        else:
            open(path, 'w').write(text)
    if stale:
        raise SystemExit('out of date with tools/make_levels.py: ' + ', '.join(stale))


if __name__ == '__main__':
    main()
