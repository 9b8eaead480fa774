/**
 * The default of a switch that handles every member of a union: it compiles
 * only while no member is left over, so a member added to the union is a
 * compile error at each switch that does not handle it yet. Reached at run
 * time only by a value outside the union that a cast let through.
 */
export function exhaustiveSwitchError(value: never): never {
  throw new Error(`No case handles ${JSON.stringify(value)}`);
}
