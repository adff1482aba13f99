-- wrk: GET /opponent for players drawn from the seeded ones, each with the bench's secret.
local players = tonumber(os.getenv("LEAGUE_BENCH_PLAYERS") or "10000")
local secret = os.getenv("LEAGUE_BENCH_SECRET")
math.randomseed(os.time())
request = function()
  local id = string.format("p%07d", math.random(1, players))
  return wrk.format("GET", "/opponent?player=" .. id, {["Authorization"] = "Bearer " .. secret})
end
