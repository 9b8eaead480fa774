#include "korvel/engine/cg.hpp"

#include <cmath>
#include <string>

#include "korvel/engine/errors.hpp"
#include "korvel/engine/exponential_text.hpp"
#include "korvel/engine/number_text.hpp"
#include "model_checks.hpp"

namespace korvel::engine {
namespace {

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

}  // namespace

void checkSolverSettings(std::int64_t maxIter, double tol) {
  // A bound the start vector already meets would hand back x = 0 as the answer.
  if (tol != 0 && !(tol > 0 && tol < 1)) {
    throwPlain("The convergence tolerance " + shortestNumberText(tol) +
               " cannot be used: give a positive number below 1, such as 1e-10");
  }
  if (maxIter < 0) {
    throwPlain("The iteration limit " + std::to_string(maxIter) +
               " cannot be used: give a whole number of at least 1 (0 takes 2 × unknowns + 1000)");
  }
}

void checkCsrShape(std::span<const double> values, std::span<const std::int32_t> colIdx,
                   std::span<const std::int32_t> rowPtr, std::int32_t N) {
  if (N < 0) throwPlain("Invalid system: negative size");
  if (rowPtr.size() != static_cast<std::size_t>(N) + 1) {
    throwPlain("Invalid system: " + std::to_string(rowPtr.size()) + " row pointers for " + std::to_string(N) +
               " unknowns");
  }
  if (values.size() != colIdx.size())
    throwPlain("Invalid system: values and column indices differ in length");
  if (rowPtr[0] != 0 || static_cast<std::size_t>(rowPtr[static_cast<std::size_t>(N)]) != colIdx.size()) {
    throwPlain("Invalid system: row pointers do not span the entries");
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(N); ++i) {
    if (rowPtr[i + 1] < rowPtr[i]) throwPlain("Invalid system: row pointers decrease");
  }
  for (std::int32_t c : colIdx) {
    if (c < 0 || c >= N) throwPlain("Invalid system: column index out of range");
  }
}

std::vector<double> solveCG(std::span<const double> values, std::span<const std::int32_t> colIdx,
                            std::span<const std::int32_t> rowPtr, std::span<const double> rhs, std::int32_t N,
                            std::int64_t maxIter, double tol, const CgProgress& onProgress) {
  checkCsrShape(values, colIdx, rowPtr, N);
  if (rhs.size() != static_cast<std::size_t>(N)) {
    throwPlain("Invalid system: " + std::to_string(rhs.size()) + " right-hand-side values for " +
               std::to_string(N) + " unknowns");
  }
  checkSolverSettings(maxIter, tol);
  const std::int64_t M = maxIter != 0 ? maxIter : 2 * static_cast<std::int64_t>(N) + 1000;
  const double t = tol != 0 ? tol : 1e-10;
  const auto n = static_cast<std::size_t>(N);

  std::vector<double> x(n, 0.0);
  std::vector<double> r(rhs.begin(), rhs.end());
  std::vector<double> p = r;
  std::vector<double> Ap(n, 0.0);
  double rsOld = dot(r, r);
  double rho = std::sqrt(rsOld);
  if (rsOld == 0 || rho < t) return x;

  const auto report = [&](std::int64_t k) {
    if (onProgress) onProgress(k, M, rho);
  };
  for (std::int64_t k = 1; k <= M; ++k) {
    for (std::size_t row = 0; row < n; ++row) {
      double sum = 0;
      for (auto j = static_cast<std::size_t>(rowPtr[row]); j < static_cast<std::size_t>(rowPtr[row + 1]);
           ++j) {
        sum += values[j] * p[static_cast<std::size_t>(colIdx[j])];
      }
      Ap[row] = sum;
    }
    const double pAp = dot(p, Ap);
    if (std::fabs(pAp) < 1e-30) {
      throwConvergence("CG solver breakdown at iteration " + std::to_string(k) + ": pAp near zero", k, rho);
    }
    const double alpha = rsOld / pAp;
    for (std::size_t i = 0; i < n; ++i) {
      x[i] += alpha * p[i];
      r[i] -= alpha * Ap[i];
    }
    const double rsNew = dot(r, r);
    rho = std::sqrt(rsNew);
    if (rho < t) {
      report(k);
      requireFiniteSolution(x, ErrorType::Convergence);
      return x;
    }
    const double beta = rsNew / rsOld;
    for (std::size_t i = 0; i < n; ++i) p[i] = r[i] + beta * p[i];
    rsOld = rsNew;
    if ((k - 1) % 50 == 0) report(k);
  }
  throwConvergence("CG solver did not converge after " + std::to_string(M) +
                       " iterations (residual: " + exponentialText(rho, 2) + ")",
                   M, rho);
}

}  // namespace korvel::engine
