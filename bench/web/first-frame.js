#!/usr/bin/env node
// Times pages to their first frame, each launch in a fresh headless Chromium
// (a new profile: nothing cached), the pages in turn, and hands each run's
// picture over so that its time counts only once the picture is verified:
//
//   node first-frame.js --title NAME --out DIR [--pairs N] [--warm-ups N] PAGE...
//
// For each run one JSON line on stdout: {"page", "run", "firstFrameMs",
// "drawnMs", "pixels", "width", "height"}, where firstFrameMs is the
// browser's first contentful paint and drawnMs the end of the page's first
// WebGL draw call, both from the start of the navigation, and pixels a file
// of the canvas's picture as raw 8-bit RGB, top row first. Before the runs,
// one line per page: {"page", "rawBytes", "gzipBytes"} (gzip -9). Warm-ups
// are run and not written. Judges nothing: that is threepoints-bench's part.
'use strict';

const fs = require('fs');
const path = require('path');
const url = require('url');
const zlib = require('zlib');
const {launch, readCanvas} = require('../../browser/chromium.js');

const budget = 20000;

function usage(why) {
    process.stderr.write(`first-frame: ${why}\n` +
        'usage: first-frame.js --title NAME --out DIR [--pairs N] [--warm-ups N] PAGE...\n');
    process.exit(2);
}

// Runs in each page before its own scripts: notes when the first WebGL draw
// call returns, and when the browser first paints something.
function watchFirstFrame() {
    const proto = WebGLRenderingContext.prototype;
    for (const name of ['drawArrays', 'drawElements']) {
        const draw = proto[name];
        proto[name] = function() {
            const result = draw.apply(this, arguments);
            if (window.benchFirstDrawn === undefined)
                window.benchFirstDrawn = performance.now();
            return result;
        };
    }
    window.benchFirstPaint = new Promise(resolve => {
        new PerformanceObserver(list => {
            for (const entry of list.getEntries())
                if (entry.name === 'first-contentful-paint')
                    resolve(entry.startTime);
        }).observe({type: 'paint', buffered: true});
    });
}

async function timeOnce(pagePath, pixelsFile) {
    // What puppeteer lets be left off of what DevTools reports as the page
    // runs: the network's requests and the issues. Its console reporting it
    // always enables, which a user's browser does not: each console message
    // costs the page the time to report it (the page has two, the floor none).
    const tab = await launch([], budget, {networkEnabled: false, issuesEnabled: false});
    try {
        await tab.page.evaluateOnNewDocument(watchFirstFrame);
        try {
            await tab.page.goto(url.pathToFileURL(pagePath).href, {waitUntil: 'load', timeout: budget});
        } catch (error) {
            throw new Error(`cannot open ${pagePath}: ${error.message}`);
        }
        let firstFrameMs, drawnMs, picture;
        try {
            firstFrameMs = await tab.page.evaluate(budget => Promise.race([window.benchFirstPaint,
                new Promise(resolve => setTimeout(resolve, budget))]), budget);
            picture = await tab.page.evaluate(readCanvas, null, budget);
            drawnMs = await tab.page.evaluate(() => window.benchFirstDrawn);
        } catch (error) {
            throw new Error(`timing ${pagePath} failed: ${error.message}`);
        }
        if (firstFrameMs === undefined || drawnMs === undefined || !picture)
            throw new Error(`${pagePath} painted nothing within ${budget} ms`);
        fs.writeFileSync(pixelsFile, Buffer.from(picture.rgb, 'base64'));
        return {firstFrameMs, drawnMs, width: picture.width, height: picture.height};
    } finally {
        await tab.close();
    }
}

async function main() {
    const options = {pairs: 30, warmUps: 2, pages: []};
    const argv = process.argv.slice(2);
    for (let i = 0; i < argv.length; i++) {
        const value = () => (i + 1 < argv.length ? argv[++i] : usage(`${argv[i]} needs a value`));
        switch (argv[i]) {
        case '--title': options.title = value(); break;
        case '--out': options.out = value(); break;
        case '--pairs': options.pairs = Number(value()); break;
        case '--warm-ups': options.warmUps = Number(value()); break;
        default: options.pages.push(path.resolve(argv[i]));
        }
    }
    if (!options.out || options.pages.length === 0)
        usage('--out and a page are needed');
    const write = record => process.stdout.write(JSON.stringify(record) + '\n');
    for (const page of options.pages) {
        const bytes = fs.readFileSync(page);
        write({page, rawBytes: bytes.length, gzipBytes: zlib.gzipSync(bytes, {level: 9}).length});
    }
    const scratch = path.join(options.out, 'warm-up.rgb');
    for (let i = 0; i < options.warmUps; i++)
        for (const page of options.pages)
            await timeOnce(page, scratch);
    for (let run = 0; run < options.pairs; run++) {
        // In turn, the order swapped every other run, so that whatever drifts
        // weighs on every page alike.
        const order = run % 2 === 0 ? options.pages : options.pages.slice().reverse();
        for (const page of order) {
            const pixels = path.join(options.out, `${options.pages.indexOf(page)}-${run}.rgb`);
            write({page, run, ...(await timeOnce(page, pixels)), pixels});
        }
    }
}

main().catch(error => {
    process.stderr.write(`first-frame: ${error.message}\n`);
    process.exit(1);
});
