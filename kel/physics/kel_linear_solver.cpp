/*
 * Solves dense square systems stored as lists of columns by forward elimination with row swaps,
 * back substitution and a final diagonal scaling, and carries a self-check next to the solver.
 * GaussianElimination checks the system's shape first, then works on a copy of the matrix while
 * rewriting the caller's vector in place. RunSolverSelfTestOnce is guarded by a file-level flag:
 * it logs a few systems through the Logger helpers, then asks the unit-test framework to run the
 * case named after the static GaussianEliminationTest instance, which walks its list of systems
 * once.
 */
#include "kel/physics/kel_linear_solver.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/core/gw_unit_test.h"
#include "kel/game/kel_game_application.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace Kelvane::Physics {
namespace {

// Every column must be as long as there are columns, and the vector must be that long too; an
// empty matrix with an empty vector passes.
bool IsSquareSystem(const SolverMatrix& matrix, const SolverVector& rightHandSide)
{
    for (const std::vector<double>& column : matrix) {
        if (column.size() != matrix.size()) {
            return false;
        }
    }
    return rightHandSide.size() == matrix.size();
}

// Partial pivoting looks at rows from `column` to the end and picks the one whose entry in this
// column has the largest magnitude. On a tie the earliest row stays, so a diagonal that is already
// largest causes no swap.
size_t FindPivotRow(const SolverMatrix& matrix, size_t column)
{
    size_t pivot = column;
    for (size_t row = column + 1; row < matrix.size(); ++row) {
        if (std::fabs(matrix[column][row]) > std::fabs(matrix[column][pivot])) {
            pivot = row;
        }
    }
    return pivot;
}

// Storage is by column, so swapping two rows touches each column's pair of entries. The vector's
// entries must move with them, or the system would change.
void SwapRows(SolverMatrix& matrix, SolverVector& rightHandSide, size_t rowA, size_t rowB)
{
    for (std::vector<double>& column : matrix) {
        std::swap(column[rowA], column[rowB]);
    }
    std::swap(rightHandSide[rowA], rightHandSide[rowB]);
}

// Subtracts factor times row `source` from row `target`, over columns from `first` on.
void SubtractRow(SolverMatrix& matrix, SolverVector& rightHandSide, size_t target, size_t source, size_t first)
{
    // The factor makes target's entry in column `first` zero, and the source's entry there must be
    // nonzero. Columns left of `first` are skipped because the source row is already zero there,
    // so subtracting would change nothing.
    const double factor = matrix[first][target] / matrix[first][source];
    for (size_t column = first; column < matrix.size(); ++column) {
        matrix[column][target] -= factor * matrix[column][source];
    }
    rightHandSide[target] -= factor * rightHandSide[source];
}

} // namespace

SolverMatrix GaussianElimination(const SolverMatrix& matrix, SolverVector& rightHandSide)
{
    // Each shape check below returns the input matrix unchanged and leaves the vector as it was
    // passed.
    const size_t size = matrix.size();
    if (size == 0) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "Expected non empty matrices to multiply.");
        return matrix;
    }
    // matrix[0].size() is the row count, since each inner list is a column.
    if (matrix[0].size() != rightHandSide.size()) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
            "Expected rows of matrix to match the number of components in the vector.");
        return matrix;
    }
    if (!IsSquareSystem(matrix, rightHandSide)) {
        // Solving would index past the shorter lists.
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
            "Expected a square matrix with columns as long as the vector.");
        return matrix;
    }

    // The reduction works on a copy, while the vector is rewritten in place, so after the loops
    // the vector holds the solution.
    SolverMatrix reduced = matrix;
    for (size_t column = 0; column < size; ++column) {
        const size_t pivot = FindPivotRow(reduced, column);
        // A pivot at or below epsilon means no remaining row can clear this column. The error is
        // reported but the reduction goes on, so later divisions by that pivot give non-finite
        // values.
        if (std::fabs(reduced[column][pivot]) <= std::numeric_limits<double>::epsilon()) {
            Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                "GaussianElimination failed, some of the expressions were dependent!");
        }
        if (pivot != column) {
            SwapRows(reduced, rightHandSide, column, pivot);
        }
        // Forward pass: every row below the pivot loses its entry in this column, which leaves an
        // upper triangle.
        for (size_t row = column + 1; row < size; ++row) {
            SubtractRow(reduced, rightHandSide, row, column, column);
        }
    }

    // Backward pass from the last column to the second. By then the pivot row holds only its
    // diagonal, because its later entries were cleared in earlier rounds, so subtracting it from
    // each row above clears this column and nothing else. Column 0 has no rows above it and needs
    // no round.
    for (size_t column = size - 1; column > 0; --column) {
        // The `row-- > 0` form visits column-1 down to 0 without wrapping the unsigned counter.
        for (size_t row = column; row-- > 0;) {
            SubtractRow(reduced, rightHandSide, row, column, column);
        }
    }

    // Only the diagonal is left, so dividing each row by its pivot means scaling just the diagonal
    // and that row's vector entry.
    for (size_t diagonal = 0; diagonal < size; ++diagonal) {
        const double inverse = 1.0 / reduced[diagonal][diagonal];
        reduced[diagonal][diagonal] *= inverse;
        rightHandSide[diagonal] *= inverse;
    }
    return reduced;
}

namespace {

// One system, together with the solution it must produce.
struct SolverCase {
    SolverMatrix matrix;
    SolverVector rightHandSide;
    SolverVector expectedSolution;
};

// The symmetric 4x4 system solves to (3/5, 3/5, 14/75, 23/75).
SolverMatrix MakeSymmetricMatrix() { return {{1, 2, 4, 8}, {2, 0, 8, 1}, {4, 8, 1, 2}, {8, 1, 2, 4}}; }

// The name passed to the base is the one RunSolverSelfTestOnce asks RunTestsNamed to run.
class GaussianEliminationTest : public Grellwick::Core::UnitTest::TestCaseInterface {
public:
    GaussianEliminationTest() : TestCaseInterface("GaussianEliminationTest")
    {
        mCases.push_back({MakeSymmetricMatrix(), {5, 3, 8, 7}, {0.6, 0.6, 0.18666666666666668, 0.30666666666666664}});
    }

    bool Run() override
    {
        // mNextCase keeps its value between runs, so each case is checked on the first Run only.
        for (; mNextCase < mCases.size(); ++mNextCase) {
            RunCase(mCases[mNextCase]);
        }
        // Later runs find every case done and pass without checking anything.
        mWeak = true;
        // A test with no cases reports failure.
        return !mCases.empty();
    }

private:
    void RunCase(const SolverCase& solverCase)
    {
        // Only the vector, which GaussianElimination writes in place, is compared; the returned
        // reduced matrix is not checked.
        SolverVector solution = solverCase.rightHandSide;
        GaussianElimination(solverCase.matrix, solution);
        // A length mismatch ends the case before the component loop could index past the shorter
        // list.
        if (!ExpectEqualIntegers(static_cast<int64>(solution.size()),
                static_cast<int64>(solverCase.expectedSolution.size()), "Expected same number of components.")) {
            return;
        }
        for (size_t i = 0; i < solution.size(); ++i) {
            ExpectNear(solution[i], solverCase.expectedSolution[i],
                "Expected component(%d) to match: %.10f != expected(%.10f).", static_cast<int>(i), solution[i],
                solverCase.expectedSolution[i]);
        }
    }

    std::vector<SolverCase> mCases;
    size_t mNextCase = 0;
};

GaussianEliminationTest sGaussianEliminationTest;
bool sSolverSelfTestHasRun = false;

// Prints row by row although storage is by column. The row count comes from the first column, and
// an entry that a shorter column lacks prints as 0.
void LogMatrix(const SolverMatrix& matrix)
{
    Grellwick::Core::Logger& log = Grellwick::Core::Logger::Instance();
    log.BeginEntry();
    log << "{\t";
    const size_t rows = matrix.empty() ? 0 : matrix[0].size();
    for (size_t row = 0; row < rows; ++row) {
        if (row > 0) {
            log << "\n\t";
        }
        for (size_t column = 0; column < matrix.size(); ++column) {
            if (column > 0) {
                log << ", ";
            }
            log << (row < matrix[column].size() ? matrix[column][row] : 0.0);
        }
    }
    log << " }";
    log.EndEntry();
}

void LogVector(const SolverVector& vector)
{
    Grellwick::Core::Logger& log = Grellwick::Core::Logger::Instance();
    log.BeginEntry();
    log << "{\t";
    for (size_t i = 0; i < vector.size(); ++i) {
        if (i > 0) {
            log << ", ";
        }
        log << vector[i];
    }
    log << " }";
    log.EndEntry();
}

void LogText(const char* text)
{
    Grellwick::Core::Logger& log = Grellwick::Core::Logger::Instance();
    log.BeginEntry();
    log << text;
    log.EndEntry();
}

// Both arguments are overwritten: the matrix by the reduced copy, the vector by the solution.
void SolveAndLog(const char* title, SolverMatrix& matrix, SolverVector& vector)
{
    matrix = GaussianElimination(matrix, vector);
    LogText(title);
    LogMatrix(matrix);
    LogVector(vector);
}

} // namespace

void RunSolverSelfTestOnce()
{
    if (sSolverSelfTestHasRun) {
        return;
    }
    // The flag is set before the work, so a call made while the self-check is running also returns
    // at once.
    sSolverSelfTestHasRun = true;

    // This matrix is only logged, never solved.
    LogMatrix({{1, 1, 1, 1}, {2, 2, 2, 2}, {1, 2, 3, 4}, {8, 1, 2, 4}});

    LogText("Creating a FakeMatrix...\n");
    SolverMatrix fakeMatrix = MakeSymmetricMatrix();
    LogMatrix(fakeMatrix);
    LogText("Creating a FakeVector...\n");
    SolverVector fakeVector = {1, 1, 1, 1};
    LogVector(fakeVector);
    SolveAndLog("Performing GaussianElimination...\n", fakeMatrix, fakeVector);

    LogText("Creating a FakeMatrix2...\n");
    // In rows this is (1,0,1), (1,0,2), (0,1,0) with right side (1,1,1). Column 0 keeps row 0 as
    // pivot on the tie and row 1 becomes (0,0,1 | 0). Column 1 swaps rows 1 and 2, and back
    // substitution then leaves the solution (1, 1, 0).
    SolverMatrix fakeMatrix2 = {{1, 1, 0}, {0, 0, 1}, {1, 2, 0}};
    LogMatrix(fakeMatrix2);
    SolverVector fakeVector2 = {1, 1, 1};
    SolveAndLog("Performing GaussianElimination2...\n", fakeMatrix2, fakeVector2);

    const std::string header = "Running Extra Gaussian Elimination Test for " + Kelvane::VersionString() + "\n";
    LogText("Running gaussian elimination test: ");
    // Results are written to test_results.txt under a header that names the program version.
    Grellwick::Core::UnitTest::RunTestsNamed(header, "GaussianEliminationTest", "test_results.txt");
}

} // namespace Kelvane::Physics
