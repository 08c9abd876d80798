#include "source/game_state/helpers/swarm_places.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace Vellmara::GameState {

namespace {

// How far from a creature its neighbours are looked for: the separation
// radius and a margin far above the rounding of coordinates up to
// kTrustedCoordinate, so that no creature the distance test accepts lies in
// a cell outside the search.
constexpr double kReach = kSwarmSeparationRadius * 1.01;
// Beyond this (in metres, or not finite) a creature's neighbours are looked
// for in every cell: there the rounding could exceed the margin.
constexpr double kTrustedCoordinate = 1e12;

// The grid cell of a coordinate: non-decreasing in the coordinate, so a
// range of coordinates maps to a range of cells; anything outside the grid
// (and NaN) goes to a border cell.
size_t CellIndex(double coordinate, double origin, double cellSize, size_t cells)
{
    const double cell = (coordinate - origin) / cellSize;
    if (!(cell > 0.0)) {
        return 0;
    }
    if (cell >= static_cast<double>(cells - 1)) {
        return cells - 1;
    }
    return static_cast<size_t>(cell);
}

// Cells of cellSize that cover extent, at most maximum; an extent too large
// to measure (a difference of two huge coordinates) gets one cell.
size_t CellCount(double extent, double cellSize, size_t maximum)
{
    const double cells = extent / cellSize;
    if (!(cells >= 0.0)) {
        return 1;
    }
    return cells < static_cast<double>(maximum - 1) ? static_cast<size_t>(cells) + 1 : maximum;
}

} // namespace

void SwarmPlaces::Fill(const std::array<SwarmCreature, kSwarmSize>& swarm)
{
    double lowX = std::numeric_limits<double>::infinity();
    double lowZ = lowX;
    double highX = -lowX;
    double highZ = -lowX;
    for (size_t index = 0; index < kSwarmSize; ++index) {
        TakePlace(index, swarm[index]);
        if (mAlive[index] != 0 && std::isfinite(mX[index]) && std::isfinite(mZ[index])) {
            lowX = std::min(lowX, mX[index]);
            highX = std::max(highX, mX[index]);
            lowZ = std::min(lowZ, mZ[index]);
            highZ = std::max(highZ, mZ[index]);
        }
    }

    mOriginX = lowX <= highX ? lowX : 0.0;
    mOriginZ = lowZ <= highZ ? lowZ : 0.0;
    const double extentX = lowX <= highX ? highX - lowX : 0.0;
    const double extentZ = lowZ <= highZ ? highZ - lowZ : 0.0;
    // A spread-out swarm gets larger cells rather than more of them.
    mCellSize = std::max(kReach, std::max(extentX, extentZ) / static_cast<double>(kMaximumSide - 1));
    mColumns = CellCount(extentX, mCellSize, kMaximumSide);
    mRows = CellCount(extentZ, mCellSize, kMaximumSide);

    std::fill_n(mCells.begin(), mColumns * mRows, Members{});
    for (size_t index = 0; index < kSwarmSize; ++index) {
        MarkInCell(index, true);
    }
}

void SwarmPlaces::Update(size_t index, const SwarmCreature& creature)
{
    MarkInCell(index, false);
    TakePlace(index, creature);
    MarkInCell(index, true);
}

void SwarmPlaces::TakePlace(size_t index, const SwarmCreature& creature)
{
    mX[index] = creature.mCreatureToWorld[12];
    mY[index] = creature.mCreatureToWorld[13];
    mZ[index] = creature.mCreatureToWorld[14];
    mAlive[index] = creature.mAlive;
}

void SwarmPlaces::MarkInCell(size_t index, bool member)
{
    // Only living creatures are in the grid.
    if (mAlive[index] == 0) {
        return;
    }
    const uint64_t bit = uint64_t{1} << (index % 64);
    uint64_t& word = mCells[Row(mZ[index]) * mColumns + Column(mX[index])][index / 64];
    word = member ? (word | bit) : (word & ~bit);
}

size_t SwarmPlaces::FindNear(size_t self, NearList& near) const
{
    const double selfX = mX[self];
    const double selfY = mY[self];
    const double selfZ = mZ[self];
    size_t firstColumn = 0;
    size_t lastColumn = mColumns - 1;
    size_t firstRow = 0;
    size_t lastRow = mRows - 1;
    if (std::abs(selfX) <= kTrustedCoordinate && std::abs(selfZ) <= kTrustedCoordinate) {
        firstColumn = Column(selfX - kReach);
        lastColumn = Column(selfX + kReach);
        firstRow = Row(selfZ - kReach);
        lastRow = Row(selfZ + kReach);
    }

    Members candidates{};
    for (size_t row = firstRow; row <= lastRow; ++row) {
        for (size_t column = firstColumn; column <= lastColumn; ++column) {
            const Members& cell = mCells[row * mColumns + column];
            for (size_t word = 0; word < kWords; ++word) {
                candidates[word] |= cell[word];
            }
        }
    }

    size_t count = 0;
    for (size_t word = 0; word < kWords; ++word) {
        for (uint64_t bits = candidates[word]; bits != 0; bits &= bits - 1) {
            const size_t other = word * 64 + static_cast<size_t>(std::countr_zero(bits));
            const double awayX = selfX - mX[other];
            const double awayY = selfY - mY[other];
            const double awayZ = selfZ - mZ[other];
            // Without a branch: near and far candidates mix, and a branch
            // on them would be mispredicted half the time.
            const bool isNear = awayX * awayX + awayY * awayY + awayZ * awayZ < kNearSquared;
            near[count] = static_cast<uint8>(other);
            count += (isNear & (other != self)) ? 1 : 0;
        }
    }
    return count;
}

size_t SwarmPlaces::Column(double x) const { return CellIndex(x, mOriginX, mCellSize, mColumns); }

size_t SwarmPlaces::Row(double z) const { return CellIndex(z, mOriginZ, mCellSize, mRows); }

} // namespace Vellmara::GameState
