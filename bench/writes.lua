-- The write cell of bench/writes.sh: each connection (one per thread) posts a new category, then deletes
-- it, again and again, with keys of its own.
local threads = {}

function setup(thread)
    thread:set("id", #threads + 1)
    table.insert(threads, thread)
end

function init(args)
    n = 0
    json = {}
    for name, value in pairs(wrk.headers) do json[name] = value end
    json["Content-Type"] = "application/json"
end

function request()
    n = n + 1
    local key = 1000000 + id * 1000000 + math.floor((n + 1) / 2)
    if n % 2 == 1 then
        return wrk.format("POST", "/categeqp", json,
                          '{"IdCatEQP": ' .. key .. ', "GrupoEQP": "BENCH", "TaxaDepreciacao": 12.5}')
    end
    return wrk.format("DELETE", "/categeqp/" .. key, wrk.headers)
end
