#include "boundary_term.hpp"

namespace korvel::engine {

BoundaryTerm boundaryTerm(ConditionType type) {
  switch (type) {
    case ConditionType::Convective: return BoundaryTerm::Film;
    case ConditionType::FixedTemperature: return BoundaryTerm::FixedTemperature;
    case ConditionType::Adiabatic:
    case ConditionType::Combined: return BoundaryTerm::None;
  }
  return BoundaryTerm::None;  // not reached: every type is a case above
}

}  // namespace korvel::engine
