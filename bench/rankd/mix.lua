-- wrk script of the leaderboard service's load benchmark: over keep-alive connections, 90 % board
-- requests (today, this month, all time) and 10 % score posts by one of PLAYERS players.
-- POST_SHARE (0..1) and PLAYERS come from the environment.
local share = tonumber(os.getenv("POST_SHARE") or "0.1")
local players = tonumber(os.getenv("PLAYERS") or "100000")
local headers = { ["Content-Type"] = "application/json;charset=utf-8" }
local boards = { '{"RankID":3}', '{"RankID":4}', '{"RankID":5}' }
local threads = 0
-- The board requests are written once: the load generator spends its time sending, not formatting.
local ready = {}

function setup(thread)
  threads = threads + 1
  thread:set("seed", threads)
end

function init(args)
  math.randomseed(seed * 7919 + os.time())
  for i, body in ipairs(boards) do ready[i] = wrk.format("POST", "/tavrin-waterrank-user02", headers, body) end
end

request = function()
  if math.random() < share then
    local u = math.random(1, players)
    local body = string.format('{"UserID":"seed-%d","Username":"Player %d","Score":%d,"Country":"English"}',
                               u, u, math.random(0, 999999))
    return wrk.format("POST", "/tavrin-waterrank-user02", headers, body)
  end
  return ready[math.random(1, 3)]
end

function done(summary, latency, requests)
  local seconds = summary.duration / 1e6
  local bad = summary.errors.status + summary.errors.connect + summary.errors.read + summary.errors.write +
              summary.errors.timeout
  io.write(string.format("RESULT requests=%d rps=%.0f p50_ms=%.2f p99_ms=%.2f errors=%d\n",
                         summary.requests, summary.requests / seconds, latency:percentile(50) / 1000,
                         latency:percentile(99) / 1000, bad))
end
