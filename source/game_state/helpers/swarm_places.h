#pragma once
// The creatures' places during one swarm step, side by side so that the
// separation sums run over plain arrays; entry i follows creature i as it
// changes within the step.
//
// A coarse grid over the ground plane finds each creature's neighbours
// without looking at the whole swarm. Every cell keeps the set of creatures
// in it as bits, so the neighbours come out in index order, and they are
// picked with the same distance test as a look at every creature would use:
// the list, and every sum made from it, is the same bit for bit.

#include "source/game_state/racecar_state.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Vellmara::GameState {

class SwarmPlaces {
public:
    // Creatures at most this far apart (in squared metres) are neighbours.
    // The margin keeps every creature whose rounded distance is below the
    // separation radius.
    static constexpr double kNearSquared = kSwarmSeparationRadius * kSwarmSeparationRadius * (1.0 + 1e-9);

    using NearList = std::array<uint8, kSwarmSize>;

    // Takes every creature's place and lays the grid over the living ones.
    void Fill(const std::array<SwarmCreature, kSwarmSize>& swarm);
    // Follows a change of creature index's place or life.
    void Update(size_t index, const SwarmCreature& creature);

    // Writes to near, in index order, the living creatures other than self
    // whose squared distance from it is below kNearSquared; returns how many.
    size_t FindNear(size_t self, NearList& near) const;

    double X(size_t index) const { return mX[index]; }
    double Y(size_t index) const { return mY[index]; }
    double Z(size_t index) const { return mZ[index]; }

private:
    static constexpr size_t kWords = (kSwarmSize + 63) / 64;
    static constexpr size_t kMaximumSide = 24; // cells along x and along z
    using Members = std::array<uint64_t, kWords>;

    size_t Column(double x) const;
    size_t Row(double z) const;
    void TakePlace(size_t index, const SwarmCreature& creature);
    // Puts a living creature into the cell of its place, or takes it out.
    void MarkInCell(size_t index, bool member);

    std::array<double, kSwarmSize> mX{};
    std::array<double, kSwarmSize> mY{};
    std::array<double, kSwarmSize> mZ{};
    std::array<uint8, kSwarmSize> mAlive{};

    double mOriginX = 0.0;
    double mOriginZ = 0.0;
    double mCellSize = 1.0;
    size_t mColumns = 1;
    size_t mRows = 1;
    std::array<Members, kMaximumSide * kMaximumSide> mCells{};
};

} // namespace Vellmara::GameState
