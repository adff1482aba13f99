// Glicko-2 ratings: a league player's strength (rating), how sure the league is of it
// (deviation) and how erratic they are (volatility), moved by the matches of one period.
#pragma once

#include <vector>

namespace league {

struct Rating {
  double rating = 1500;
  double deviation = 350;
  double volatility = 0.06;
};

struct Game {
  Rating opponent;  // as it stood before the period
  double score;     // 1 a win, 0 a loss, 0.5 a draw
};

// The system constant: how far volatility may move in one period.
inline constexpr double kTau = 0.5;

// The rating after one period of `games` (none: only the deviation grows).
Rating Rate(const Rating& before, const std::vector<Game>& games, double tau = kTau);

}  // namespace league
