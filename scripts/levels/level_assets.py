"""Richer procedural textures and ambience than media.py's kinds: wood with
grain, granular stone, wall tiles with a band, confetti, paper panels, and
sound beds with events in them (creaks, drips, a music box, a ticking clock).
Everything is drawn from fixed seeds, so the bytes come out the same every
time. A level takes one with `texture(lvl, name)` or `sound(lvl, name)`, and
build_levels.py writes it with the level's other files."""
import math
import random
import struct
import zlib

RATE = 22050


# ---- writers ---------------------------------------------------------------

def png_bytes(width, height, pixel):
    """An 8-bit RGB PNG; pixel(x, y) returns (r, g, b) in 0..1."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            for c in pixel(x, y):
                rows.append(max(0, min(255, int(round(c * 255)))))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def wav_bytes(samples):
    """Mono 16-bit PCM at RATE from floats in -1..1."""
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt
            + b"data" + struct.pack("<I", len(data)) + data)


# ---- texture helpers ---------------------------------------------------------

class ValueNoise:
    """Tileable 2-D value noise over a period of cells."""

    def __init__(self, seed, period):
        rng = random.Random(seed)
        self.period = period
        self.grid = [[rng.random() for _ in range(period)] for _ in range(period)]

    def at(self, u, v):
        """u, v in cells; wraps every `period` cells."""
        x0, y0 = int(math.floor(u)), int(math.floor(v))
        fx, fy = u - x0, v - y0
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        p = self.period
        g = self.grid
        a = g[y0 % p][x0 % p] + (g[y0 % p][(x0 + 1) % p] - g[y0 % p][x0 % p]) * fx
        b = g[(y0 + 1) % p][x0 % p] + (g[(y0 + 1) % p][(x0 + 1) % p] - g[(y0 + 1) % p][x0 % p]) * fx
        return a + (b - a) * fy


def fractal(noise_list, x, y, size):
    """Sum of octaves, each a ValueNoise whose period spans the texture once."""
    total, weight, amp = 0.0, 0.0, 1.0
    for n in noise_list:
        total += n.at(x / size * n.period, y / size * n.period) * amp
        weight += amp
        amp *= 0.5
    return total / weight


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def scale(c, k):
    return tuple(v * k for v in c)


# ---- textures ----------------------------------------------------------------

def planks(seed, size, board, light, dark, seam_k=0.45, vertical=False):
    """Wooden boards with grain and staggered joints."""
    rng = random.Random(seed)
    grain = [ValueNoise(seed + i, p) for i, p in enumerate((4, 8, 32))]
    rows = size // board
    tints = [0.8 + 0.35 * rng.random() for _ in range(rows)]
    joints = [rng.randrange(size) for _ in range(rows)]

    def pixel(x, y):
        if vertical:
            x, y = y, x
        row = y // board
        along = (x + joints[row]) % size
        streak = ValueNoise.at(grain[2], along / size * 2, (y % board) / board * 6 + row * 7)
        g = 0.6 * fractal(grain[:2], x, y * 6, size) + 0.4 * streak
        c = scale(mix(dark, light, g), tints[row])
        if y % board in (0, board - 1) or along in (0, 1):
            c = scale(c, seam_k)
        return c
    return pixel


def speckle(seed, size, base, spread, blotch=0.0, blotch_color=None):
    """Granular surface (asphalt, concrete, chalk): fine grain plus soft blotches."""
    rng = random.Random(seed)
    cells = [ValueNoise(seed + i, p) for i, p in enumerate((4, 8, 16))]
    grain = [[rng.random() for _ in range(size)] for _ in range(size)]

    def pixel(x, y):
        g = (grain[y][x] - 0.5) * spread
        c = tuple(v + g for v in base)
        if blotch:
            b = fractal(cells, x, y, size)
            c = mix(c, blotch_color or scale(base, 0.7), max(0.0, b - 0.45) * blotch)
        return c
    return pixel


def tiles(seed, size, tile, grout, face, band=None, band_rows=()):
    """Square wall tiles with grout; rows in band_rows take the band colour."""
    rng = random.Random(seed)
    n = size // tile
    shade = [[0.92 + 0.1 * rng.random() for _ in range(n)] for _ in range(n)]
    dirt = [ValueNoise(seed + 9, 8)]

    def pixel(x, y):
        if x % tile < 2 or y % tile < 2:
            return grout
        colour = band if band and (y // tile) in band_rows else face
        d = fractal(dirt, x, y, size)
        return scale(colour, shade[y // tile][x // tile] * (0.93 + 0.1 * d))
    return pixel


def confetti(seed, size, base, colours, count):
    """A plain colour strewn with small round flecks of party colours (tiles seamlessly)."""
    rng = random.Random(seed)
    flecks = [(rng.randrange(size), rng.randrange(size), 2 + rng.random() * 3, rng.choice(colours))
              for _ in range(count)]
    grid = {}
    for f in flecks:
        grid.setdefault((f[0] // 16, f[1] // 16), []).append(f)
    cells = size // 16

    def pixel(x, y):
        cx, cy = x // 16, y // 16
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for fx, fy, r, col in grid.get(((cx + dx) % cells, (cy + dy) % cells), ()):
                    ddx = min(abs(x - fx), size - abs(x - fx))
                    ddy = min(abs(y - fy), size - abs(y - fy))
                    if ddx * ddx + ddy * ddy <= r * r:
                        return col
        return base
    return pixel


def checker(size, cell, a, b, seed):
    noise = [ValueNoise(seed, 8)]

    def pixel(x, y):
        c = a if ((x // cell) + (y // cell)) % 2 == 0 else b
        return scale(c, 0.94 + 0.08 * fractal(noise, x, y, size))
    return pixel


def panels(seed, size, panel, face, line):
    """Vertical wall panels with a thin recessed line and faint paper fibres."""
    fibres = [ValueNoise(seed + i, p) for i, p in enumerate((8, 32, 64))]

    def pixel(x, y):
        f = fractal(fibres, x, y, size)
        c = scale(face, 0.94 + 0.1 * f)
        if x % panel < 2:
            return line
        if x % panel == 2:
            return scale(c, 1.08)
        return c
    return pixel


TEXTURES = {
    "Level19Floor.png": (256, planks(1901, 256, 32, (0.55, 0.36, 0.2), (0.3, 0.18, 0.09))),
    "Level19Wall.png": (256, planks(1902, 256, 64, (0.42, 0.27, 0.15), (0.2, 0.12, 0.06), seam_k=0.35,
                                    vertical=True)),
    "Level69Asphalt.png": (256, speckle(6901, 256, (0.16, 0.16, 0.17), 0.12, blotch=0.5,
                                        blotch_color=(0.09, 0.09, 0.1))),
    "Level69Concrete.png": (256, speckle(6902, 256, (0.5, 0.49, 0.46), 0.08, blotch=0.9,
                                         blotch_color=(0.33, 0.31, 0.28))),
    "Level202Chalk.png": (256, speckle(20201, 256, (0.88, 0.87, 0.82), 0.06, blotch=1.2,
                                       blotch_color=(0.66, 0.66, 0.63))),
    "Level202Tiles.png": (256, tiles(20202, 256, 32, (0.55, 0.56, 0.55), (0.86, 0.87, 0.84),
                                     band=(0.2, 0.36, 0.5), band_rows=(3,))),
    "LevelFunConfetti.png": (256, confetti(1501, 256, (0.98, 0.86, 0.3),
                                           [(0.95, 0.2, 0.35), (0.2, 0.55, 0.95), (0.3, 0.8, 0.35),
                                            (0.7, 0.3, 0.9), (1.0, 0.55, 0.1)], 260)),
    "LevelFunFloor.png": (256, checker(256, 64, (0.95, 0.45, 0.62), (0.35, 0.82, 0.8), 1502)),
    "ManilaPanels.png": (256, panels(1701, 256, 64, (0.86, 0.74, 0.5), (0.55, 0.45, 0.28))),
}


# ---- sound helpers -----------------------------------------------------------

def looped(samples, fade):
    """Crossfades the tail into the head so the clip loops without a click."""
    n = len(samples) - fade
    out = samples[:n]
    for i in range(fade):
        t = i / fade
        out[i] = out[i] * t + samples[n + i] * (1 - t)
    return out


def lowpass(samples, k):
    out, y = [], 0.0
    for s in samples:
        y += k * (s - y)
        out.append(y)
    return out


def normalise(samples, peak):
    top = max(abs(s) for s in samples) or 1.0
    return [s * peak / top for s in samples]


def noise(rng, n):
    return [rng.uniform(-1, 1) for _ in range(n)]


def add_event(buf, start, event):
    for i, v in enumerate(event):
        j = start + i
        if j < len(buf):
            buf[j] += v


def creak(rng, length):
    """A wooden creak: a slowly bending resonant tone with rough amplitude."""
    f0, f1 = rng.uniform(180, 260), rng.uniform(120, 200)
    phase, out = 0.0, []
    for i in range(length):
        t = i / length
        f = f0 + (f1 - f0) * t
        phase += 2 * math.pi * f / RATE
        rough = 0.6 + 0.4 * math.sin(2 * math.pi * 31 * i / RATE)
        env = math.sin(math.pi * t) ** 2
        out.append(env * rough * (math.sin(phase) + 0.35 * math.sin(3 * phase)))
    return out


def drip(rng):
    """A water drop: a short falling chirp and two fainter echoes."""
    f0 = rng.uniform(900, 1400)
    n = int(0.09 * RATE)
    base = []
    phase = 0.0
    for i in range(n):
        t = i / n
        phase += 2 * math.pi * f0 * (1 - 0.5 * t) / RATE
        base.append(math.exp(-6 * t) * math.sin(phase))
    out = [0.0] * (n + int(0.5 * RATE))
    for delay, gain in ((0, 1.0), (int(0.21 * RATE), 0.35), (int(0.43 * RATE), 0.15)):
        add_event(out, delay, [v * gain for v in base])
    return out


def bell(freq, length, detune):
    out = []
    for i in range(length):
        t = i / RATE
        env = math.exp(-3.2 * t) * min(1.0, i / 60)
        out.append(env * (math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(2 * math.pi * freq * (2 + detune) * t)))
    return out


# ---- sounds ------------------------------------------------------------------

def level19_creaks():
    rng = random.Random(1911)
    n = 10 * RATE
    wind = lowpass(lowpass(noise(rng, n + RATE), 0.01), 0.02)
    wind = [w * (0.7 + 0.3 * math.sin(2 * math.pi * i / (n + RATE) * 3)) for i, w in enumerate(wind)]
    buf = normalise(wind, 0.35)
    for start in (int(1.3 * RATE), int(4.6 * RATE), int(7.9 * RATE)):
        add_event(buf, start, [v * 0.22 for v in creak(rng, int(rng.uniform(0.4, 0.8) * RATE))])
    return looped(buf, RATE)


def level69_road():
    rng = random.Random(6911)
    n = 8 * RATE
    rumble = normalise(lowpass(lowpass(noise(rng, n + RATE), 0.004), 0.01), 0.5)
    out = []
    for i, r in enumerate(rumble):
        t = i / RATE
        hum = 0.12 * math.sin(2 * math.pi * 55 * t) + 0.05 * math.sin(2 * math.pi * 110 * t)
        swell = 0.75 + 0.25 * math.sin(2 * math.pi * t / 8)
        out.append((r + hum) * swell)
    return looped(normalise(out, 0.5), RATE)


def level202_drips():
    rng = random.Random(20211)
    n = 9 * RATE
    room = normalise(lowpass(lowpass(noise(rng, n + RATE), 0.006), 0.006), 0.22)
    for start in (int(0.4 * RATE), int(2.1 * RATE), int(3.0 * RATE), int(5.7 * RATE), int(7.2 * RATE)):
        add_event(room, start, [v * 0.3 for v in drip(rng)])
    return looped(room, RATE)


def level_fun_tune():
    # A music box a little out of tune: two bars of a bright tune, over and over.
    notes = [72, 76, 79, 84, 79, 76, 74, 77, 81, 77, 74, 71, 72, 79, 76, 72]
    step = int(0.3 * RATE)
    n = step * len(notes)
    buf = [0.0] * (n + RATE)
    for k, note in enumerate(notes):
        freq = 440 * 2 ** ((note - 69) / 12) * (1.0 + 0.012 * math.sin(k))
        add_event(buf, k * step, [v * 0.4 for v in bell(freq, int(0.9 * RATE), 0.03)])
    # What rings past the end of the bar sounds again at its start.
    for i in range(n, len(buf)):
        buf[i - n] += buf[i]
    return normalise(buf[:n], 0.45)


def manila_hum():
    rng = random.Random(1711)
    n = 6 * RATE
    air = normalise(lowpass(noise(rng, n), 0.02), 0.04)
    out = []
    for i, a in enumerate(air):
        t = i / RATE
        hum = 0.1 * math.sin(2 * math.pi * 120 * t) + 0.04 * math.sin(2 * math.pi * 240 * t) \
            + 0.015 * math.sin(2 * math.pi * 360 * t)
        tick = 0.0
        since = t % 1.0
        if since < 0.012:
            tick = 0.12 * math.exp(-since * 400) * math.sin(2 * math.pi * 2400 * since)
        out.append(hum + a + tick)
    return normalise(out, 0.35)


SOUNDS = {
    "Level19Creaks.wav": level19_creaks,
    "Level69Road.wav": level69_road,
    "Level202Drips.wav": level202_drips,
    "LevelFunTune.wav": level_fun_tune,
    "ManilaHum.wav": manila_hum,
}


def texture(lvl, name):
    """The content path of the texture `name` (a key of TEXTURES), which the level then carries."""
    path = "Textures/Levels/" + name
    if path not in lvl.files:
        size, pixel = TEXTURES[name]
        lvl.files[path] = png_bytes(size, size, pixel)
    return path


def sound(lvl, name):
    """The content path of the looping sound `name` (a key of SOUNDS), which the level then carries."""
    path = "Audio/Levels/" + name
    if path not in lvl.files:
        lvl.files[path] = wav_bytes(SOUNDS[name]())
    return path
