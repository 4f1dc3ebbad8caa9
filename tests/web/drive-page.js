#!/usr/bin/env node
// Opens the page in a private headless Chromium, waits until the program has
// painted, reads the picture back from the program's own WebGL context and
// writes it as a PNG; says on stdout what a user would see besides:
//
//   node drive-page.js --page FILE [--serve] [--picture OUT.png] [--size WxH]
//                      [--budget MS] [--browser-flag FLAG]...
//
// --serve serves FILE's folder over HTTP on the loopback interface and opens
// the page from there, instead of from file://. --size resizes the canvas
// (as the page would, through Emscripten's Module.setCanvasSize) before the
// picture is taken. Each output line is a key and a value:
//
//   title TEXT            the page's title
//   text TEXT             the page's visible text, on one line
//   console-error TEXT    one per error on the page's console, OpenGL's included
//   console-warning TEXT  one per warning there
//   exception TEXT        one per uncaught exception
//   picture WxH           the picture was written (not when there is no WebGL)
//
// Judges nothing: that is the tests' part. Exits non-zero, saying why on
// stderr, when the browser cannot be driven or the budget runs out.
//
// Talks to Chromium over the DevTools protocol on a pipe
// (--remote-debugging-pipe), so that it needs Node.js alone.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const url = require('url');
const zlib = require('zlib');

function usage(why) {
    process.stderr.write(`drive-page: ${why}\n` +
        'usage: drive-page.js --page FILE [--serve] [--picture OUT.png] [--size WxH] ' +
        '[--budget MS] [--browser-flag FLAG]...\n');
    process.exit(2);
}

function parseArguments(argv) {
    const options = {serve: false, budget: 20000, browserFlags: []};
    for (let i = 0; i < argv.length; i++) {
        const value = () => {
            if (i + 1 >= argv.length)
                usage(`${argv[i]} needs a value`);
            return argv[++i];
        };
        switch (argv[i]) {
        case '--page': options.page = path.resolve(value()); break;
        case '--serve': options.serve = true; break;
        case '--picture': options.picture = value(); break;
        case '--size': {
            const match = /^(\d+)x(\d+)$/.exec(value());
            if (!match)
                usage('--size takes WIDTHxHEIGHT');
            options.size = {width: Number(match[1]), height: Number(match[2])};
            break;
        }
        case '--budget': options.budget = Number(value()); break;
        case '--browser-flag': options.browserFlags.push(value()); break;
        default: usage(`unknown argument ${argv[i]}`);
        }
    }
    if (!options.page)
        usage('--page is needed');
    return options;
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

// The DevTools protocol over Chromium's pipe: JSON messages ended by a NUL.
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
        for (const listener of this.listeners)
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

// Runs in the page. Waits until the program has run its main, then, where it
// has a WebGL context, until that context shows a painted picture (anything
// but the black of a drawing buffer that nothing has painted); resizes the
// canvas first when asked. Returns the picture as base64 RGB rows, bottom row
// first, as OpenGL reads them. Module and GLctx are the page's own globals:
// Emscripten's output is a plain script.
async function lookAtPage(size, budget) {
    const deadline = performance.now() + budget;
    const poll = async condition => {
        for (;;) {
            const result = condition();
            if (result || performance.now() >= deadline)
                return result;
            await new Promise(resolve => setTimeout(resolve, 10));
        }
    };
    await poll(() => typeof Module === 'object' && Module.calledRun);
    if (typeof GLctx === 'undefined' || !GLctx)
        return {ran: typeof Module === 'object' && !!Module.calledRun, webgl: false};

    const gl = GLctx;
    const read = () => {
        const width = gl.drawingBufferWidth;
        const height = gl.drawingBufferHeight;
        const rgba = new Uint8Array(width * height * 4);
        gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
        return {width, height, rgba};
    };
    const painted = picture => {
        for (let i = 0; i < picture.rgba.length; i += 4)
            if (picture.rgba[i] !== 0 || picture.rgba[i + 1] !== 0 || picture.rgba[i + 2] !== 0)
                return picture;
        return null;
    };
    const paintedAt = (width, height) => () => {
        const picture = read();
        return picture.width === width && picture.height === height ? painted(picture) : null;
    };
    let picture = await poll(paintedAt(gl.drawingBufferWidth, gl.drawingBufferHeight));
    if (size) {
        Module.setCanvasSize(size.width, size.height);
        picture = await poll(paintedAt(size.width, size.height));
    }
    picture = picture || read();

    const rgb = new Uint8Array(picture.width * picture.height * 3);
    for (let i = 0, j = 0; i < picture.rgba.length; i += 4, j += 3)
        rgb.set(picture.rgba.subarray(i, i + 3), j);
    let binary = '';
    for (let i = 0; i < rgb.length; i += 0x8000)
        binary += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return {ran: true, webgl: true, width: picture.width, height: picture.height, rgb: btoa(binary)};
}

// An 8-bit RGB PNG from rows given bottom row first.
function writePng(file, width, height, rgb) {
    const crcTable = Array.from({length: 256}, (_, n) => {
        let c = n;
        for (let k = 0; k < 8; k++)
            c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        return c >>> 0;
    });
    const crc = bytes => {
        let c = 0xffffffff;
        for (const byte of bytes)
            c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
        return (c ^ 0xffffffff) >>> 0;
    };
    const chunk = (type, data) => {
        const length = Buffer.alloc(4);
        length.writeUInt32BE(data.length);
        const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
        const check = Buffer.alloc(4);
        check.writeUInt32BE(crc(body));
        return Buffer.concat([length, body, check]);
    };
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([8, 2, 0, 0, 0], 8); // 8 bits, RGB, deflate, no filter choice, not interlaced
    const stride = width * 3;
    const raw = Buffer.alloc((stride + 1) * height);
    for (let row = 0; row < height; row++) // PNG starts with the top row
        rgb.copy(raw, row * (stride + 1) + 1, (height - 1 - row) * stride, (height - row) * stride);
    fs.writeFileSync(file, Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]));
}

const oneLine = text => String(text).replace(/\s+/g, ' ').trim();

async function main() {
    const options = parseArguments(process.argv.slice(2));
    const browserPath = findOnPath('chromium');
    if (!browserPath)
        throw new Error('no chromium on PATH (Debian: apt-get install chromium; scripts/setup --web)');

    let server = null;
    let pageUrl = url.pathToFileURL(options.page).href;
    if (options.serve) {
        server = await serveFolder(path.dirname(options.page));
        pageUrl = `http://127.0.0.1:${server.address().port}/${encodeURIComponent(path.basename(options.page))}`;
    }

    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'threepoints-chromium-'));
    const flags = [
        '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        // Without a GPU, WebGL is SwiftShader's; Chromium wants that said.
        '--enable-unsafe-swiftshader',
        `--user-data-dir=${profile}`, '--remote-debugging-pipe',
        ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
        ...options.browserFlags, 'about:blank'];
    // Chromium reads the protocol from its fd 3 and writes to its fd 4.
    const browser = childProcess.spawn(browserPath, flags, {
        stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
        env: {...process.env, HOME: profile},
    });
    let browserLog = '';
    browser.stderr.setEncoding('utf8');
    browser.stderr.on('data', text => { browserLog = (browserLog + text).slice(-20000); });
    const browserEnded = new Promise(resolve => browser.once('exit', resolve));

    const cleanUp = async () => {
        if (browser.exitCode === null && browser.signalCode === null) {
            browser.kill('SIGKILL');
            await browserEnded;
        }
        if (server)
            server.close();
        fs.rmSync(profile, {recursive: true, force: true});
    };
    const watchdog = setTimeout(() => {
        process.stderr.write(`drive-page: no answer within ${2 * options.budget} ms\n${browserLog}`);
        cleanUp().finally(() => process.exit(1));
    }, 2 * options.budget);

    try {
        const devTools = new DevTools(browser.stdio[3], browser.stdio[4]);
        const gone = browserEnded.then(code => { throw new Error(`chromium ended (${code})\n${browserLog}`); });
        gone.catch(() => {}); // only a race with it is told
        const ask = (...request) => Promise.race([devTools.send(...request), gone]);

        const {targetId} = await ask('Target.createTarget', {url: 'about:blank'});
        const {sessionId} = await ask('Target.attachToTarget', {targetId, flatten: true});
        const lines = [];
        devTools.on('Runtime.exceptionThrown', sessionId, ({exceptionDetails: details}) => {
            lines.push(`exception ${oneLine(details.exception ? details.exception.description : details.text)}`);
        });
        const consoleLine = (level, text) => {
            if (level === 'error' || level === 'warning')
                lines.push(`console-${level} ${oneLine(text)}`);
        };
        devTools.on('Runtime.consoleAPICalled', sessionId, ({type, args}) => {
            consoleLine(type === 'assert' ? 'error' : type,
                args.map(a => (a.value !== undefined ? a.value : a.description)).join(' '));
        });
        devTools.on('Log.entryAdded', sessionId, ({entry}) => {
            // Chromium reports the program's OpenGL errors as warnings.
            const glError = entry.source === 'rendering' && entry.text.startsWith('WebGL:');
            consoleLine(glError ? 'error' : entry.level, entry.text);
        });
        await ask('Runtime.enable', {}, sessionId);
        await ask('Log.enable', {}, sessionId);
        await ask('Page.enable', {}, sessionId);

        const loaded = devTools.once('Page.loadEventFired', sessionId);
        const navigation = await ask('Page.navigate', {url: pageUrl}, sessionId);
        if (navigation.errorText)
            throw new Error(`cannot open ${pageUrl}: ${navigation.errorText}`);
        await Promise.race([loaded, gone]);

        const evaluation = await ask('Runtime.evaluate', {
            expression: `(${lookAtPage.toString()})(${JSON.stringify(options.size || null)}, ${options.budget})`,
            awaitPromise: true, returnByValue: true,
        }, sessionId);
        if (evaluation.exceptionDetails)
            throw new Error(`looking at the page failed: ${oneLine(evaluation.exceptionDetails.exception.description)}`);
        const look = evaluation.result.value;
        if (!look.ran)
            throw new Error(`the program did not run within ${options.budget} ms`);
        const {result: {value: seen}} = await ask('Runtime.evaluate', {
            expression: '({title: document.title, text: document.body ? document.body.innerText : ""})',
            returnByValue: true,
        }, sessionId);

        process.stdout.write(`title ${oneLine(seen.title)}\ntext ${oneLine(seen.text)}\n`);
        if (look.webgl && options.picture) {
            writePng(options.picture, look.width, look.height, Buffer.from(look.rgb, 'base64'));
            lines.push(`picture ${look.width}x${look.height}`);
        }
        process.stdout.write(lines.map(line => line + '\n').join(''));

        await Promise.race([ask('Browser.close'), browserEnded]).catch(() => {});
        await Promise.race([browserEnded, new Promise(resolve => setTimeout(resolve, 5000).unref())]);
    } finally {
        clearTimeout(watchdog);
        await cleanUp();
    }
}

main().catch(error => {
    process.stderr.write(`drive-page: ${error.message}\n`);
    process.exit(1);
});
