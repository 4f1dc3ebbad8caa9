// A private headless Chromium, driven through puppeteer-core: what the web
// tests' driver and the web benchmark share. Debian's Chromium from PATH, with
// the project's own flags alone, and a fresh profile each launch, so that
// nothing is cached between launches.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

// puppeteer-core from where scripts/lib/web_tools.sh installs it: the build
// folders, never the system.
function puppeteer() {
    const toolsDir = process.env.THREEPOINTS_WEB_TOOLS_DIR || path.join(__dirname, '..', 'build-web-tools');
    const modulePath = path.join(toolsDir, 'node_modules', 'puppeteer-core');
    try {
        return require(modulePath);
    } catch (error) {
        if (error.code !== 'MODULE_NOT_FOUND')
            throw error;
        throw new Error(`no puppeteer-core at ${modulePath} (scripts/lib/web_tools.sh installs it)`);
    }
}

function findOnPath(name) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
        const candidate = path.join(dir, name);
        try {
            fs.accessSync(candidate, fs.constants.X_OK);
            return candidate;
        } catch (e) {
            // not here
        }
    }
    return null;
}

// Debian's Chromium, found on PATH; throws when there is none.
function chromiumPath() {
    const browserPath = findOnPath('chromium');
    if (!browserPath)
        throw new Error('no chromium on PATH (Debian: apt-get install chromium; scripts/setup --web-tests)');
    return browserPath;
}

// How every private Chromium here runs, whoever starts it: headless, without
// a GPU, and without reaching out on its own.
function browserFlags() {
    return [
        '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        // Without a GPU, WebGL is SwiftShader's; Chromium wants that said.
        '--enable-unsafe-swiftshader',
        ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])];
}

// Starts Chromium with a fresh profile, over its DevTools pipe, and hands
// over its one blank tab. Resolves to {page, log(), close()}: puppeteer's
// Page, the end of what Chromium said on stderr, and a close that also
// removes the profile. Puppeteer's own flags are left out, so that the
// browser runs as Lighthouse's does, with the flags above and extraFlags
// alone; and so is its 800x600 viewport, so that the page gets the
// window's own. Puppeteer gives up after `budget` ms on any one step.
// `watching` goes to puppeteer.launch as it is, e.g. to leave DevTools'
// network and issue reports off.
async function launch(extraFlags = [], budget = 20000, watching = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'threepoints-chromium-'));
    let browser = null;
    let log = '';
    const close = async () => {
        if (browser)
            await browser.close().catch(() => browser.process() && browser.process().kill('SIGKILL'));
        fs.rmSync(profile, {recursive: true, force: true});
    };
    try {
        browser = await puppeteer().launch({
            executablePath: chromiumPath(),
            ignoreDefaultArgs: true,
            args: [...browserFlags(), ...extraFlags, 'about:blank'],
            userDataDir: profile,
            pipe: true,
            defaultViewport: null,
            timeout: budget,
            protocolTimeout: budget,
            // Chromium writes nothing into the home of whoever runs it.
            env: {...process.env, HOME: profile},
            ...watching,
        });
        browser.process().stderr.setEncoding('utf8');
        browser.process().stderr.on('data', text => { log = (log + text).slice(-20000); });
        const [page] = await browser.pages();
        return {page, log: () => log, close};
    } catch (error) {
        await close();
        throw error;
    }
}

// Runs in the page (handed over as text), once the page has made its WebGL
// context. Waits until the canvas shows a painted picture (anything but the
// black of a drawing buffer that nothing has painted) at the size asked for,
// resizing it first when asked (through Emscripten's Module.setCanvasSize).
// Reads it as the page would, by drawing the canvas into a 2D canvas of its
// own: no WebGL call of the driver's joins the program's. Returns the picture
// as base64 RGB rows, top row first.
async function readCanvas(size, budget) {
    const deadline = performance.now() + budget;
    const canvas = document.querySelector('canvas');
    const copy = document.createElement('canvas').getContext('2d', {willReadFrequently: true});
    const read = () => {
        const {width, height} = canvas;
        copy.canvas.width = width;
        copy.canvas.height = height;
        copy.drawImage(canvas, 0, 0);
        return {width, height, rgba: copy.getImageData(0, 0, width, height).data};
    };
    const paintedAt = (width, height) => {
        const picture = read();
        if (picture.width !== width || picture.height !== height)
            return null;
        for (let i = 0; i < picture.rgba.length; i += 4)
            if (picture.rgba[i] !== 0 || picture.rgba[i + 1] !== 0 || picture.rgba[i + 2] !== 0)
                return picture;
        return null;
    };
    const waitForPicture = async (width, height) => {
        for (;;) {
            const picture = paintedAt(width, height);
            if (picture || performance.now() >= deadline)
                return picture;
            await new Promise(resolve => requestAnimationFrame(resolve));
        }
    };
    let picture = await waitForPicture(canvas.width, canvas.height);
    if (picture && size) {
        Module.setCanvasSize(size.width, size.height);
        picture = await waitForPicture(size.width, size.height);
    }
    if (!picture)
        return null;
    const {width, height, rgba} = picture;
    const rgb = new Uint8Array(width * height * 3);
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3)
        rgb.set(rgba.subarray(i, i + 3), j);
    let binary = '';
    for (let i = 0; i < rgb.length; i += 0x8000)
        binary += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return {width, height, rgb: btoa(binary)};
}

module.exports = {browserFlags, chromiumPath, launch, readCanvas};
