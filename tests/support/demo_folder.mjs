// A folder of its own for the program under test: a copy of the program, a fresh demo database and the
// given settings beside it, as the JavaScript tests start it (the C++ tests have demo_service, in
// tests/support/resource_fixture.h).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

// Fills `folder` and returns the path of the program's copy there. `settings` is the settings file's
// text; its database is "demo.db", beside the program.
export function demo_folder(program, root, folder, settings) {
    const binary = path.join(folder, "WinZorvelAPI");
    fs.copyFileSync(program, binary);
    fs.chmodSync(binary, 0o755);
    execFileSync("bash", [path.join(root, "demo", "build-demo-db.sh"), path.join(folder, "demo.db")], {
        stdio: "ignore",
    });
    fs.writeFileSync(path.join(folder, "WinZorvelAPI.ini"), settings);
    return binary;
}
