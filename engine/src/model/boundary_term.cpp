#include "boundary_term.hpp"

namespace korvel::engine {

BoundaryTerm boundaryTerm(ConditionType type) {
  switch (type) {
    case ConditionType::Convective: return BoundaryTerm::Film;
    // The film coefficient of a combined condition already holds its
    // radiative share; the records carry no emissivity to add another.
    case ConditionType::Combined: return BoundaryTerm::Film;
    case ConditionType::FixedTemperature: return BoundaryTerm::FixedTemperature;
    case ConditionType::Adiabatic: return BoundaryTerm::None;
  }
  return BoundaryTerm::None;  // not reached: every type is a case above
}

}  // namespace korvel::engine
