#pragma once
// A small dense linear-system solver. The simulation does not use it; it is
// kept with its self-check so the program's "--test" mode and the first world
// exercise it.

#include <vector>

namespace Kelvane::Physics {

// A list of columns: element (row r, column c) is column c's entry r.
using SolverMatrix = std::vector<std::vector<double>>;
using SolverVector = std::vector<double>;

// Solves matrix * x = rightHandSide by Gaussian elimination with partial
// pivoting. rightHandSide is replaced by the solution; the returned matrix is
// the reduced copy (the identity up to rounding). An empty, non-square or
// mismatched system is reported and returned unchanged; a singular one is
// reported and gives non-finite values.
SolverMatrix GaussianElimination(const SolverMatrix& matrix, SolverVector& rightHandSide);

} // namespace Kelvane::Physics

namespace Kelvane::Physics {

// Logs a few worked systems and runs the registered "GaussianEliminationTest"
// into "test_results.txt" in the working folder. Does its work once per
// process; later calls return at once.
void RunSolverSelfTestOnce();

} // namespace Kelvane::Physics
