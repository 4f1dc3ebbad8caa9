// A private headless Chromium driven over the DevTools protocol on a pipe
// (--remote-debugging-pipe), with Node.js alone: what the web tests' driver
// and the web benchmark share. A fresh profile each launch, so that nothing
// is cached between launches.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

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

// A static server for one folder, on a free port of the loopback interface.
function serveFolder(folder) {
    const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
    const server = http.createServer((request, response) => {
        const name = path.basename(decodeURIComponent(new URL(request.url, 'http://x').pathname));
        fs.readFile(path.join(folder, name), (error, data) => {
            if (error) {
                response.writeHead(404).end();
                return;
            }
            response.writeHead(200, {'Content-Type': types[path.extname(name)] || 'application/octet-stream'});
            response.end(data);
        });
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(0, '127.0.0.1', () => resolve(server));
    });
}

// The protocol over Chromium's pipe: JSON messages ended by a NUL.
class DevTools {
    constructor(toBrowser, fromBrowser) {
        this.toBrowser = toBrowser;
        this.nextId = 1;
        this.pending = new Map();
        this.listeners = [];
        let buffered = '';
        fromBrowser.setEncoding('utf8');
        fromBrowser.on('data', chunk => {
            buffered += chunk;
            let end;
            while ((end = buffered.indexOf('\0')) >= 0) {
                const message = JSON.parse(buffered.slice(0, end));
                buffered = buffered.slice(end + 1);
                this.dispatch(message);
            }
        });
    }

    dispatch(message) {
        if (message.id !== undefined) {
            const waiting = this.pending.get(message.id);
            this.pending.delete(message.id);
            if (!waiting)
                return;
            if (message.error)
                waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
            else
                waiting.resolve(message.result);
            return;
        }
        for (const listener of this.listeners.slice())
            if (listener.method === message.method && listener.sessionId === message.sessionId)
                listener.handle(message.params);
    }

    send(method, params = {}, sessionId = undefined) {
        const id = this.nextId++;
        const message = {id, method, params};
        if (sessionId)
            message.sessionId = sessionId;
        return new Promise((resolve, reject) => {
            this.pending.set(id, {method, resolve, reject});
            this.toBrowser.write(JSON.stringify(message) + '\0');
        });
    }

    on(method, sessionId, handle) { this.listeners.push({method, sessionId, handle}); }

    once(method, sessionId) {
        return new Promise(resolve => {
            const listener = {method, sessionId, handle: params => {
                this.listeners.splice(this.listeners.indexOf(listener), 1);
                resolve(params);
            }};
            this.listeners.push(listener);
        });
    }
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

// Starts Chromium with a fresh profile and opens one blank tab. Resolves to
// {ask(method, params), on(method, handle), once(method), close()}, all on
// the tab's session; ask rejects when the browser ends meanwhile.
async function launch(extraFlags = []) {
    const browserPath = chromiumPath();
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'threepoints-chromium-'));
    const flags = [...browserFlags(), `--user-data-dir=${profile}`, '--remote-debugging-pipe',
        ...extraFlags, 'about:blank'];
    // Chromium reads the protocol from its fd 3 and writes to its fd 4.
    const browser = childProcess.spawn(browserPath, flags, {
        stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
        env: {...process.env, HOME: profile},
    });
    let log = '';
    browser.stderr.setEncoding('utf8');
    browser.stderr.on('data', text => { log = (log + text).slice(-20000); });
    const ended = new Promise(resolve => browser.once('exit', resolve));
    const gone = ended.then(code => { throw new Error(`chromium ended (${code})\n${log}`); });
    gone.catch(() => {}); // only a race with it is told

    const devTools = new DevTools(browser.stdio[3], browser.stdio[4]);
    const close = async () => {
        if (browser.exitCode === null && browser.signalCode === null) {
            await Promise.race([devTools.send('Browser.close'), ended]).catch(() => {});
            await Promise.race([ended, new Promise(resolve => setTimeout(resolve, 5000).unref())]);
        }
        if (browser.exitCode === null && browser.signalCode === null) {
            browser.kill('SIGKILL');
            await ended;
        }
        fs.rmSync(profile, {recursive: true, force: true});
    };
    try {
        const ask0 = (...request) => Promise.race([devTools.send(...request), gone]);
        const {targetId} = await ask0('Target.createTarget', {url: 'about:blank'});
        const {sessionId} = await ask0('Target.attachToTarget', {targetId, flatten: true});
        return {
            ask: (method, params = {}) => Promise.race([devTools.send(method, params, sessionId), gone]),
            on: (method, handle) => devTools.on(method, sessionId, handle),
            once: method => Promise.race([devTools.once(method, sessionId), gone]),
            log: () => log,
            close,
        };
    } catch (error) {
        await close();
        throw error;
    }
}

// Runs in the page (handed over as text), once the page has made its WebGL
// context. Waits until the canvas shows a painted picture (anything but the
// black of a drawing buffer that nothing has painted) at the size asked for,
// resizing it first when asked (through Emscripten's Module.setCanvasSize). Reads it as the page would, by drawing the canvas into a
// 2D canvas of its own: no WebGL call of the driver's joins the program's.
// Returns the picture as base64 RGB rows, top row first.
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

module.exports = {browserFlags, chromiumPath, launch, readCanvas, serveFolder};
