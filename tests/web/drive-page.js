#!/usr/bin/env node
// Proves nothing itself: opens the page in a private headless Chromium as a
// user would, waits until it has shown something (the program's window, or
// a word to the user), and says on stdout what a user would see, for the web
// tests to judge. The program has made its window when the page's title is
// the window's NAME.
//
//   node drive-page.js --page FILE --title NAME [--serve] [--pixels OUT] [--size WxH]
//                      [--scale N --screenshot OUT.png] [--phone] [--touch-drag]
//                      [--repaint-unasked] [--budget MS] [--browser-flag FLAG]...
//   node drive-page.js --page FILE --lighthouse COMMAND --report OUT.json
//
// --serve serves FILE's folder over HTTP on the loopback interface and opens
// the page from there, instead of from file://. --pixels writes the canvas's
// picture as it reads back through the page's own canvas element: raw 8-bit
// RGB, top row first. --size resizes the canvas (through Emscripten's
// Module.setCanvasSize) before the picture is taken. --scale opens the page
// at that devicePixelRatio, and --screenshot writes what the screen shows of
// the canvas there, in device pixels (Chromium's PNG). --phone makes the
// screen a phone's, 360 CSS pixels wide, held upright. --touch-drag offers a
// touch screen and drags a finger across the canvas. --repaint-unasked has
// the program repaint its window during the still spell without anything
// showing a change (a resize to its own size), so that the spell's count can
// be seen to catch it. Once the window is shown, and the driver has done
// what it was asked, the page's draw calls are counted over a still spell of
// a second, after 250 ms without any. What it saw goes to stdout as one JSON
// object (texts on one line, sizes in CSS pixels):
//
//   title                 the page's title
//   text                  the page's visible text
//   console               the messages on the page's console, each as
//                         {level, text}, of every level (log, info, warning,
//                         error, debug, ...); OpenGL's errors as errors
//   exceptions            the text of each uncaught exception
//   canvas                the canvas's size on the page, {width, height}
//   zoom                  the page's zoom (the visual viewport's scale)
//   pageWidth             the page's width, and the screen's: wider than the
//   screenWidth           screen, the page scrolls
//   accessibility         the canvas as the accessibility tree has it:
//                         {role, name, description}
//   picture               the picture's {width, height}, once written (not
//                         when there is no WebGL)
//   screenshot            the screenshot's {width, height}, in device pixels,
//                         once written
//   paintsWhileStill      the draw calls in the still spell
//
// The last four come only once the program has made its window. With
// --lighthouse, it serves FILE's folder over HTTP instead and runs Lighthouse
// (COMMAND, its command-line tool) on the page, in a headless Chromium of
// Lighthouse's own with the same flags, for the categories of accessibility,
// best practices and SEO; it writes Lighthouse's report to OUT.json and says
// on stdout, as one JSON object:
//
//   categories            each category's score, 0 to 1, by its id
//   audits                each of their audits by its id, as {mode, score}:
//                         how it is scored (binary, informative,
//                         notApplicable, ...) and its score (null when
//                         unscored)
//
// Exits non-zero, saying why on stderr, when the browser cannot be driven or
// the budget runs out.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const url = require('url');
const childProcess = require('child_process');
const {browserFlags, chromiumPath, launch, readCanvas} = require('../../browser/chromium.js');

// A static server for the page's folder, on a free port of the loopback
// interface. One for both browsers: Lighthouse's is not ours to intercept
// requests in.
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

function usage(why) {
    process.stderr.write(`drive-page: ${why}\n` +
        'usage: drive-page.js --page FILE --title NAME [--serve] [--pixels OUT] [--size WxH] ' +
        '[--scale N --screenshot OUT.png] [--phone] [--touch-drag] [--repaint-unasked] ' +
        '[--budget MS] [--browser-flag FLAG]...\n' +
        '       drive-page.js --page FILE --lighthouse COMMAND --report OUT.json\n');
    process.exit(2);
}

function parseArguments(argv) {
    const options = {serve: false, budget: 20000, scale: 0, phone: false, touchDrag: false,
        repaintUnasked: false, browserFlags: []};
    for (let i = 0; i < argv.length; i++) {
        const value = () => {
            if (i + 1 >= argv.length)
                usage(`${argv[i]} needs a value`);
            return argv[++i];
        };
        switch (argv[i]) {
        case '--page': options.page = path.resolve(value()); break;
        case '--title': options.title = value(); break;
        case '--serve': options.serve = true; break;
        case '--pixels': options.pixels = value(); break;
        case '--size': {
            const match = /^(\d+)x(\d+)$/.exec(value());
            if (!match)
                usage('--size takes WIDTHxHEIGHT');
            options.size = {width: Number(match[1]), height: Number(match[2])};
            break;
        }
        case '--scale': options.scale = Number(value()); break;
        case '--screenshot': options.screenshot = value(); break;
        case '--phone': options.phone = true; break;
        case '--touch-drag': options.touchDrag = true; break;
        case '--repaint-unasked': options.repaintUnasked = true; break;
        case '--budget': options.budget = Number(value()); break;
        case '--browser-flag': options.browserFlags.push(value()); break;
        case '--lighthouse': options.lighthouse = value(); break;
        case '--report': options.report = value(); break;
        default: usage(`unknown argument ${argv[i]}`);
        }
    }
    if (options.lighthouse || options.report) {
        if (!options.page || !options.lighthouse || !options.report)
            usage('--lighthouse needs --page and --report');
        return options;
    }
    if (!options.page || options.title === undefined)
        usage('--page and --title are needed');
    if (!!options.screenshot !== options.scale > 0)
        usage('--scale and --screenshot go together');
    return options;
}

// Runs in the page. Waits until the page has shown something: its title is
// the window's name (the program has made its window) or it has words for
// the user. Returns which, and the canvas's size in CSS pixels.
async function waitForPage(windowName, budget) {
    const deadline = performance.now() + budget;
    for (;;) {
        const canvas = document.querySelector('canvas');
        const text = document.body ? document.body.innerText.trim() : '';
        const window = document.title === windowName;
        if (window || text !== '' || performance.now() >= deadline) {
            const box = canvas ? canvas.getBoundingClientRect() : {width: 0, height: 0};
            return {shown: window || text !== '', window, width: box.width, height: box.height};
        }
        await new Promise(resolve => requestAnimationFrame(resolve));
    }
}

// Runs in the page before its own scripts: notes the time of every WebGL
// call that changes the drawing buffer.
function countPaints() {
    window.driverPaints = [];
    for (const name of ['WebGLRenderingContext', 'WebGL2RenderingContext']) {
        const proto = window[name] && window[name].prototype;
        if (!proto)
            continue;
        for (const call of ['clear', 'drawArrays', 'drawElements']) {
            const original = proto[call];
            proto[call] = function() {
                window.driverPaints.push(performance.now());
                return original.apply(this, arguments);
            };
        }
    }
}

// Runs in the page: waits until the page has not painted for `quiet` ms,
// then counts its paints over `still` ms, in which nothing asks it for one
// (but the repaint that `unasked` has the program make). Returns that count,
// or null when the page was never quiet within the budget.
async function paintsWhileStill(quiet, still, unasked, budget) {
    const deadline = performance.now() + budget;
    const paints = window.driverPaints;
    const sinceLast = () => performance.now() - (paints.length ? paints[paints.length - 1] : 0);
    while (sinceLast() < quiet) {
        if (performance.now() >= deadline)
            return null;
        await new Promise(resolve => setTimeout(resolve, quiet - sinceLast()));
    }
    const before = paints.length;
    if (unasked) {
        const canvas = document.querySelector('canvas');
        setTimeout(() => Module.setCanvasSize(canvas.width, canvas.height), still / 2);
    }
    await new Promise(resolve => setTimeout(resolve, still));
    return paints.length - before;
}

const oneLine = text => String(text).replace(/\s+/g, ' ').trim();

// Lighthouse's run on the page over HTTP; its verdicts on stdout.
async function runLighthouse(options) {
    const server = await serveFolder(path.dirname(options.page));
    try {
        const pageUrl = `http://127.0.0.1:${server.address().port}/${encodeURIComponent(path.basename(options.page))}`;
        const run = childProcess.spawn(options.lighthouse, [pageUrl, '--quiet', '--output=json',
            `--output-path=${options.report}`, '--only-categories=accessibility,best-practices,seo',
            `--chrome-flags=${browserFlags().join(' ')}`, `--max-wait-for-load=${options.budget}`], {
            stdio: ['ignore', 'ignore', 'pipe'],
            env: {...process.env, CHROME_PATH: chromiumPath()},
        });
        let log = '';
        run.stderr.setEncoding('utf8');
        run.stderr.on('data', text => { log = (log + text).slice(-20000); });
        const watchdog = setTimeout(() => run.kill('SIGKILL'), 3 * options.budget);
        const status = await new Promise((resolve, reject) => {
            run.once('error', reject);
            run.once('close', (code, signal) => resolve(signal || code));
        });
        clearTimeout(watchdog);
        if (status !== 0)
            throw new Error(`Lighthouse ended with ${status}:\n${log}`);
        const report = JSON.parse(fs.readFileSync(options.report, 'utf8'));
        if (report.runtimeError)
            throw new Error(`Lighthouse could not look at the page: ${report.runtimeError.message}`);
        const verdicts = {categories: {}, audits: {}};
        for (const [id, category] of Object.entries(report.categories)) {
            verdicts.categories[id] = category.score;
            for (const {id: audit} of category.auditRefs) {
                const {scoreDisplayMode, score} = report.audits[audit];
                verdicts.audits[audit] = {mode: scoreDisplayMode, score};
            }
        }
        process.stdout.write(JSON.stringify(verdicts) + '\n');
    } finally {
        server.close();
    }
}

async function main() {
    const options = parseArguments(process.argv.slice(2));
    if (options.lighthouse)
        return runLighthouse(options);
    let server = null;
    let pageUrl = url.pathToFileURL(options.page).href;
    if (options.serve) {
        server = await serveFolder(path.dirname(options.page));
        pageUrl = `http://127.0.0.1:${server.address().port}/${encodeURIComponent(path.basename(options.page))}`;
    }
    const tab = await launch(options.browserFlags, options.budget);
    const watchdog = setTimeout(() => {
        process.stderr.write(`drive-page: no answer within ${2 * options.budget} ms\n${tab.log()}`);
        tab.close().finally(() => process.exit(1));
    }, 2 * options.budget);

    try {
        const page = tab.page;
        const seen = {console: [], exceptions: []};
        page.on('pageerror', error => seen.exceptions.push(oneLine(error.stack || error.message || error)));
        page.on('console', message => {
            // Puppeteer says "warn" where Chromium says "warning", and
            // Chromium reports the program's OpenGL errors as warnings.
            let level = {warn: 'warning', assert: 'error'}[message.type()] || message.type();
            if (level === 'warning' && message.text().startsWith('WebGL:'))
                level = 'error';
            seen.console.push({level, text: oneLine(message.text())});
        });
        await page.evaluateOnNewDocument(countPaints);
        if (options.scale || options.phone || options.touchDrag)
            await page.setViewport(options.phone ?
                {width: 360, height: 640, deviceScaleFactor: options.scale || 1, isMobile: true,
                    hasTouch: options.touchDrag, isLandscape: false} :
                {width: 800, height: 600, deviceScaleFactor: options.scale || 1, isMobile: false,
                    hasTouch: options.touchDrag});

        try {
            await page.goto(pageUrl, {waitUntil: 'load', timeout: options.budget});
        } catch (error) {
            throw new Error(`cannot open ${pageUrl}: ${error.message}`);
        }

        const evaluate = async (...what) => {
            try {
                return await page.evaluate(...what);
            } catch (error) {
                throw new Error(`looking at the page failed: ${oneLine(error.message)}`);
            }
        };
        const shownPage = await evaluate(waitForPage, options.title, options.budget);
        if (!shownPage.shown)
            throw new Error(`the page showed nothing within ${options.budget} ms`);
        seen.canvas = {width: shownPage.width, height: shownPage.height};
        // The screen's width in CSS pixels at a zoom of 1: the visual
        // viewport's at its zoom.
        const screen = await evaluate(() => ({zoom: visualViewport.scale, page: document.documentElement.scrollWidth,
            screen: visualViewport.width * visualViewport.scale}));
        Object.assign(seen, {zoom: screen.zoom, pageWidth: screen.page, screenWidth: screen.screen});
        if (shownPage.window) {
            const canvas = await page.$('canvas');
            // What a screen reader is told of the canvas.
            const node = (await page.accessibility.snapshot({root: canvas, interestingOnly: false})) || {};
            seen.accessibility = {role: node.role || '', name: oneLine(node.name || ''),
                description: oneLine(node.description || '')};
            const picture = await evaluate(readCanvas, options.size || null, options.budget);
            if (!picture)
                throw new Error(`the canvas showed no picture within ${options.budget} ms`);
            if (options.pixels) {
                fs.writeFileSync(options.pixels, Buffer.from(picture.rgb, 'base64'));
                seen.picture = {width: picture.width, height: picture.height};
            }
            const box = await evaluate(() => {
                const r = document.querySelector('canvas').getBoundingClientRect();
                return {x: r.x, y: r.y, width: r.width, height: r.height};
            });
            if (options.screenshot) {
                await page.screenshot({path: options.screenshot, type: 'png', clip: {...box, scale: 1},
                    captureBeyondViewport: true});
                seen.screenshot = {width: box.width * options.scale, height: box.height * options.scale};
            }
            if (options.touchDrag) {
                const y = box.y + box.height / 2;
                const x = fraction => box.x + box.width * fraction;
                await page.touchscreen.touchStart(x(0.25), y);
                for (const fraction of [0.35, 0.45, 0.55, 0.65])
                    await page.touchscreen.touchMove(x(fraction), y);
                await page.touchscreen.touchEnd();
            }
            const paints = await evaluate(paintsWhileStill, 250, 1000, options.repaintUnasked, options.budget);
            if (paints === null)
                throw new Error(`the page kept painting: it was never still for 250 ms within ${options.budget} ms`);
            seen.paintsWhileStill = paints;
        }
        // Answered after everything that the page logged before it.
        const shown = await evaluate(() => ({title: document.title, text: document.body ? document.body.innerText : ''}));
        Object.assign(seen, {title: oneLine(shown.title), text: oneLine(shown.text)});
        process.stdout.write(JSON.stringify(seen) + '\n');
    } finally {
        clearTimeout(watchdog);
        await tab.close();
        if (server)
            server.close();
    }
}

main().catch(error => {
    process.stderr.write(`drive-page: ${error.message}\n`);
    process.exit(1);
});
