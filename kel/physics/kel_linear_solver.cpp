#include "kel/physics/kel_linear_solver.h"

#include "grellwick/core/gw_error.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace Kelvane::Physics {
namespace {

bool IsSquareSystem(const SolverMatrix& matrix, const SolverVector& rightHandSide)
{
    for (const std::vector<double>& column : matrix) {
        if (column.size() != matrix.size()) {
            return false;
        }
    }
    return rightHandSide.size() == matrix.size();
}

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
    const double factor = matrix[first][target] / matrix[first][source];
    for (size_t column = first; column < matrix.size(); ++column) {
        matrix[column][target] -= factor * matrix[column][source];
    }
    rightHandSide[target] -= factor * rightHandSide[source];
}

} // namespace

SolverMatrix GaussianElimination(const SolverMatrix& matrix, SolverVector& rightHandSide)
{
    const size_t size = matrix.size();
    if (size == 0) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "Expected non empty matrices to multiply.");
        return matrix;
    }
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

    SolverMatrix reduced = matrix;
    for (size_t column = 0; column < size; ++column) {
        const size_t pivot = FindPivotRow(reduced, column);
        if (std::fabs(reduced[column][pivot]) <= std::numeric_limits<double>::epsilon()) {
            Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                "GaussianElimination failed, some of the expressions were dependent!");
        }
        if (pivot != column) {
            SwapRows(reduced, rightHandSide, column, pivot);
        }
        for (size_t row = column + 1; row < size; ++row) {
            SubtractRow(reduced, rightHandSide, row, column, column);
        }
    }

    for (size_t column = size - 1; column > 0; --column) {
        for (size_t row = column; row-- > 0;) {
            SubtractRow(reduced, rightHandSide, row, column, column);
        }
    }

    for (size_t diagonal = 0; diagonal < size; ++diagonal) {
        const double inverse = 1.0 / reduced[diagonal][diagonal];
        reduced[diagonal][diagonal] *= inverse;
        rightHandSide[diagonal] *= inverse;
    }
    return reduced;
}

} // namespace Kelvane::Physics
