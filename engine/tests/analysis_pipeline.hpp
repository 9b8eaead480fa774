// A whole run as the page makes it: mesh (as the self-validation does: 5 mm
// edges, 20°), assemble, solve with one of the processor solvers,
// post-process.
#pragma once

#include <vector>

#include "korvel/engine/finite_elements/assembly.hpp"
#include "korvel/engine/finite_elements/postprocess.hpp"
#include "korvel/engine/linear_algebra/cg.hpp"
#include "korvel/engine/linear_algebra/ldlt.hpp"
#include "korvel/engine/mesh/mesh_generation.hpp"
#include "korvel/engine/model/validation_cases.hpp"

namespace korvel::engine::testing {

enum class Solver { Cholesky, CG };

struct PipelineRun {
  Mesh mesh;
  PostProcessResult results;
};

inline std::vector<double> solveSystem(const AssembledSystem& s, Solver solver) {
  if (solver == Solver::Cholesky) return solveCholesky(s.cooMap, s.F, s.N);
  const ValidationRunSettings settings = validationRunSettings();
  return solveCG(s.csr.values, s.csr.colIdx, s.csr.rowPtr, s.F, s.N, settings.cgMaxIterations,
                 settings.cgTolerance, {});
}

inline PipelineRun runPipeline(const ValidationCaseModel& model, Solver solver) {
  const ValidationRunSettings settings = validationRunSettings();
  PipelineRun run;
  const auto outlines = toInputRegions(model.regions);
  run.mesh = generateMesh(outlines, settings.maxEdgeLength, settings.minAngle, settings.maxArea);
  const AssembledSystem system = assembleSystem(model.regions, model.bcs, model.materials, run.mesh);
  const auto T = solveSystem(system, solver);
  run.results = computePostProcess(model.regions, model.bcs, model.materials, run.mesh, T);
  return run;
}

}  // namespace korvel::engine::testing
