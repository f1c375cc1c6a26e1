"""The web player's speed beside the native player's: the production's
composition timed the same way (production_timing.cpp) natively and as
WebAssembly in headless Chromium. Prints frames per second over the whole
timeline on both, and the native 20 slowest positions with their time on
both and the ratio.

usage: web_bench.py   (from the repository root, after ./test.sh or
                       tools/scripts/build_web.sh and the native build)
"""

import json
import os
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(root, "tests", "web"))
from browser import Browser, Server  # noqa: E402


def main():
    subprocess.run(["cmake", "--build", "build", "--target", "native_timing"], cwd=root,
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "build/web-build", "--target", "candlewheel_bench"],
                   cwd=root, check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, NODE_PATH="/usr/share/nodejs"))
    native = json.loads(subprocess.run([os.path.join(root, "build", "bench", "web",
                                                     "native_timing")],
                                       check=True, capture_output=True, text=True).stdout)
    positions = [p for p, _ in native["slowest"]]
    server = Server(os.path.join(root, "build", "web"), isolated=True)
    browser = Browser(800, 600)
    try:
        browser.navigate(server.url + "bench/bench.html")
        browser.wait_for("document.title === 'ready'", 120)
        browser.socket.settimeout(1800)
        web = json.loads(browser.evaluate("runBench(%s)" % json.dumps(positions)))
    finally:
        browser.close()
        server.close()
    print("Whole production, every position in order (steady frames):")
    print("  native %.0f frames a second, WebAssembly %.0f (%.1f x 60 Hz), ratio %.2f"
          % (native["fps"], web["fps"], web["fps"] / 60, native["fps"] / web["fps"]))
    print("The native player's 20 heaviest positions (median ms per composition):")
    print("  position   native       web   web/native")
    total_native = total_web = 0
    for (position, native_ms), (_, web_ms) in zip(native["positions"], web["positions"]):
        total_native += native_ms
        total_web += web_ms
        print("  %8d  %8.3f  %8.3f   %5.2f" % (position, native_ms, web_ms, web_ms / native_ms))
    print("  all 20    %8.3f  %8.3f   %5.2f" % (total_native, total_web, total_web / total_native))
    print("The WebAssembly build's own slowest: %s" % ", ".join(
        "%d (%.3f ms)" % (p, ms) for p, ms in web["slowest"][:5]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
