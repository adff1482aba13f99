// Glicko-2 as Glickman sets it out: on the internal scale, the volatility found by the
// Illinois iteration of his step 5, then the new deviation and rating.
#include "league/glicko2.h"

#include <cmath>

namespace league {

namespace {

constexpr double kScale = 173.7178;
constexpr double kPi = 3.14159265358979323846;
constexpr double kEpsilon = 0.000001;

// Weighs a game by how sure the opponent's rating is: deviation 0 gives 1, deviation 350 (phi
// about 2.01) gives about 0.67.
double G(double phi) { return 1 / std::sqrt(1 + 3 * phi * phi / (kPi * kPi)); }
double E(double mu, double muj, double phij) { return 1 / (1 + std::exp(-G(phij) * (mu - muj))); }

}  // namespace

Rating Rate(const Rating& before, const std::vector<Game>& games, double tau) {
  const double mu = (before.rating - 1500) / kScale;
  const double phi = before.deviation / kScale;
  const double sigma = before.volatility;
  // Without games vInverse would stay 0 and v be infinite. Deviation 200 with volatility 0.06
  // grows to about 200.3.
  if (games.empty()) {
    Rating r = before;
    r.deviation = std::sqrt(phi * phi + sigma * sigma) * kScale;
    return r;
  }
  double vInverse = 0, sum = 0;
  for (const Game& g : games) {
    const double muj = (g.opponent.rating - 1500) / kScale, phij = g.opponent.deviation / kScale;
    const double e = E(mu, muj, phij), gj = G(phij);
    vInverse += gj * gj * e * (1 - e);
    sum += gj * (g.score - e);
  }
  const double v = 1 / vInverse;
  const double delta = v * sum;

  const double a = std::log(sigma * sigma);
  auto f = [&](double x) {
    const double ex = std::exp(x);
    const double d = phi * phi + v + ex;
    return ex * (delta * delta - phi * phi - v - ex) / (2 * d * d) - (x - a) / (tau * tau);
  };
  double A = a, B;
  // B must lie across the root of f from A. Here the logarithm's argument is positive; otherwise B
  // steps down from a by tau until f is no longer negative, so tau must not be 0.
  if (delta * delta > phi * phi + v) {
    B = std::log(delta * delta - phi * phi - v);
  } else {
    int k = 1;
    while (f(a - k * tau) < 0) ++k;
    B = a - k * tau;
  }
  double fA = f(A), fB = f(B);
  for (int i = 0; i < 200 && std::fabs(B - A) > kEpsilon; ++i) {
    const double C = A + (A - B) * fA / (fB - fA), fC = f(C);
    if (fC * fB <= 0) {
      A = B;
      fA = fB;
    } else {
      // C fell on B's side of the root, so A stays; halving its value draws the next C towards A,
      // or that end could stand still for many rounds.
      fA /= 2;
    }
    B = C;
    fB = fC;
  }
  // A is the logarithm of the squared volatility, hence the half.
  const double sigmaNew = std::exp(A / 2);
  const double phiStar = std::sqrt(phi * phi + sigmaNew * sigmaNew);
  const double phiNew = 1 / std::sqrt(1 / (phiStar * phiStar) + 1 / v);
  const double muNew = mu + phiNew * phiNew * sum;
  return {muNew * kScale + 1500, phiNew * kScale, sigmaNew};
}

}  // namespace league
