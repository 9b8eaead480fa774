// How each condition type enters the conduction system. The assembly, the
// model checks and the post-processing all ask here, so that a condition acts
// on the field exactly as it is counted in the heat flow.
#pragma once

#include "korvel/engine/model/condition_types.hpp"

namespace korvel::engine {

enum class BoundaryTerm {
  Film,              // h (T∞ - T) across the edge
  FixedTemperature,  // the edge's nodes held at the condition's temperature
  None,              // no heat crosses the edge
};

BoundaryTerm boundaryTerm(ConditionType type);

}  // namespace korvel::engine
