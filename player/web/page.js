// The web player's page: fetches the module and the production's files with
// a progress bar, then offers Start; a run plays full window with its music
// until its end, a key or a click, and returns here. With ?at=MS it draws the
// frame at MS milliseconds instead, and nothing else.
"use strict";

(function () {
    const params = new URLSearchParams(location.search);
    const still = params.has("at");
    const body = document.body;
    const canvas = document.getElementById("screen");
    const status = document.getElementById("status");
    const progress = document.getElementById("progress");
    const start = document.getElementById("start");
    const hint = document.getElementById("hint");
    const notices = document.getElementById("notices");

    // What tests and the curious can look at.
    const page = (window.candlewheel = {
        state: "loading",
        module: null,
        notices: [],
        position: -1,
        frames: 0,
        runs: 0,
    });

    function setState(state) {
        page.state = state;
        body.dataset.state = state;
    }

    function fail(words) {
        setState("failed");
        body.classList.add("failed");
        body.classList.remove("playing");
        status.textContent = words;
        progress.hidden = true;
        start.hidden = true;
        hint.hidden = true;
    }

    function addNotice(text) {
        page.notices.push(text);
        const item = document.createElement("li");
        item.textContent = text;
        notices.appendChild(item);
    }

    if (still) body.classList.add("still");

    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
        fail("This browser cannot run WebAssembly, so it cannot play the production.");
        return;
    }

    // The files, with where they go in the module's file system.
    const files = [
        {url: "candlewheel.wasm"},
        {url: "data/rot.cwk", path: "/dist/data/rot.cwk"},
    ];
    // The production's 3D scenes.
    const scenes = ["scene", "rings", "lookout_rise", "lookout_orbit", "lookout_lanterns",
        "lookout_wide", "lookout_night_a", "lookout_night_b", "lookout_night_c", "lookout_night_d",
        "lookout_farewell",
        "rings_flight", "rings_climax"];
    for (const name of scenes)
        files.push({url: `data/${name}.3ds`, path: `/dist/data/${name}.3ds`});
    if (!still) files.push({url: "data/mirador.mp3", path: "/dist/data/mirador.mp3"});

    // Fetches every file, the bar showing the bytes that have come in.
    async function fetchAll() {
        const responses = await Promise.all(
            files.map(async (file) => {
                let response;
                try {
                    response = await fetch(file.url);
                } catch (error) {
                    throw new Error("The file " + file.url + " did not load (" + error.message + ").");
                }
                if (!response.ok)
                    throw new Error("The file " + file.url + " did not load (" + response.status +
                                    " " + response.statusText + ").");
                return response;
            }));
        const sizes = responses.map((r) => Number(r.headers.get("Content-Length")) || 0);
        const total = sizes.reduce((a, b) => a + b, 0);
        let received = 0;
        const show = () => {
            if (total > 0) progress.value = Math.min(received / total, 1);
            status.textContent = "Loading\u2026 " + Math.round(received / 1048576) + " of " +
                Math.round(total / 1048576) + " MB";
        };
        show();
        await Promise.all(responses.map(async (response, i) => {
            const reader = response.body.getReader();
            const chunks = [];
            let length = 0;
            for (;;) {
                const {done, value} = await reader.read();
                if (done) break;
                chunks.push(value);
                length += value.length;
                received += value.length;
                show();
            }
            const bytes = new Uint8Array(length);
            let at = 0;
            for (const chunk of chunks) {
                bytes.set(chunk, at);
                at += chunk.length;
            }
            files[i].bytes = bytes;
        }));
    }

    async function load() {
        await fetchAll();
        if (typeof CandlewheelModule !== "function")
            throw new Error("The player's script candlewheel.js did not load.");
        const module = await CandlewheelModule({
            wasmBinary: files[0].bytes,
            cwCanvas: canvas,
            cwOnNotice: addNotice,
            print: (text) => console.log(text),
            printErr: (text) => console.warn(text),
        });
        page.module = module;
        module._cw_make_folders();
        for (const file of files.slice(1)) {
            module.FS.writeFile(file.path, file.bytes);
            file.bytes = null;
        }
        if (module._cw_start() < 0) throw new Error("The player did not start.");
        if (!module._cw_load()) throw new Error("The production did not load.");
    }

    function showStill() {
        const text = params.get("at");
        if (!/^\d+$/.test(text) || Number(text) > 0xffffffff) {
            fail("?at= takes a time in milliseconds, such as ?at=15000.");
            return;
        }
        const ms = Number(text);
        const position = page.module._cw_still(ms);
        if (position === -2147483648) {
            fail("There is no frame at " + ms + " ms.");
            return;
        }
        page.position = position;
        setState("drawn");
        document.title = "frame " + ms;
    }

    // One frame of the run per animation frame of the browser.
    function frame() {
        const module = page.module;
        if (!module._cw_step()) {
            endRun();
            return;
        }
        page.position = module._cw_position();
        page.frames += 1;
        requestAnimationFrame(frame);
    }

    function startRun() {
        // Browsers let sound start only in answer to a gesture such as this.
        if (!page.audio) {
            const Context = window.AudioContext || window.webkitAudioContext;
            if (Context) page.audio = new Context({latencyHint: "playback"});
        }
        if (page.audio) page.audio.resume();
        page.module.cwAudioContext = page.audio || null;
        page.frames = 0;
        if (!page.module._cw_begin_run()) {
            page.module._cw_step();  // the run ends at once and lets go of the sound
            status.textContent = "The production cannot play here (see below).";
            return;
        }
        page.runs += 1;
        body.classList.add("playing");
        setState("playing");
        requestAnimationFrame(frame);
    }

    function endRun() {
        body.classList.remove("playing");
        setState("ready");
        status.textContent = "Ready.";
        start.focus();
    }

    function stopRun(event) {
        if (page.state !== "playing") return;
        event.preventDefault();
        page.module._cw_key();
    }

    window.addEventListener("keydown", stopRun);
    window.addEventListener("mousedown", stopRun);
    start.addEventListener("click", startRun);

    function heapBase64(module, pointer, length) {
        const data = module.HEAPU8.subarray(pointer, pointer + length);
        let text = "";
        for (let i = 0; i < data.length; i += 32768)
            text += String.fromCharCode.apply(null, data.subarray(i, i + 32768));
        return btoa(text);
    }

    // The music's first bytes through the module's music library, as base64
    // (for tests).
    page.decode = function (bytes) {
        const module = page.module;
        const pointer = module._cw_decode(bytes);
        if (!pointer) return null;
        const text = heapBase64(module, pointer, bytes);
        module._free(pointer);
        return text;
    };

    // A picture through the module's picture loader, as {result, pixels}
    // with the pixels (0x00RRGGBB) as base64 (for tests).
    page.image = function (name, base64, width, height, flags) {
        const module = page.module;
        const path = "/dist/data/" + name;
        module.FS.writeFile(path, Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
        const result = module._malloc(4);
        const name8 = new TextEncoder().encode(path + "\0");
        const namePointer = module._malloc(name8.length);
        module.HEAPU8.set(name8, namePointer);
        const pixels = module._cw_image(namePointer, width, height, flags, result);
        const out = {result: module.HEAP32[result >> 2], pixels: null};
        if (pixels) {
            out.pixels = heapBase64(module, pixels, width * height * 4);
            module._free(pixels);
        }
        module._free(namePointer);
        module._free(result);
        module.FS.unlink(path);
        return out;
    };

    load().then(() => {
        if (still) {
            showStill();
            return;
        }
        progress.hidden = true;
        start.hidden = false;
        hint.hidden = false;
        status.textContent = "Ready.";
        setState("ready");
    }, (error) => {
        fail(error.message);
    });
})();
