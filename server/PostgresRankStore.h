#pragma once
// The store for more players than one machine holds: PostgreSQL through libpq. Any number of
// pomelade-rankd processes may share one database; each post tells the others through
// LISTEN/NOTIFY which boards it changed, so every process can keep its boards in memory.
#include <chrono>
#include <memory>
#include <string>

#include "server/RankStore.h"

namespace rankd {

/// Opens a pool of `connections` to the database `conninfo` (a libpq URI "postgresql://..." or
/// "key=value" string), creating or migrating the schema. Nullptr and the reason in `error` when
/// it cannot be used. `timeout` bounds connecting, waiting for a free connection and every
/// statement (also when the server hangs): past it a call fails.
[[nodiscard]] std::unique_ptr<RankStore> OpenPostgresRankStore(const std::string& conninfo, int connections,
                                                               std::string& error,
                                                               std::chrono::milliseconds timeout = std::chrono::seconds(2));

}  // namespace rankd
