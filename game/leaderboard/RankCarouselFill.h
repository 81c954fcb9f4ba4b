#pragma once
// Filling a board carousel: the three world boards, then the three personal lists.
class Rank_DragModel;

/// Empties `carousel` and adds its six pages in order as their data arrive: today's, this month's
/// and the all-time world board (from the rank cache, empty when it has none and the service does
/// not answer), then today's, this month's and the all-time personal list. Returns at once; the
/// fill stops quietly when the carousel is destroyed before it ends.
void StartRankFill(Rank_DragModel& carousel);
