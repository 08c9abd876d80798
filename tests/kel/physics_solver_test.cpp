/*
 * Tests GaussianElimination on solvable, pivot-swapping, one-by-one, malformed and singular
 * systems, then the solver's once-per-process self-test. The solver writes the solution into the
 * values vector in place and returns the reduced matrix, which for a solvable system is the
 * identity. Malformed input is reported through the error recorder and leaves both the vector and
 * the returned matrix equal to the input.
 */
#include "kel/physics/kel_linear_solver.h"

#include "kel/game/kel_game_application.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>

using Kelvane::Physics::GaussianElimination;
using Kelvane::Physics::SolverMatrix;
using Kelvane::Physics::SolverVector;

TEST(LinearSolver, SolvesTheSymmetricFourByFourSystem)
{
    const SolverMatrix matrix = {{1, 2, 4, 8}, {2, 0, 8, 1}, {4, 8, 1, 2}, {8, 1, 2, 4}};
    SolverVector values = {5, 3, 8, 7};
    // After the call, values holds the solution and the returned matrix has been reduced to the
    // identity.
    const SolverMatrix reduced = GaussianElimination(matrix, values);

    const double expected[] = {0.6, 0.6, 14.0 / 75.0, 23.0 / 75.0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(values[i], expected[i], 1e-9) << i;
        for (size_t row = 0; row < 4; ++row) {
            EXPECT_NEAR(reduced[i][row], i == row ? 1.0 : 0.0, 1e-9);
        }
    }
}

TEST(LinearSolver, SwapsRowsWhenThePivotIsZero)
{
    // The second column's pivot entry is 0 until the rows are swapped.
    const SolverMatrix matrix = {{1, 1, 0}, {0, 0, 1}, {1, 2, 0}};
    // Inner lists are read as columns here. That reading gives the equations below and the
    // expected x = 1, y = 1, z = 0.
    SolverVector values = {1, 1, 1};
    GaussianElimination(matrix, values);
    // x + z = 1, x + 2z = 1, y = 1.
    EXPECT_NEAR(values[0], 1.0, 1e-12);
    EXPECT_NEAR(values[1], 1.0, 1e-12);
    EXPECT_NEAR(values[2], 0.0, 1e-12);
}

TEST(LinearSolver, SolvesOneByOne)
{
    SolverVector values = {3};
    // 4x = 3 gives x = 0.75.
    GaussianElimination({{4}}, values);
    EXPECT_DOUBLE_EQ(values[0], 0.75);
}

TEST(LinearSolver, ReportsBadShapesWithoutTouchingTheVector)
{
    struct Case {
        const char* name;
        SolverMatrix matrix;
        SolverVector values;
        const char* message;
    };
    const Case cases[] = {
        {"empty", {}, {1}, "Expected non empty matrices"},
        {"vector too short", {{1, 2}, {3, 4}}, {1}, "Expected rows of matrix to match"},
        {"ragged columns", {{1, 2}, {3}}, {1, 2}, "Expected a square matrix"},
        {"not square", {{1, 2}}, {1, 2}, "Expected a square matrix"},
    };
    for (const Case& item : cases) {
        VellmaraTest::ErrorRecorder errors;
        SolverVector values = item.values;
        // Each bad shape reports its message and hands back the input matrix unchanged.
        const SolverMatrix result = GaussianElimination(item.matrix, values);
        EXPECT_TRUE(errors.Contains(item.message)) << item.name;
        EXPECT_EQ(values, item.values) << item.name;
        EXPECT_EQ(result, item.matrix) << item.name;
    }
}

TEST(LinearSolver, ReportsASingularSystem)
{
    VellmaraTest::ErrorRecorder errors;
    SolverVector values = {1, 1};
    // The matrix has determinant 0, so one equation depends on the other.
    GaussianElimination({{1, 2}, {1, 2}}, values);
    EXPECT_TRUE(errors.Contains("some of the expressions were dependent"));
}

TEST(LinearSolver, SelfTestWritesItsReportOnce)
{
    // Once per process: checked in a process of its own.
    VellmaraTest::FreshProcessForExitTests freshProcess;
    // The child process runs the self-test and checks that the report names the version and holds
    // no FAIL. It then removes the file and runs again; the second call must leave nothing to read
    // back. Exit code 0 carries both results.
    EXPECT_EXIT(
        {
            Kelvane::Physics::RunSolverSelfTestOnce();
            const std::string report = VellmaraTest::ReadWholeFile("test_results.txt");
            // The report's first line names the engine's version.
            const std::string firstLine = "Running Extra Gaussian Elimination Test for " + Kelvane::VersionString() + "\n";
            const bool complete = report.starts_with(firstLine) &&
                report.find("GaussianEliminationTest") != std::string::npos &&
                report.find("FAIL") == std::string::npos;
            std::remove("test_results.txt");
            Kelvane::Physics::RunSolverSelfTestOnce();
            const bool writtenOnce = VellmaraTest::ReadWholeFile("test_results.txt").empty();
            std::fprintf(stderr, "report:\n%s\nwritten again: %s\n", report.c_str(), writtenOnce ? "no" : "yes");
            std::exit(complete && writtenOnce ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
