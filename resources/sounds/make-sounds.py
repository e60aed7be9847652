#!/usr/bin/env python3
"""Remakes the short notification tones in this folder: make-sounds.py (mono, 8-bit unsigned PCM, 11025 Hz)."""
import math
import wave
from pathlib import Path

RATE = 11025
FADE = 0.008  # seconds of fade at each end of a note, against clicks


def note(start_hz, end_hz, seconds, square=False):
    """One note sliding linearly from start_hz to end_hz, as samples from -1 to 1."""
    count = int(RATE * seconds)
    fade = int(RATE * FADE)
    samples, phase = [], 0.0
    for i in range(count):
        hz = start_hz + (end_hz - start_hz) * i / count
        phase += 2 * math.pi * hz / RATE
        value = math.sin(phase)
        if square:
            value = 0.6 if value >= 0 else -0.6
        gain = min(1.0, i / fade, (count - 1 - i) / fade)
        samples.append(value * gain)
    return samples


def rest(seconds):
    return [0.0] * int(RATE * seconds)


SOUNDS = {
    "news": note(660, 660, 0.08) + rest(0.02) + note(880, 880, 0.1),
    "chat": note(1000, 1000, 0.1),
    "join": note(400, 800, 0.2),
    "leave": note(800, 400, 0.2),
    "private-message": note(880, 880, 0.07) + note(1100, 1100, 0.07) + note(880, 880, 0.1),
    "login": note(523, 523, 0.09) + note(659, 659, 0.09) + note(784, 784, 0.12),
    "error": note(220, 220, 0.25, square=True),
    "transfer-done": note(988, 988, 0.1) + rest(0.03) + note(740, 740, 0.12),
    "chat-invitation": note(700, 700, 0.07) + note(900, 900, 0.07) + note(700, 700, 0.07) + note(900, 900, 0.07),
    "window-snap": note(1200, 1600, 0.1),
    "window-unsnap": note(1600, 1200, 0.1),
}


def write(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(RATE)
        w.writeframes(bytes(max(0, min(255, round(128 + 100 * s))) for s in samples))


def main():
    here = Path(__file__).resolve().parent
    for name, samples in SOUNDS.items():
        write(here / f"{name}.wav", samples)


if __name__ == "__main__":
    main()
