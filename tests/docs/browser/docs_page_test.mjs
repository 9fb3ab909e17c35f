// The API reference page in a real browser: Debian's chromium, driven by playwright-core (both installed
// by scripts/install-deps.sh), against the real program serving the demo database.
//
//     node docs_page_test.mjs <program> <project root>
//
// The program is copied into a folder of its own with its settings beside it (ApiUser, and a client
// "reader" that may open the page, read the document and list banks, nothing else) and started on a free
// port. Then, in the browser:
//   - with ApiUser's credentials (given when the browser is challenged, as a person gives them), the page
//     lists every route of the document under its resource; GET /bancos with NomeBanco=ITA*, and a list
//     with $top=2 and $count=true, run with the page's own "Try it out" and "Execute", and the page shows
//     the 200, the rows, X-Total-Count and Link;
//   - as "reader", the page opens, and a DELETE run from it shows the 403 that names the client;
//   - opened a second time (with the browser's cache on), the page's files are not asked for again, and
//     the page itself answers 304: the program's access log says what reached it.
// Any console error (but the browser's own report of the one 403 asked for), any uncaught error on the
// page, and any request to another origin fail the test. Exit 77 (skipped) when playwright-core or
// chromium is not installed.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import assert from "node:assert/strict";
import { free_port } from "../../support/free_port.mjs";
import { demo_folder } from "../../support/demo_folder.mjs";

const SKIPPED = 77;
const [program, root] = process.argv.slice(2);
if (!program || !root) {
    console.error("usage: node docs_page_test.mjs <program> <project root>");
    process.exit(2);
}

function find_playwright() {
    const places = [process.env.ZORVEL_PLAYWRIGHT, "/usr/local/lib/zorvel/docs-browser/node_modules/playwright-core"];
    for (const place of places) {
        if (!place || !fs.existsSync(place)) continue;
        return createRequire(import.meta.url)(place);
    }
    return null;
}

function find_chromium() {
    if (process.env.ZORVEL_CHROMIUM) return process.env.ZORVEL_CHROMIUM;
    for (const folder of (process.env.PATH || "").split(path.delimiter)) {
        const candidate = path.join(folder, "chromium");
        if (fs.existsSync(candidate)) return candidate;
    }
    return null;
}


function password() {
    return Buffer.from(Array.from({ length: 18 }, () => Math.floor(Math.random() * 256))).toString("base64url");
}

// The program in a folder of its own, serving the demo database; resolves once it logged that it listens.
async function start_service(folder, port, api, reader) {
    const binary = demo_folder(
        program,
        root,
        folder,
        `[DEFAULT]\nDriver=SQLite\nDataBase=demo.db\nApiUser=${api.username}\nApiPassword=${api.password}\n` +
            `HttpPort=${port}\n\n[Client ${reader.username}]\nPassword=${reader.password}\n` +
            `Allow=GET /docs, GET /openapi.json, GET /bancos\n`,
    );
    const child = spawn(binary, [], { cwd: folder, stdio: ["ignore", "ignore", "pipe"] });
    const lines = [];
    const waiters = new Set();
    // Resolves with the index of the first line from `from` on that matches, once the program logged it.
    const wait_for = (pattern, from, what) =>
        new Promise((resolve, reject) => {
            const waiter = () => {
                const at = lines.findIndex((line, index) => index >= from && pattern.test(line));
                if (at < 0) return false;
                waiters.delete(waiter);
                clearTimeout(waiter.timer);
                resolve(at);
                return true;
            };
            if (waiter()) return;
            waiter.timer = setTimeout(() => {
                waiters.delete(waiter);
                reject(new Error(`the program did not log ${what} within 10 s:\n${lines.slice(from).join("\n")}`));
            }, 10000);
            waiters.add(waiter);
        });
    let pending = "";
    child.stderr.setEncoding("utf8");
    const listening = new Promise((resolve, reject) => {
        child.once("exit", (code) => reject(new Error(`the program exited (${code}):\n${lines.join("\n")}`)));
        child.stderr.on("data", (text) => {
            pending += text;
            const parts = pending.split("\n");
            pending = parts.pop();
            for (const line of parts) {
                lines.push(line);
                if (line.includes(" listening on ")) resolve();
            }
            for (const waiter of [...waiters]) waiter();
        });
    });
    const timer = setTimeout(() => child.kill(), 20000);
    await listening;
    clearTimeout(timer);
    return { child, lines, wait_for };
}

// Watches a page: console errors, uncaught errors, and every request that leaves for another origin.
function watch(page, origin, problems, allowed_console) {
    page.on("console", (message) => {
        if (message.type() !== "error") return;
        const where = message.location().url || "";
        if (allowed_console.some((allowed) => allowed(message.text(), where))) return;
        problems.push(`console error: ${message.text()} (${where})`);
    });
    page.on("pageerror", (error) => problems.push(`uncaught error on the page: ${error.message}`));
    page.on("request", (request) => {
        const url = request.url();
        if (url.startsWith("data:")) return; // inline images of the style sheet: nothing is fetched
        if (new URL(url).origin !== origin) problems.push(`request to another origin: ${url}`);
    });
}

// Expands the operation, turns on "Try it out", fills `values` (parameter name -> text; a select is
// chosen), executes, and returns what the page shows of the answer: status, headers text, body text.
async function try_it(page, operation_id, values) {
    const block = page.locator(`[id$="-${operation_id}"].opblock`);
    await block.locator(".opblock-summary-control").click();
    await block.locator("button.try-out__btn").click();
    for (const [name, value] of Object.entries(values)) {
        const row = block.locator(`tr[data-param-name="${name}"]`);
        const select = row.locator("select");
        if ((await select.count()) > 0) await select.selectOption(value);
        else await row.locator("input").fill(value);
    }
    await block.locator("button.execute").click();
    const answer = block.locator(".live-responses-table .response");
    await answer.locator(".response-col_status").waitFor();
    const status = (await answer.locator(".response-col_status").innerText()).trim();
    const section = (title) =>
        answer.locator(".response-col_description > div").filter({ has: page.locator(`h5:text-is("${title}")`) });
    const body = await section("Response body").locator("pre").first().innerText();
    const headers = await section("Response headers").locator("pre").first().innerText();
    return { status, body, headers };
}

async function main() {
    const playwright = find_playwright();
    const chromium_path = find_chromium();
    if (!playwright || !chromium_path) {
        console.log("skipped: playwright-core or chromium is not installed (scripts/install-deps.sh installs them)");
        return SKIPPED;
    }
    const started = Date.now();
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zorvel-docs-"));
    const api = { username: "docs", password: password() };
    const reader = { username: "reader", password: password() };
    const port = await free_port();
    const origin = `http://127.0.0.1:${port}`;
    const service = await start_service(folder, port, api, reader);
    const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync"];
    const browser = await playwright.chromium.launch({ executablePath: chromium_path, headless: true, args });
    const problems = [];
    try {
        // The routes the document lists, read as the API user.
        const document = await (await fetch(`${origin}/openapi.json`, {
            headers: { Authorization: "Basic " + Buffer.from(`${api.username}:${api.password}`).toString("base64") },
        })).json();

        // ApiUser: the challenge is answered with the credentials, as a person types them in.
        const context = await browser.newContext({ httpCredentials: api });
        const page = await context.newPage();
        watch(page, origin, problems, []);
        await page.goto(`${origin}/docs`);
        await page.locator(".opblock").first().waitFor();
        let routes = 0;
        for (const [route, item] of Object.entries(document.paths)) {
            for (const [method, operation] of Object.entries(item)) {
                const block = page.locator(`[id$="-${operation.operationId}"].opblock`);
                assert.equal(await block.count(), 1, `the page shows ${method.toUpperCase()} ${route} once`);
                assert.equal((await block.locator(".opblock-summary-method").innerText()).trim(), method.toUpperCase());
                assert.equal(await block.locator(".opblock-summary-path").getAttribute("data-path"), route);
                assert.equal(await block.locator(".opblock-summary-method").isVisible(), true,
                             `${method.toUpperCase()} ${route} is visible`);
                routes += 1;
            }
        }
        assert.ok(routes >= 24, `the page shows every route (${routes})`);

        const banks = await try_it(page, "list_bancos", { NomeBanco: "ITA*" });
        assert.equal(banks.status, "200");
        const bank_rows = JSON.parse(banks.body);
        assert.ok(bank_rows.length >= 1, "GET /bancos?NomeBanco=ITA* shows rows");
        for (const row of bank_rows) {
            assert.match(row.nomebanco, /^ITA/i);
            // The plain list: no option the page offers examples of was sent unasked.
            assert.ok(Number.isInteger(row.idbanco) && "banco" in row && "ag\u00eancia" in row,
                      `a whole row: ${JSON.stringify(row)}`);
        }

        const page_of = await try_it(page, "list_bairros", { UFE_SG: "sp", $top: "2", $count: "true" });
        assert.equal(page_of.status, "200");
        assert.equal(JSON.parse(page_of.body).length, 2, "a page of two rows");
        assert.match(page_of.headers, /x-total-count: *[1-9][0-9]*/i);
        assert.match(page_of.headers, /link: *<\/bairros\?.*\$skiptoken=[A-Za-z0-9_-]+>; rel="next"/i);
        await context.close();

        // A client limited by its rights: it sees the page, and its DELETE answers 403.
        const limited = await browser.newContext({ httpCredentials: reader });
        const limited_page = await limited.newPage();
        const forbidden_url = `${origin}/bancos/1`;
        watch(limited_page, origin, problems, [
            (text, where) => where === forbidden_url && /status of 403/.test(text),
        ]);
        await limited_page.goto(`${origin}/docs`);
        const refused = await try_it(limited_page, "delete_bancos", { id: "1" });
        assert.equal(refused.status, "403");
        assert.match(refused.body, /client "reader" may not DELETE \/bancos/);
        await limited.close();

        // A second load, the browser's cache on (the credentials sent with every request, as a browser does
        // once they were given): the files are kept, the page is checked again and has not changed.
        const basic = "Basic " + Buffer.from(`${api.username}:${api.password}`).toString("base64");
        const cached = await browser.newContext({ extraHTTPHeaders: { Authorization: basic } });
        const cached_page = await cached.newPage();
        watch(cached_page, origin, problems, []);
        // What reached the program is in its access log, written a moment after each answer.
        const document_line = / "GET \/openapi\.json" 200 /;
        const icon_line = / "GET \/docs\/favicon-32x32\.[0-9a-f]+\.png" 200 /;
        const before = service.lines.length;
        await cached_page.goto(`${origin}/docs`);
        await cached_page.locator(".opblock").first().waitFor();
        const first_document = await service.wait_for(document_line, before, "the document's first load");
        const first_load = Math.max(first_document, await service.wait_for(icon_line, before, "the icon")) + 1;
        await cached_page.goto(`${origin}/docs`);
        await cached_page.locator(".opblock").first().waitFor();
        const second_document = await service.wait_for(document_line, first_load, "the document's second load");
        const second = service.lines.slice(first_load, second_document).filter((line) => / "GET \/docs/.test(line));
        const page_line = second.filter((line) => / "GET \/docs" /.test(line));
        assert.equal(page_line.length, 1, `the page is asked for once on the second load:\n${second.join("\n")}`);
        assert.match(page_line[0], /" 304 /, "the page has not changed: 304");
        const files = second.filter((line) => / "GET \/docs\//.test(line));
        for (const line of files) assert.match(line, /" 304 /, `a file asked for again answers 304: ${line}`);
        await cached.close();
    } finally {
        await browser.close();
        service.child.kill();
        fs.rmSync(folder, { recursive: true, force: true });
    }
    assert.deepEqual(problems, [], "no console error, page error or request to another origin");
    console.log(`1 passed, 0 failed: the page in chromium, ${((Date.now() - started) / 1000).toFixed(1)} s`);
    return 0;
}

main().then(
    (code) => process.exit(code),
    (error) => {
        console.error(error);
        process.exit(1);
    },
);
