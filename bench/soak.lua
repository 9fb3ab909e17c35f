-- A wrk script for bench/soak.sh: cycles through the paths in SOAK_PATHS (separated by "|") with the
-- method in SOAK_METHOD, and counts answers whose status is not among SOAK_STATUSES (separated by ",").
local paths, ok = {}, {}
for p in string.gmatch(os.getenv("SOAK_PATHS"), "[^|]+") do paths[#paths + 1] = p end
for s in string.gmatch(os.getenv("SOAK_STATUSES"), "[^,]+") do ok[tonumber(s)] = true end
local method = os.getenv("SOAK_METHOD") or "GET"
local threads = {}

function setup(thread)
    table.insert(threads, thread)
end

function init(args)
    index = 0
    unexpected = 0
    answers = 0
end

function request()
    index = index % #paths + 1
    return wrk.format(method, paths[index])
end

function response(status, headers, body)
    answers = answers + 1
    if not ok[status] then unexpected = unexpected + 1 end
end

function done(summary, latency, requests)
    local total, bad = 0, 0
    for _, t in ipairs(threads) do
        total = total + t:get("answers")
        bad = bad + t:get("unexpected")
    end
    io.write(string.format("answers %d unexpected %d p99 %.1f ms\n", total, bad, latency:percentile(99) / 1000))
end
