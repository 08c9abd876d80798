// The swarm's neighbour grid gives exactly the neighbours, in the order, that a
// look at every creature gives: for packed and spread swarms, creatures that
// move within the step (also far outside the grid), lost creatures, and
// places that are not finite or far out.
#include "source/game_state/helpers/swarm_places.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace Vellmara::GameState;

namespace {

using Swarm = std::array<SwarmCreature, kSwarmSize>;

void Place(SwarmCreature& creature, double x, double y, double z)
{
    creature.mCreatureToWorld[12] = x;
    creature.mCreatureToWorld[13] = y;
    creature.mCreatureToWorld[14] = z;
}

// Every living creature other than self nearer than the separation radius
// (with its margin), in index order.
std::vector<size_t> NearByLookingAtAll(const Swarm& swarm, size_t self)
{
    std::vector<size_t> near;
    const Vector3d selfPlace = swarm[self].GetPosition();
    for (size_t other = 0; other < kSwarmSize; ++other) {
        const Vector3d away = selfPlace - swarm[other].GetPosition();
        if (away.x * away.x + away.y * away.y + away.z * away.z < SwarmPlaces::kNearSquared &&
            swarm[other].mAlive != 0 && other != self) {
            near.push_back(other);
        }
    }
    return near;
}

void ExpectSameNeighbours(const SwarmPlaces& places, const Swarm& swarm, const std::string& context)
{
    for (size_t self = 0; self < kSwarmSize; ++self) {
        SwarmPlaces::NearList list;
        const size_t count = places.FindNear(self, list);
        const std::vector<size_t> found(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count));
        ASSERT_EQ(found, NearByLookingAtAll(swarm, self)) << context << ", creature " << self;
    }
}

struct SwarmCase {
    const char* name;
    double spread;     // m: side of the square the creatures are scattered over
    double lostShare;  // of the creatures, lost
    double oddShare;   // of the creatures, at a place that is not finite or far out
};

void PrintTo(const SwarmCase& swarmCase, std::ostream* out) { *out << swarmCase.name; }

class SwarmPlacesTest : public testing::TestWithParam<SwarmCase> {};

} // namespace

TEST_P(SwarmPlacesTest, NeighboursAreThoseOfALookAtEveryCreature)
{
    const SwarmCase& swarmCase = GetParam();
    const double oddPlaces[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), 1e13, -3e15, 1e300};
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> across(-swarmCase.spread / 2, swarmCase.spread / 2);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::uniform_int_distribution<size_t> pickOdd(0, std::size(oddPlaces) - 1);

    for (int round = 0; round < 20; ++round) {
        Swarm swarm;
        const double centreX = 1000.0 * round;
        for (SwarmCreature& creature : swarm) {
            Place(creature, centreX + across(random), 0.1 * across(random), across(random));
            creature.mAlive = share(random) < swarmCase.lostShare ? 0 : 1;
            if (share(random) < swarmCase.oddShare) {
                creature.mCreatureToWorld[12 + 2 * (random() % 2)] = oddPlaces[pickOdd(random)];
            }
        }
        SwarmPlaces places;
        places.Fill(swarm);
        ExpectSameNeighbours(places, swarm, std::string(swarmCase.name) + " as filled");

        // Creatures move one by one within a step, some far off the grid,
        // and some are lost on the way.
        for (size_t index = 0; index < kSwarmSize; ++index) {
            SwarmCreature& creature = swarm[index];
            const double reach = index % 7 == 0 ? 5.0 * swarmCase.spread + 10.0 : 0.3;
            Place(creature, creature.mCreatureToWorld[12] + reach * across(random) / swarmCase.spread,
                  creature.mCreatureToWorld[13], creature.mCreatureToWorld[14] + reach * across(random) / swarmCase.spread);
            if (index % 11 == 0) {
                creature.mAlive = 0;
            }
            places.Update(index, creature);
        }
        ExpectSameNeighbours(places, swarm, std::string(swarmCase.name) + " after moves");
    }
}

INSTANTIATE_TEST_SUITE_P(Swarms, SwarmPlacesTest,
                         testing::Values(SwarmCase{"packed", 5.0, 0.0, 0.0}, SwarmCase{"racing", 12.0, 0.1, 0.0},
                                         SwarmCase{"spread", 400.0, 0.3, 0.0},
                                         SwarmCase{"odd places", 8.0, 0.1, 0.15},
                                         SwarmCase{"all lost", 5.0, 1.0, 0.0}),
                         [](const testing::TestParamInfo<SwarmCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(SwarmPlacesEdgeTest, CreaturesAtOneSpotAreNeighboursOfEachOther)
{
    Swarm swarm;
    for (SwarmCreature& creature : swarm) {
        Place(creature, 3.0, 0.0, -2.0);
        creature.mAlive = 1;
    }
    SwarmPlaces places;
    places.Fill(swarm);
    SwarmPlaces::NearList list;
    EXPECT_EQ(places.FindNear(7, list), kSwarmSize - 1u);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[7], 8) << "itself left out";
}
