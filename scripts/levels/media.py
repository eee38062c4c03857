"""Procedural textures and sounds for the levels: small PNG and WAV files made
from a few numbers, with nothing random outside a fixed seed, so that they
come out the same bytes every time."""
import math
import random
import struct
import zlib


def png_bytes(width, height, pixel):
    """A PNG (8-bit RGB) of pixel(x, y) -> (r, g, b) in 0..255."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            r, g, b = pixel(x, y)
            raw += bytes((max(0, min(255, int(r))), max(0, min(255, int(g))), max(0, min(255, int(b)))))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def _lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def texture(kind, colors, size=64, seed=1, scale=8):
    """A tileable texture of one of a few kinds, in the two colours (dark, light) 0..1:
    "noise" (speckled), "tiles" (square tiles with grout), "stripes" (vertical),
    "checker", "planks" (wood boards), "bricks"."""
    rng = random.Random(seed)
    grain = [[rng.random() for _ in range(size)] for _ in range(size)]
    dark = tuple(c * 255 for c in colors[0])
    light = tuple(c * 255 for c in colors[1])
    cell = max(2, size // scale)

    def pixel(x, y):
        g = grain[y][x]
        if kind == "noise":
            t = 0.35 + 0.4 * g
        elif kind == "tiles":
            edge = x % cell in (0, cell - 1) or y % cell in (0, cell - 1)
            t = 0.05 if edge else 0.7 + 0.2 * g
        elif kind == "stripes":
            t = (0.75 if (x // max(1, cell // 2)) % 2 else 0.45) + 0.15 * g
        elif kind == "checker":
            t = (0.85 if (x // cell + y // cell) % 2 else 0.15) + 0.1 * g
        elif kind == "planks":
            board = y // cell
            seam = y % cell == 0 or (x + board * 17) % size == 0
            t = 0.1 if seam else 0.45 + 0.25 * math.sin((x + board * 11) * 0.3) ** 2 + 0.15 * g
        elif kind == "bricks":
            row = y // cell
            offset = (cell if row % 2 else 0)
            seam = y % cell == 0 or (x + offset) % (cell * 2) == 0
            t = 0.08 if seam else 0.5 + 0.3 * g
        else:
            raise ValueError("unknown texture kind " + kind)
        return _lerp(dark, light, max(0.0, min(1.0, t)))

    return png_bytes(size, size, pixel)


def wav_bytes(samples, rate):
    """A mono 16-bit PCM WAV of samples in -1..1."""
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def drone(base_hz, partials=(1.0, 0.5, 0.25), seconds=4.0, noise=0.05, pulse_hz=0.0, hum_hz=0.0, seed=1,
          volume=0.5, rate=22050):
    """A looping background sound: a chord of partials over base_hz (each partial is a
    relative amplitude of the next harmonic), optional mains hum, breathing noise and a
    slow pulse. Frequencies are rounded to whole cycles of the loop so it loops cleanly."""
    rng = random.Random(seed)
    n = int(seconds * rate)

    def whole(hz):
        return round(hz * seconds) / seconds

    tones = [(whole(base_hz * (i + 1)), a) for i, a in enumerate(partials)]
    if hum_hz:
        tones.append((whole(hum_hz), 0.3))
    pulse = whole(pulse_hz) if pulse_hz else 0.0
    norm = sum(a for _, a in tones) or 1.0
    smooth, samples = 0.0, []
    for i in range(n):
        t = i / rate
        s = sum(a * math.sin(2 * math.pi * f * t) for f, a in tones) / norm
        smooth = smooth * 0.97 + (rng.random() * 2 - 1) * 0.03
        s = s * (1 - noise) + smooth * noise * 8
        if pulse:
            s *= 0.65 + 0.35 * math.sin(2 * math.pi * pulse * t)
        samples.append(s * volume)
    return wav_bytes(samples, rate)
