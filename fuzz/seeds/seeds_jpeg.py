"""JPEG files for the jpeg target: a cut byte, three piece sizes, then the file, made with cjpeg and jpegtran."""
import shutil
import subprocess


def picture(width, height, channels):
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            for c in range(channels):
                rows.append((x * 37 + y * 11 + c * 80 + ((x * y) % 7) * 19) & 0xFF)
    kind = b"P6" if channels == 3 else b"P5"
    return kind + b"\n%d %d\n255\n" % (width, height) + bytes(rows)


def run(command, data):
    return subprocess.run(command, input=data, stdout=subprocess.PIPE, check=True).stdout


def seeds():
    if not shutil.which("cjpeg"):
        return {}
    rgb, grey = picture(24, 16, 3), picture(16, 16, 1)
    files = {
        "baseline": run(["cjpeg", "-quality", "75"], rgb),
        "grey": run(["cjpeg", "-grayscale"], grey),
        "progressive": run(["cjpeg", "-progressive"], rgb),
        "restarts": run(["cjpeg", "-restart", "1", "-sample", "2x2"], rgb),
        "optimized": run(["cjpeg", "-optimize"], grey),
    }
    files["jpegtran-progressive"] = run(["jpegtran", "-progressive"], files["baseline"])
    # Arithmetic-coded scans, which libjpeg must get whole; several times the 2048 bytes it is handed at a time.
    large = run(["cjpeg", "-quality", "95"], picture(112, 96, 3))
    files["arithmetic"] = run(["jpegtran", "-arithmetic", "-restart", "2"], large)
    files["arithmetic-progressive"] = run(["jpegtran", "-arithmetic", "-progressive"], large)
    choices = {"whole": bytes([0, 255, 255, 255]), "pieces": bytes([0, 0, 1, 7]), "cut": bytes([171, 2, 0, 30])}
    return {name + "-" + how: front + data for name, data in files.items() for how, front in choices.items()}
