// The OData feed as OData's own tools read it, against the real program serving the demo database:
//   - the $metadata document converts to OpenAPI with the OData technical committee's converter
//     (odata-openapi), without an error or a warning, and Redocly's lint passes the result;
//   - odata2ts generates a typed client from that $metadata, and the client (its service, query builder
//     and fetch-based HTTP client) pages through all persons by following @odata.nextLink, each person
//     once; applies a filter on a date-time and a number; and reads one entity by key.
//
//     node odata_clients_test.mjs <program> <project root>
//
// The tools are the ones package-lock.json beside this file pins (scripts/install-deps.sh installs them
// with npm ci); exit 77 (skipped) where they, or Redocly's CLI, are not installed.
import { spawn, execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import assert from "node:assert/strict";
import { demo_folder } from "../support/demo_folder.mjs";
import { free_port } from "../support/free_port.mjs";

const SKIPPED = 77;
const [program, root] = process.argv.slice(2);
if (!program || !root) {
    console.error("usage: node odata_clients_test.mjs <program> <project root>");
    process.exit(2);
}
const TOOLS = process.env.ZORVEL_ODATA_TOOLS || "/usr/local/lib/zorvel/odata-clients";
const REDOCLY = process.env.ZORVEL_REDOCLY || "/usr/local/lib/zorvel/redocly/node_modules/.bin/redocly";
const modules = path.join(TOOLS, "node_modules");
if (!fs.existsSync(path.join(modules, "@odata2ts", "odata2ts")) || !fs.existsSync(path.join(modules, "odata-openapi")) ||
    !fs.existsSync(REDOCLY)) {
    console.log("skipped: the OData tools are not installed (scripts/install-deps.sh installs them)");
    process.exit(SKIPPED);
}


// The program in a folder of its own, serving the demo database; resolves once it logged that it listens.
async function start_service(folder, port, password) {
    const binary = demo_folder(
        program,
        root,
        folder,
        `[DEFAULT]\nDriver=SQLite\nDataBase=demo.db\nApiUser=odata\nApiPassword=${password}\nHttpPort=${port}\n`,
    );
    const child = spawn(binary, [], { cwd: folder, stdio: ["ignore", "ignore", "pipe"] });
    let log = "";
    await new Promise((resolve, reject) => {
        child.stderr.on("data", (chunk) => {
            log += chunk;
            if (/listening on/.test(log)) resolve();
        });
        child.once("exit", (code) => reject(new Error(`the program ended (${code}) before it listened:\n${log}`)));
        setTimeout(() => reject(new Error(`the program did not listen within 30 s:\n${log}`)), 30000).unref();
    });
    return child;
}

// Runs a tool; its output, or a failure with the output when it exits other than 0.
function run(command, args, options = {}) {
    try {
        return execFileSync(command, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"], ...options });
    } catch (e) {
        throw new Error(`${command} ${args.join(" ")} failed (${e.status}):\n${e.stdout}\n${e.stderr}`);
    }
}

const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zorvel-odata-"));
const port = await free_port();
const password = Buffer.from(Array.from({ length: 18 }, () => Math.floor(Math.random() * 256))).toString("base64url");
const authorization = "Basic " + Buffer.from(`odata:${password}`).toString("base64");
const base = `http://127.0.0.1:${port}`;
const service_process = await start_service(folder, port, password);
try {
    // The metadata, as a client reads it.
    const metadata_answer = await fetch(`${base}/odata/$metadata`, { headers: { Authorization: authorization } });
    assert.equal(metadata_answer.status, 200);
    assert.equal(metadata_answer.headers.get("odata-version"), "4.0");
    const metadata = path.join(folder, "metadata.xml");
    fs.writeFileSync(metadata, await metadata_answer.text());

    // CSDL to OpenAPI with the TC's converter, which must say nothing; then Redocly's recommended rules,
    // which must find no error. The warnings allowed are the converter's own (it names no operation, and
    // always declares a $search parameter, which these sets do not take) and the licence, which the
    // project's own document names none of either.
    const openapi = path.join(folder, "odata-openapi.json");
    const converted = run(process.execPath, [path.join(modules, "odata-openapi", "lib", "cli.js"), "-p", "--basePath", "/odata",
                                             "--scheme", "http", "--host", `127.0.0.1:${port}`, "-o", "3.1.0", "-t", openapi,
                                             metadata]);
    assert.equal(converted.trim(), openapi, `the converter said more than the file it wrote:\n${converted}`);
    const document = JSON.parse(fs.readFileSync(openapi, "utf8"));
    for (const set of ["Bancos", "Bairros", "CategEQP", "Modelo", "PessoaFJ", "ViewNotas001"]) {
        assert.ok(document.paths[`/${set}`]?.get, `the converted document has no GET for ${set}`);
        assert.equal(document.paths[`/${set}`].post, undefined, `the converted document lets ${set} be written`);
    }
    fs.writeFileSync(path.join(folder, "redocly.yaml"), "extends:\n  - recommended\ntelemetry: off\n");
    const linted = JSON.parse(run(REDOCLY, ["lint", "--config", path.join(folder, "redocly.yaml"), "--format", "json", openapi],
                                  { cwd: folder, env: { ...process.env, REDOCLY_TELEMETRY: "off", REDOCLY_SUPPRESS_UPDATE_NOTICE: "true" } }));
    const allowed = new Set(["operation-operationId", "no-unused-components", "info-license"]);
    for (const problem of linted.problems)
        assert.ok(problem.severity !== "error" && allowed.has(problem.ruleId),
                  `Redocly: ${problem.severity} ${problem.ruleId}: ${problem.message} at ${JSON.stringify(problem.location)}`);

    // A typed client generated from the metadata by odata2ts, compiled to JavaScript beside its runtime.
    const generated = path.join(folder, "client");
    fs.symlinkSync(modules, path.join(folder, "node_modules"));
    fs.writeFileSync(path.join(folder, "tsconfig.json"),
                     JSON.stringify({ compilerOptions: { target: "ES2020", module: "commonjs", moduleResolution: "node", lib: ["ES2020", "DOM"], skipLibCheck: true } }));
    run(process.execPath, [path.join(modules, "@odata2ts", "odata2ts", "lib", "run-cli.js"), "-s", metadata, "-o", generated,
                           "-m", "service", "-e", "js", "-name", "Zorvel"], { cwd: folder });
    const require = createRequire(path.join(folder, "client.cjs"));
    const { ZorvelService } = require(path.join(generated, "ZorvelService.js"));
    const { qPessoaFJ } = require(path.join(generated, "QZorvel.js"));
    const { FetchClient } = require("@odata2ts/http-client-fetch");
    const client = new FetchClient({ headers: { Authorization: authorization } });
    const zorvel = new ZorvelService(client, `${base}/odata`);

    // Every person once, page after page, by the links the feed gives.
    const count = await fetch(`${base}/odata/PessoaFJ/$count`, { headers: { Authorization: authorization } });
    const total = Number(await count.text());
    assert.equal(total, 4000);
    // Every row of a set's answer and the pages after it, as the client follows @odata.nextLink.
    const all_pages = async (first) => {
        const rows = [];
        let pages = 0;
        for (let page = first.data; ; ) {
            ++pages;
            rows.push(...page.value);
            const next = page["@odata.nextLink"];
            if (!next) return { rows, pages };
            assert.ok(pages < 100, "the links do not end");
            page = (await client.get(new URL(next, `${base}/odata/`).href)).data;
        }
    };
    const { rows: persons, pages } = await all_pages(await zorvel.PessoaFJ().query((b) => b.select("IdPess", "Razão")));
    const seen = new Set();
    for (const person of persons) {
        assert.ok(!seen.has(person.IdPess), `person ${person.IdPess} came twice`);
        seen.add(person.IdPess);
    }
    assert.equal(seen.size, total);
    assert.ok(pages >= 4, `${pages} pages for ${total} persons`);

    // A filter on a date-time and a number, built by the client's query builder.
    const since = "2018-06-01T00:00:00Z";
    const filtered = (await zorvel.PessoaFJ().query((b) =>
        b.select("IdPess", "DataCad").filter(qPessoaFJ.DataCad.ge(since).and(qPessoaFJ.IdPess.lt(3000))))).data.value;
    assert.ok(filtered.length > 0, "the filter found nobody");
    for (const person of filtered) {
        assert.ok(person.IdPess < 3000, JSON.stringify(person));
        assert.ok(Date.parse(person.DataCad) >= Date.parse(since), JSON.stringify(person));
    }
    const { rows: every } = await all_pages(
        await zorvel.PessoaFJ().query((b) => b.select("IdPess", "DataCad").filter(qPessoaFJ.IdPess.lt(3000))));
    const expected = every.filter((p) => p.DataCad !== null && Date.parse(p.DataCad) >= Date.parse(since)).length;
    assert.equal(filtered.length, expected, "the filter found other persons than the number alone and the dates say");

    // One entity by key.
    const one = (await zorvel.PessoaFJ(17).query()).data;
    assert.equal(one.IdPess, 17);
    assert.match(one["@odata.context"], /\$metadata#PessoaFJ\/\$entity$/);
    console.log(`passed: ${total} persons in ${pages} pages, ${filtered.length} by the filter, the converted document lints clean`);
} finally {
    service_process.kill();
    fs.rmSync(folder, { recursive: true, force: true });
}
