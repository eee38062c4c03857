"""Procedural surfaces and looping ambience of the car garage ("Level 3"), the
office ("Level 4"), the dark maze ("Level 6") and the waiting hall ("Level 12"),
drawn with more care than the stock kinds of `media`: concrete with form-board
seams, carpet tiles laid in turned quarters, running-bond brick, a ticking
clock. Everything comes from fixed seeds, so the files come out the same bytes
every time. A level asks for them with `texture` and `sound`, which hand them
to the level's files (content/Textures/Levels/, content/Audio/Levels/)."""
import math
import random

import media

RATE = 22050
SIZE = 128


# ---- texture helpers -------------------------------------------------------

def value_noise(seed, cells):
    """Tileable value noise over SIZE pixels with `cells` lattice cells a side; returns f(x, y) in 0..1."""
    rnd = random.Random(seed)
    grid = [[rnd.random() for _ in range(cells)] for _ in range(cells)]
    step = SIZE / cells

    def smooth(t):
        return t * t * (3 - 2 * t)

    def f(x, y):
        gx, gy = x / step, y / step
        x0, y0 = int(gx) % cells, int(gy) % cells
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        tx, ty = smooth(gx - int(gx)), smooth(gy - int(gy))
        top = grid[y0][x0] * (1 - tx) + grid[y0][x1] * tx
        bottom = grid[y1][x0] * (1 - tx) + grid[y1][x1] * tx
        return top * (1 - ty) + bottom * ty
    return f


def fractal(seed, octaves=(4, 8, 16, 32)):
    layers = [value_noise(seed + i, c) for i, c in enumerate(octaves)]
    weights = [0.5 ** i for i in range(len(layers))]
    total = sum(weights)
    return lambda x, y: sum(w * n(x, y) for w, n in zip(weights, layers)) / total


def grain(seed):
    rnd = random.Random(seed)
    table = [rnd.random() for _ in range(SIZE * SIZE)]
    return lambda x, y: table[(y % SIZE) * SIZE + (x % SIZE)]


def shade(base, k):
    return tuple(c * k for c in base)


def concrete():
    """Poured concrete: cloudy grey with pits and a faint form-board seam."""
    cloud, pits = fractal(31), grain(32)

    def px(x, y):
        k = 0.78 + 0.3 * cloud(x, y) - (0.18 if pits(x, y) > 0.985 else 0.0)
        if y % 64 in (0, 1):
            k -= 0.06
        return shade((0.62, 0.61, 0.58), k)
    return px


def asphalt():
    """Garage floor: dark, speckled, with oil stains."""
    cloud, speck, stain = fractal(41, (8, 16, 32)), grain(42), value_noise(43, 4)

    def px(x, y):
        k = 0.7 + 0.35 * cloud(x, y) + (0.35 if speck(x, y) > 0.97 else 0.0)
        if stain(x, y) > 0.72:
            k *= 0.6
        return shade((0.2, 0.2, 0.21), k)
    return px


def office_carpet():
    """Office carpet tiles: a blue-grey loop pile, the tiles laid in turned quarters."""
    pile, cloud = grain(51), fractal(52, (8, 16))

    def px(x, y):
        quarter = ((x // 64) + (y // 64)) % 2
        rib = (y if quarter else x) % 4
        k = 0.8 + 0.25 * pile(x, y) + 0.15 * cloud(x, y) - (0.1 if rib == 0 else 0.0)
        if x % 64 == 0 or y % 64 == 0:
            k -= 0.15
        return shade((0.3, 0.36, 0.46), k)
    return px


def partition_fabric():
    """Cubicle partition cloth: fine vertical weave in a dull teal."""
    weave, cloud = grain(61), fractal(62, (4, 8))

    def px(x, y):
        k = 0.85 + 0.2 * weave(x, y // 2) + 0.1 * cloud(x, y) - (0.08 if x % 3 == 0 else 0.0)
        return shade((0.38, 0.47, 0.48), k)
    return px


def brick():
    """Soot-dark brick of the maze, in running bond."""
    cloud, speck = fractal(71, (8, 16, 32)), grain(72)

    def px(x, y):
        row = y // 16
        shift = 16 if row % 2 else 0
        mortar = y % 16 < 2 or (x + shift) % 32 < 2
        if mortar:
            return shade((0.32, 0.3, 0.28), 0.8 + 0.2 * cloud(x, y))
        k = 0.7 + 0.4 * cloud(x, y) + (0.2 if speck(x, y) > 0.98 else 0.0)
        return shade((0.36, 0.17, 0.13), k)
    return px


def hall_tiles():
    """Glazed square tiles with dark grout, a little uneven in tone from tile to tile."""
    rnd = random.Random(81)
    tone = [[0.92 + 0.08 * rnd.random() for _ in range(8)] for _ in range(8)]
    cloud = fractal(82, (8, 16))

    def px(x, y):
        if x % 16 < 1 or y % 16 < 1:
            return (0.22, 0.26, 0.25)
        k = tone[y // 16][x // 16] * (0.94 + 0.06 * cloud(x, y))
        return shade((0.82, 0.9, 0.86), k)
    return px


def hall_checker():
    """The waiting hall's floor: worn black and white squares."""
    cloud = fractal(91, (8, 16, 32))

    def px(x, y):
        light = ((x // 32) + (y // 32)) % 2 == 0
        wear = 0.9 + 0.15 * cloud(x, y)
        return shade((0.88, 0.88, 0.84) if light else (0.09, 0.1, 0.1), wear)
    return px


TEXTURES = {
    "Level3Concrete": concrete,
    "Level3Asphalt": asphalt,
    "Level4Carpet": office_carpet,
    "Level4Partition": partition_fabric,
    "Level6Brick": brick,
    "Level12Tiles": hall_tiles,
    "Level12Checker": hall_checker,
}


# ---- sound helpers ---------------------------------------------------------

def seconds(n):
    return int(n * RATE)


def tone_sum(length, partials):
    """Sines that repeat exactly over `length` samples: (cycles per loop, amplitude) pairs."""
    out = [0.0] * length
    for cycles, amp in partials:
        w = 2 * math.pi * cycles / length
        for i in range(length):
            out[i] += amp * math.sin(w * i)
    return out


def filtered_noise(seed, length, cutoff, amp):
    """Low-passed white noise made loopable by fading its tail into its head."""
    rnd = random.Random(seed)
    fade = seconds(0.5)
    a = 1 - math.exp(-2 * math.pi * cutoff / RATE)
    raw, y = [], 0.0
    for _ in range(length + fade):
        y += a * (rnd.uniform(-1, 1) - y)
        raw.append(y)
    peak = max(abs(v) for v in raw) or 1.0
    out = [v / peak * amp for v in raw[:length]]
    for i in range(fade):
        t = i / fade
        out[i] = out[i] * t + raw[length + i] / peak * amp * (1 - t)
    return out


def mix(*tracks):
    return [sum(vals) for vals in zip(*tracks)]


def garage_hum():
    """Mains hum of the lights and a ventilation rumble."""
    n = seconds(6)
    hum = tone_sum(n, [(50 * 6, 0.18), (100 * 6, 0.09), (150 * 6, 0.04), (250 * 6, 0.015)])
    return mix(hum, filtered_noise(301, n, 180, 0.22))


def office_air():
    """Fluorescent buzz over the air handling of an empty office."""
    n = seconds(6)
    buzz = tone_sum(n, [(120 * 6, 0.05), (240 * 6, 0.03), (360 * 6, 0.012)])
    return mix(buzz, filtered_noise(401, n, 1400, 0.16), filtered_noise(402, n, 90, 0.12))


def maze_drone():
    """A deep beating drone and a far-off draught."""
    n = seconds(8)
    # 40 Hz against 40.5 Hz: four slow beats per loop.
    drone = tone_sum(n, [(40 * 8, 0.22), (324, 0.2), (80 * 8, 0.05)])
    return mix(drone, filtered_noise(601, n, 300, 0.14))


def waiting_clock():
    """A wall clock ticking every second over a cold, thin chord."""
    n = seconds(4)
    chord = tone_sum(n, [(220 * 4, 0.03), (330 * 4, 0.02), (440 * 4, 0.015)])
    ticks = [0.0] * n
    rnd = random.Random(1201)
    for second in range(4):
        start = seconds(second)
        pitch = 2400 if second % 2 == 0 else 2000
        for i in range(seconds(0.03)):
            env = math.exp(-i / (RATE * 0.004))
            ticks[start + i] += 0.45 * env * (math.sin(2 * math.pi * pitch * i / RATE) + 0.4 * rnd.uniform(-1, 1))
    return mix(chord, ticks, filtered_noise(1202, n, 600, 0.03))


SOUNDS = {
    "Level3GarageHum": garage_hum,
    "Level4OfficeAir": office_air,
    "Level6Drone": maze_drone,
    "Level12Clock": waiting_clock,
}


def texture(lvl, name):
    """Puts the texture `name` of TEXTURES among the level's files; returns its content path."""
    path = "Textures/Levels/%s.png" % name
    pixel = TEXTURES[name]()
    lvl.files[path] = media.png_bytes(SIZE, SIZE, lambda x, y: tuple(c * 255 for c in pixel(x, y)))
    return path


def sound(lvl, name):
    """Puts the loop `name` of SOUNDS among the level's files; returns its content path."""
    path = "Audio/Levels/%s.wav" % name
    lvl.files[path] = media.wav_bytes(SOUNDS[name](), RATE)
    return path
