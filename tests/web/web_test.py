"""The web player in headless Chromium: still frames against cwtool frame,
the music decoded in the page against the native decode, a run that starts,
plays and ends on a key, and the words of a page that cannot run.

usage: web_test.py WEB_DIR NATIVE_PLAYER_DIR
"""

import base64
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Server  # noqa: E402
from png import read_png  # noqa: E402

WEB_DIR = NATIVE_DIR = None


def cwtool(*args):
    return subprocess.run([os.path.join(NATIVE_DIR, "cwtool"), *args], cwd=NATIVE_DIR,
                          check=True, capture_output=True, text=True).stdout


class Production:
    """The production's rate, start and effect ranges, from cwtool info."""

    def __init__(self):
        info = cwtool("info", "../data/rot.cwk")
        self.rate = float(re.search(r"rate ([0-9.]+) units/ms", info).group(1))
        self.effects = [(m.group(1), int(m.group(2)), int(m.group(3))) for m in
                        re.finditer(r"^\s+(.+?) <[^>]*> \[(-?\d+), (-?\d+)\]", info, re.M)]
        self.start = min(first for _, first, _ in self.effects)

    def middle_of(self, name):
        first, last = next((f, l) for n, f, l in self.effects if n == name)
        return (first + last) // 2

    def ms_for(self, position):
        return math.ceil((position - self.start) / self.rate)


def pixels_of_png(data):
    width, height, rows = read_png(data)
    return width, height, rows


class WebPlayerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.production = Production()
        cls.server = Server(WEB_DIR, missing=("data/broken/rot.cwk",))
        cls.browser = Browser(1024, 768)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()

    def open(self, query=""):
        self.browser.navigate(self.server.url + "index.html" + query)
        self.browser.wait_for("window.candlewheel && candlewheel.state !== 'loading'")

    def test_still_frames_match_cwtool(self):
        # A picture effect, a fader, the 3D scene, and the other filters and
        # faders of the production, composed by the kernels' SSE2 paths
        # (WebAssembly SIMD) and compared with the native program's.
        self.open()
        self.assertEqual(self.browser.evaluate("candlewheel.module._cw_kernel_level()"), 1)
        cases = [(name, self.production.middle_of(name)) for name in (
            "Scrolling Picture", "Ramp Wipe", "3ds Player", "Slidewipe", "Dots", "Outline",
            "Blur 2x2", "Sprites")]
        # Every 3D shot: a last bit of a float function moves a pixel.
        scenes = [(f + l) // 2 for n, f, l in self.production.effects if n == "3ds Player"]
        cases += [("3ds Player %d" % (i + 1), p) for i, p in enumerate(scenes) if i > 0]
        for name, position in cases:
            with self.subTest(effect=name):
                ms = self.production.ms_for(position)
                self.open("?at=%d" % ms)
                self.assertEqual(self.browser.wait_for("document.title"), "frame %d" % ms)
                self.assertEqual(self.browser.evaluate("candlewheel.position"), position)
                # Nothing else on the page: the canvas at 1:1 at the top left.
                box = self.browser.evaluate(
                    "(() => { const r = document.getElementById('screen')"
                    ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
                self.assertEqual(box, [0, 0, 320, 240])
                shown = read_png(self.browser.screenshot(0, 0, 400, 300))[2]
                with tempfile.TemporaryDirectory() as folder:
                    out = os.path.join(folder, "frame.png")
                    cwtool("frame", "../data/rot.cwk", str(position), out)
                    with open(out, "rb") as f:
                        width, height, native = read_png(f.read())
                self.assertEqual((width, height), (320, 240))
                differing = [(x, y) for y in range(240) for x in range(320)
                             if shown[y][x] != native[y][x]]
                self.assertEqual(differing[:5], [], "%d pixels differ" % len(differing))
                # Around the frame the page is empty (black).
                self.assertTrue(all(shown[y][x] == (0, 0, 0)
                                    for y in range(300) for x in range(320, 400)))

    def test_music_decodes_as_natively(self):
        seconds = 5
        length = seconds * 44100 * 4
        self.open()
        encoded = self.browser.evaluate("candlewheel.decode(%d)" % length)
        self.assertIsNotNone(encoded, "the page did not decode the music")
        web = base64.b64decode(encoded)
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "music.wav")
            cwtool("decode", "../data/mirador.mp3", out)
            with open(out, "rb") as f:
                wav = f.read()
        at = 12
        while wav[at:at + 4] != b"data":
            at += 8 + struct.unpack("<I", wav[at + 4:at + 8])[0]
        native = wav[at + 8:at + 8 + length]
        self.assertEqual(len(web), length)
        self.assertEqual(len(native), length)
        if web != native:
            a = struct.unpack("<%dh" % (length // 2), web)
            b = struct.unpack("<%dh" % (length // 2), native)
            worst = max(abs(x - y) for x, y in zip(a, b))
            self.fail("decoded samples differ (largest difference %d)" % worst)
        # Music, not silence.
        self.assertGreater(max(struct.unpack("<%dh" % (length // 2), web)), 1000)

    def test_pictures_load_as_natively(self):
        # BMP and JPEG (4:2:0 and 4:4:4, odd sizes) through the picture
        # loader, at their own size and scaled.
        self.open()
        with tempfile.TemporaryDirectory() as folder:
            pictures = []
            for name, options in (("plain.jpg", []), ("full.jpg", ["-pix_fmt", "yuvj444p"]),
                                  ("picture.bmp", ["-pix_fmt", "bgr24"])):
                path = os.path.join(folder, name)
                subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                "testsrc2=size=151x99", "-frames:v", "1", *options, path],
                               check=True)
                pictures.append(path)
            for path in pictures:
                for width, height, flags in ((151, 99, 0), (320, 240, 4), (64, 48, 6)):
                    with self.subTest(picture=os.path.basename(path), size=(width, height),
                                      flags=flags):
                        with open(path, "rb") as f:
                            data = base64.b64encode(f.read()).decode()
                        web = self.browser.evaluate("candlewheel.image(%r, %r, %d, %d, %d)" % (
                            os.path.basename(path), data, width, height, flags))
                        self.assertEqual(web["result"], 1)
                        out = os.path.join(folder, "out.png")
                        cwtool("image", path, out, "--size", "%dx%d" % (width, height),
                               "--flags", str(flags))
                        with open(out, "rb") as f:
                            _, _, native = read_png(f.read())
                        words = struct.unpack("<%dI" % (width * height),
                                              base64.b64decode(web["pixels"]))
                        shown = [[((w >> 16) & 255, (w >> 8) & 255, w & 255)
                                  for w in words[y * width:(y + 1) * width]]
                                 for y in range(height)]
                        self.assertEqual(shown, native)

    def test_run_starts_plays_and_ends_on_a_key(self):
        self.open()
        self.assertEqual(self.browser.evaluate("candlewheel.state"), "ready")
        x, y = self.browser.evaluate(
            "(() => { const r = document.getElementById('start').getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        self.browser.click(x, y)
        self.browser.wait_for("candlewheel.state === 'playing'", 10)
        self.browser.wait_for("candlewheel.frames > 30 && candlewheel.position > 100", 60)
        # The run keeps pace with the music: positions go by at the
        # sequence's rate per millisecond of the audio clock.
        sample = "[candlewheel.position, candlewheel.audio.currentTime]"
        first, first_time = self.browser.evaluate(sample)
        self.browser.wait_for("candlewheel.audio.currentTime > %f + 1.5" % first_time, 30)
        last, last_time = self.browser.evaluate(sample)
        pace = (last - first) / ((last_time - first_time) * 1000) / self.production.rate
        self.assertGreater(pace, 0.85)
        self.assertLess(pace, 1.15)
        # Frames of the production are on the canvas.
        lit = self.browser.evaluate(
            "(() => { const c = document.getElementById('screen');"
            " const d = c.getContext('2d').getImageData(0, 0, 320, 240).data;"
            " let n = 0; for (let i = 0; i < d.length; i += 4) n += d[i] + d[i + 1] + d[i + 2] > 60;"
            " return n; })()")
        self.assertGreater(lit, 1000)
        # Past the 64 buffers queued at the start (about 12 s): the device
        # reports played buffers and the ring refills.
        beyond = self.production.start + int(14000 * self.production.rate)
        self.browser.wait_for("candlewheel.position > %d" % beyond, 40)
        # Full window at 4:3 with crisp pixels.
        box = self.browser.evaluate(
            "(() => { const c = document.getElementById('screen'), r = c.getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height, getComputedStyle(c).imageRendering]; })()")
        self.assertEqual(box, [0, 0, 1024, 768, "pixelated"])
        # A wide window shows it 4:3 in the middle.
        self.browser.page("Emulation.setDeviceMetricsOverride",
                          {"width": 1280, "height": 720, "deviceScaleFactor": 1, "mobile": False})
        box = self.browser.evaluate(
            "(() => { const r = document.getElementById('screen').getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()")
        self.assertEqual(box, [160, 0, 960, 720])
        self.browser.page("Emulation.setDeviceMetricsOverride",
                          {"width": 1024, "height": 768, "deviceScaleFactor": 1, "mobile": False})
        self.browser.key()
        self.browser.wait_for("candlewheel.state === 'ready'", 10)
        self.assertEqual(self.browser.evaluate("candlewheel.notices"), [])
        # A click ends the next run too.
        self.browser.click(x, y)
        self.browser.wait_for("candlewheel.state === 'playing' && candlewheel.frames > 10", 30)
        self.browser.click(10, 10)
        self.browser.wait_for("candlewheel.state === 'ready'", 10)
        self.assertEqual(self.browser.evaluate("candlewheel.runs"), 2)

    def test_a_file_that_does_not_load_is_named(self):
        server = Server(WEB_DIR, missing=("data/rot.cwk",))
        try:
            self.browser.navigate(server.url + "index.html")
            self.browser.wait_for("window.candlewheel && candlewheel.state === 'failed'")
            self.assertEqual(self.browser.evaluate("document.getElementById('status').textContent"),
                             "The file data/rot.cwk did not load (404 Not Found).")
            self.assertTrue(self.browser.evaluate("document.getElementById('start').hidden"))
        finally:
            server.close()


class WithoutWebAssemblyTest(unittest.TestCase):
    def test_the_page_says_so(self):
        server = Server(WEB_DIR)
        browser = Browser(800, 600)
        try:
            # A browser without WebAssembly.
            browser.page("Page.addScriptToEvaluateOnNewDocument",
                         {"source": "delete window.WebAssembly;"})
            browser.navigate(server.url + "index.html")
            status = browser.wait_for(
                "window.candlewheel && candlewheel.state === 'failed' && "
                "document.getElementById('status').textContent")
            self.assertIn("cannot run WebAssembly", status)
        finally:
            browser.close()
            server.close()


def main():
    global WEB_DIR, NATIVE_DIR
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    WEB_DIR, NATIVE_DIR = (os.path.abspath(p) for p in sys.argv[1:])
    program = unittest.main(argv=[sys.argv[0], "-v"], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
