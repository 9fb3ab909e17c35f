// A port free on every address, below the range the kernel gives outgoing connections, so that the
// clients of tests running beside this one cannot take it before the program binds it: the JavaScript
// tests' counterpart of free_port.h.
import net from "node:net";

export async function free_port() {
    for (let attempt = 0; attempt < 200; ++attempt) {
        const port = 20000 + Math.floor(Math.random() * 12000);
        const free = await new Promise((resolve) => {
            const probe = net.createServer();
            probe.once("error", () => resolve(false));
            probe.listen(port, "0.0.0.0", () => probe.close(() => resolve(true)));
        });
        if (free) return port;
    }
    throw new Error("no free port between 20000 and 32000");
}
