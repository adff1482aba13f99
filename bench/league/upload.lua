-- wrk: POST /matches, each thread taking its share of the prepared uploads in turn (one JSON
-- object a line); past the end they come round again and are refused as uploaded already (409).
local counter = 0
local threads = {}
function setup(thread)
  thread:set("id", counter)
  counter = counter + 1
  table.insert(threads, thread)
end
function init(args)
  bodies = {}
  for line in io.lines(os.getenv("LEAGUE_BENCH_UPLOADS")) do table.insert(bodies, line) end
  step = tonumber(os.getenv("LEAGUE_BENCH_THREADS") or "4")
  at = id + 1
  secret = os.getenv("LEAGUE_BENCH_SECRET")
end
request = function()
  local body = bodies[at]
  at = at + step
  if at > #bodies then at = id + 1 end
  return wrk.format("POST", "/matches",
    {["Authorization"] = "Bearer " .. secret, ["Content-Type"] = "application/json"}, body)
end
