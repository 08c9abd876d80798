// The 2D game layer without a window: game timers, bounding volumes,
// behaviour stacks, entity managers with removal during a pass, and the
// collision pass.
#include "grellwick/express/behaviors/gwx_delay_behavior.h"
#include "grellwick/express/behaviors/gwx_kill_behavior.h"
#include "grellwick/game/gw_entity.h"
#include "grellwick/game/gw_entity_manager.h"
#include "grellwick/game/gw_game_timer.h"
#include "grellwick/game/unstable/gwu_bounding_volume.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Grellwick::Game;
using Grellwick::Math::Vector2;
using GrellwickExpress::Behaviors::DelayBehavior;
using GrellwickExpress::Behaviors::KillBehavior;
using VellmaraTest::ErrorRecorder;

namespace {

using Journal = std::vector<std::string>;

// A behaviour that writes every hook it receives into a journal.
class JournalBehavior : public EntityBehaviorInterface {
public:
    // With popOnSimulate set, the behaviour pops itself during its own step.
    JournalBehavior(Entity& entity, Journal& journal, std::string name, bool popOnSimulate = false)
        : EntityBehaviorInterface(entity), mJournal(journal), mName(std::move(name)), mPopOnSimulate(popOnSimulate)
    {
    }
    // The journal shows when the stack deletes the behaviour, apart from when it is removed.
    ~JournalBehavior() override { Note("deleted"); }

    void OnAdd() override { Note("add"); }
    void OnRemove() override { Note("remove"); }
    void OnPause() override { Note("pause"); }
    void OnResume() override { Note("resume"); }
    void OnSimulate() override
    {
        Note("simulate");
        if (mPopOnSimulate) {
            // Pops this very behaviour; the note after it shows the object is still alive when
            // PopBehavior returns.
            GetEntity().PopBehavior();
            Note("returns");
        }
    }
    void OnUpdate(float deltaTime) override { Note("update"); }
    void OnCollide(Entity& other) override { Note("collide"); }

private:
    void Note(const std::string& what) { mJournal.push_back(mName + " " + what); }

    Journal& mJournal;
    std::string mName;
    bool mPopOnSimulate;
};

// An entity that writes its simulation, collisions, removal and deletion into
// a journal; optional volumes make it collidable.
class JournalEntity : public Entity {
public:
    // Every probe has the type "probe" and a type of its own, "probe_" plus its name, so type
    // lists can be checked per entity.
    JournalEntity(Journal& journal, std::string name, std::vector<BoundingVolume> volumes = {}, bool collidable = false)
        : Entity("probe"), mJournal(journal), mName(std::move(name))
    {
        // Empty volumes with collidable false keep the entity out of the collision pass.
        mBoundingVolumes = std::move(volumes);
        mCollidable = collidable;
        mEntityTypes.push_back("probe_" + mName);
    }
    // The derived destructor body runs before the base Entity's, so "deleted" is noted before the
    // base clears any behaviours.
    ~JournalEntity() override { Note("deleted"); }

    void OnSimulate() override
    {
        Note("simulate");
        Entity::OnSimulate();
    }
    void OnCollide(Entity& other) override
    {
        // The cast assumes every entity in these tests is a JournalEntity, which each test keeps.
        Note("collides with " + static_cast<JournalEntity&>(other).mName);
        Entity::OnCollide(other);
    }
    void OnRemove() override
    {
        // Removal through the manager, apart from deletion.
        Note("removed");
        if (alsoRemove != nullptr) {
            // Asks for another entity's removal during this removal, to test removal from inside a
            // removal.
            GetEntityManager()->RemoveEntity(alsoRemove);
        }
    }
    // Draws nothing, as these tests run without a window.
    void OnRender() override {}

    Entity* alsoRemove = nullptr;

private:
    void Note(const std::string& what) { mJournal.push_back(mName + " " + what); }

    Journal& mJournal;
    std::string mName;
};

class TestManager : public EntityManager {
public:
    // Draws nothing, so a manager can be built and stepped without a window.
    void OnRender() override {}
};

} // namespace

TEST(GameTimerTest, StepsDownAndUpInWholeSteps)
{
    // 25 ms at 10 ms a step: 25 → 15 → 5 → 0. The step that reaches zero returns true, and so does
    // any step taken at zero.
    GameTimer countdown(25);
    EXPECT_FALSE(countdown.DecrementStep());
    EXPECT_EQ(countdown.GetMilliseconds(), 15u);
    EXPECT_FALSE(countdown.DecrementStep());
    EXPECT_EQ(countdown.GetMilliseconds(), 5u);
    EXPECT_TRUE(countdown.DecrementStep());
    EXPECT_TRUE(countdown.IsZero());
    EXPECT_TRUE(countdown.DecrementStep());

    GameTimer rising;
    const GameTimer maximum(30);
    // Counting up to 30: 10 and 20 return false, 30 returns true, and a step at the maximum
    // returns true again.
    EXPECT_FALSE(rising.IncrementStep(maximum));
    EXPECT_FALSE(rising.IncrementStep(maximum));
    EXPECT_TRUE(rising.IncrementStep(maximum));
    EXPECT_EQ(rising, maximum);
    EXPECT_TRUE(rising.IncrementStep(maximum));

    // 0.01 s is the 10 ms step that the counts above use.
    EXPECT_FLOAT_EQ(GameTimer::GetSecondsPerStep(), 0.01f);
    // 250 of 1000 ms is 0.25.
    EXPECT_FLOAT_EQ(GameTimer(250).GetPercentageOf(GameTimer(1000)), 0.25f);

    // A running timer set to a new count counts down from there.
    countdown = 20;
    // Assigning 20 ms makes it equal a timer built from 20: 20 → 10 (false) → 0 (true).
    EXPECT_EQ(countdown, GameTimer(20));
    EXPECT_FALSE(countdown.DecrementStep());
    EXPECT_TRUE(countdown.DecrementStep());
}

TEST(GameTimerTest, MisuseIsReportedAndEndsInABoundedValue)
{
    ErrorRecorder errors;
    // A share of a zero time is reported and answers 0.
    EXPECT_EQ(GameTimer(5).GetPercentageOf(GameTimer()), 0.0f);
    EXPECT_TRUE(errors.Contains("gwExternalError: Expected timeValue to be a non-zero time value."));

    errors.Clear();
    // Maximum minus one step would wrap around to a huge limit.
    GameTimer timer;
    // A maximum below one 10 ms step is reported; the timer is held at the maximum and the call
    // reports it reached.
    EXPECT_TRUE(timer.IncrementStep(GameTimer(5)));
    EXPECT_EQ(timer.GetMilliseconds(), 5u);
    EXPECT_TRUE(errors.Contains("gwExternalError: maximumValue must be larger than MillisecondsPerStep."));
}

TEST(BoundingVolumeTest, IntersectionOfEveryPairOfKinds)
{
    // Box widths and heights are full sizes, so box2 spans ±1 around its centre.
    const BoundingVolume unitCircle = BoundingVolume::Circle(1.0f);
    const BoundingVolume box2 = BoundingVolume::Box(2.0f, 2.0f);
    struct Case {
        const char* name;
        BoundingVolume a;
        BoundingVolume b;
        Vector2 bCentre;
        bool intersects;
    };
    // Circles touching at distance 2 do not intersect, but boxes touching at distance 2 do. Corner
    // cases: (1.5, 1.5) is √0.5 ≈ 0.71 from the corner (1, 1), inside radius 1; (1.8, 1.8) is
    // √1.28 ≈ 1.13, outside.
    const Case cases[] = {
        {"touching circles", unitCircle, unitCircle, {2.0f, 0.0f}, false},
        {"overlapping circles", unitCircle, unitCircle, {1.9f, 0.0f}, true},
        {"touching boxes", box2, box2, {2.0f, 0.0f}, true},
        {"separate boxes", box2, box2, {0.0f, 2.1f}, false},
        {"circle beside a box", box2, unitCircle, {2.5f, 0.0f}, false},
        {"circle at a box's side", box2, unitCircle, {1.9f, 0.3f}, true},
        {"circle reaching a corner", box2, unitCircle, {1.5f, 1.5f}, true},
        {"circle short of a corner", box2, unitCircle, {1.8f, 1.8f}, false},
        {"box not a number high", BoundingVolume(2.0f, std::nanf("")), box2, {0.0f, 0.0f}, false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(item.a.Intersects({0.0f, 0.0f}, item.b, item.bCentre), item.intersects) << item.name;
        // Each pair is checked in both orders, so the answer must not depend on which volume asks.
        EXPECT_EQ(item.b.Intersects(item.bCentre, item.a, {0.0f, 0.0f}), item.intersects) << item.name << " (reversed)";
    }
}

TEST(BoundingVolumeTest, AskingForAnotherKindsMeasureIsReported)
{
    ErrorRecorder errors;
    // A height of zero makes a circle, and any other height makes a box.
    EXPECT_TRUE(BoundingVolume(3.0f, 0.0f).IsCircle());
    EXPECT_TRUE(BoundingVolume(3.0f, 1.0f).IsBox());
    BoundingVolume::Circle(1.0f).GetWidth();
    EXPECT_TRUE(errors.Contains("gwExternalError: This bounding volume is not a box."));
    // Asking a box for its radius is reported and still returns its first dimension, 4.
    EXPECT_EQ(BoundingVolume::Box(4.0f, 2.0f).GetRadius(), 4.0f);
    EXPECT_TRUE(errors.Contains("gwExternalError: This bounding volume is not a circle."));
}

TEST(EntityBehaviorTest, OnlyTheTopActsAndTheOneBelowPausesAndResumes)
{
    Journal journal;
    JournalEntity entity(journal, "e");
    // Pushing B onto A pauses A before B receives its add.
    entity.PushBehavior(new JournalBehavior(entity, journal, "A"));
    entity.PushBehavior(new JournalBehavior(entity, journal, "B"));
    entity.Simulate();
    entity.Update(0.016f);
    entity.OnCollide(entity);
    entity.PopBehavior();
    // The entity's own step runs before the top behaviour's. Update and collision reach only the
    // top, and popping B resumes A.
    EXPECT_EQ(journal, (Journal{"A add", "A pause", "B add", "e simulate", "B simulate", "B update", "e collides with e",
                                "B collide", "B remove", "A resume"}));

    // The popped behaviour waits for the next step to be deleted.
    journal.clear();
    entity.Simulate();
    // B, popped last time, is deleted only during the next Simulate, after A has stepped.
    EXPECT_EQ(journal, (Journal{"e simulate", "A simulate", "B deleted"}));

    journal.clear();
    entity.SetActive(false);
    entity.Simulate();
    // An inactive entity skips its whole step, its own OnSimulate included.
    EXPECT_TRUE(journal.empty());
}

TEST(EntityBehaviorTest, BehaviourPoppingItselfIsDeletedAfterItsStepReturns)
{
    Journal journal;
    {
        JournalEntity entity(journal, "e");
        entity.PushBehavior(new JournalBehavior(entity, journal, "A"));
        entity.PushBehavior(new JournalBehavior(entity, journal, "B", true));
        journal.clear();
        entity.Simulate();
        // Popping itself, B is removed and A resumed at once, but B is deleted only after its
        // OnSimulate has returned.
        EXPECT_EQ(journal, (Journal{"e simulate", "B simulate", "B remove", "A resume", "B returns", "B deleted"}));
        journal.clear();
    }
    // The entity's end takes the rest of the stack with it.
    EXPECT_EQ(journal, (Journal{"e deleted", "A remove", "A deleted"}));
}

TEST(EntityBehaviorTest, PoppingAnEmptyStackIsReported)
{
    ErrorRecorder errors;
    Journal journal;
    JournalEntity entity(journal, "e");
    // Popping an empty stack is reported; the Simulate after it only has to run without a
    // behaviour.
    entity.PopBehavior();
    EXPECT_TRUE(errors.Contains("gwExternalError: There is no behavior to pop off."));
    entity.Simulate();
}

TEST(EntityBehaviorTest, DelayHoldsTheBehaviourBelowBackForItsSteps)
{
    Journal journal;
    JournalEntity entity(journal, "e");
    entity.PushBehavior(new JournalBehavior(entity, journal, "A"));
    entity.PushBehavior(new DelayBehavior(entity, GameTimer(30)));
    journal.clear();
    int stepsBeforeA = 0;
    // Stops at ten steps so a broken delay cannot loop forever.
    while (std::find(journal.begin(), journal.end(), "A simulate") == journal.end() && stepsBeforeA < 10) {
        entity.Simulate();
        ++stepsBeforeA;
    }
    // Three steps of delay (20, 10, 0 ms left); A acts in the fourth.
    EXPECT_EQ(stepsBeforeA, 4);
    // A is resumed when the delay leaves the stack.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "A resume"), journal.end());
}

TEST(EntityManagerTest, KillRemovesTheEntityAtTheEndOfThePass)
{
    Journal journal;
    TestManager manager;
    auto* first = new JournalEntity(journal, "first");
    auto* doomed = new JournalEntity(journal, "doomed");
    auto* last = new JournalEntity(journal, "last");
    manager.AddEntity(first);
    manager.AddEntity(doomed);
    manager.AddEntity(last);
    doomed->PushBehavior(new KillBehavior(*doomed));
    manager.OnSimulate();
    // Every entity steps first; the killed one is removed and deleted only after the pass, and
    // entities added by pointer are deleted by the manager.
    EXPECT_EQ(journal, (Journal{"first simulate", "doomed simulate", "last simulate", "doomed removed", "doomed deleted"}));
    EXPECT_EQ(manager.GetEntities(), (std::list<Entity*>{first, last}));
    // The type lists and the graphics list drop the removed entity too.
    EXPECT_EQ(manager.GetEntitiesOfType("probe").size(), 2u);
    EXPECT_TRUE(manager.GetEntitiesOfType("probe_doomed").empty());
    EXPECT_EQ(manager.GetGraphics().size(), 2u);
}

TEST(EntityManagerTest, KillOutsideThePassWaitsUntilTheEntitysStepHasReturned)
{
    // A scene may step an entity of its own outside the manager's pass; the
    // entity's step still runs after its behaviour asked for the removal.
    Journal journal;
    TestManager manager;
    auto* doomed = new JournalEntity(journal, "doomed");
    auto* other = new JournalEntity(journal, "other");
    manager.AddEntity(doomed);
    manager.AddEntity(other);
    doomed->PushBehavior(new JournalBehavior(*doomed, journal, "below"));
    doomed->PushBehavior(new KillBehavior(*doomed));
    journal.clear();
    doomed->Simulate();
    // Outside a pass the removal follows as soon as the entity's step returns. KillBehavior pops
    // first, so "below" resumes, and the entity's destructor then removes and deletes "below".
    EXPECT_EQ(journal, (Journal{"doomed simulate", "below resume", "doomed removed", "doomed deleted", "below remove",
                                "below deleted"}));
    EXPECT_EQ(manager.GetEntities(), (std::list<Entity*>{other}));

    // The same straight through the entity's own step.
    auto* direct = new JournalEntity(journal, "direct");
    manager.AddEntity(direct);
    direct->PushBehavior(new KillBehavior(*direct));
    journal.clear();
    // Calling OnSimulate directly, past Simulate, also removes and deletes the entity straight
    // after the step.
    direct->OnSimulate();
    EXPECT_EQ(journal, (Journal{"direct simulate", "direct removed", "direct deleted"}));
    EXPECT_EQ(manager.GetEntities(), (std::list<Entity*>{other}));
}

TEST(EntityManagerTest, KillWithoutAManagerOnlyPopsItself)
{
    Journal journal;
    JournalEntity entity(journal, "e");
    entity.PushBehavior(new JournalBehavior(entity, journal, "A"));
    // With no manager, KillBehavior only takes itself off the stack.
    entity.PushBehavior(new KillBehavior(entity));
    entity.Simulate();
    journal.clear();
    entity.Simulate();
    // The next step reaches A as usual, and nothing is removed or deleted.
    EXPECT_EQ(journal, (Journal{"e simulate", "A simulate"}));
}

TEST(EntityManagerTest, RemovalDuringAPassHappensOnceAndKeepsUnmanagedEntities)
{
    Journal journal;
    TestManager manager;
    JournalEntity kept(journal, "kept");
    auto* owned = new JournalEntity(journal, "owned");
    // kept is added by reference and not deleted by the manager; owned is added by pointer and is.
    manager.AddEntity(kept);
    manager.AddEntity(owned);

    // Asked twice during one pass, by two different callers.
    kept.PushBehavior(new KillBehavior(kept));
    owned->PushBehavior(new KillBehavior(*owned));
    // owned's OnRemove asks once more for the removal of kept, which is already pending in this
    // pass.
    owned->alsoRemove = &kept;
    manager.OnSimulate();
    int keptRemovals = 0;
    for (const std::string& line : journal) {
        keptRemovals += line == "kept removed" ? 1 : 0;
    }
    EXPECT_EQ(keptRemovals, 1);
    EXPECT_TRUE(manager.GetEntities().empty());
    // Removal clears the entity's link to its manager.
    EXPECT_EQ(kept.GetEntityManager(), nullptr);
    // kept is not deleted, so the owned entity's deletion is the last line.
    EXPECT_EQ(journal.back(), "owned deleted");

    // Removed now outside a pass; an entity the manager does not hold is ignored.
    manager.AddEntity(kept);
    manager.RemoveEntity(&kept);
    TestManager other;
    other.AddEntity(kept);
    // This manager no longer holds kept, so the call is ignored and kept stays with other.
    manager.RemoveEntity(&kept);
    EXPECT_EQ(kept.GetEntityManager(), &other);
    // Leaves other empty before kept is destroyed at the end of the test.
    other.RemoveAllEntities();
}

TEST(EntityManagerTest, AnEntityRemovedByAnotherOnRemoveIsNotRemovedTwice)
{
    Journal journal;
    TestManager manager;
    auto* first = new JournalEntity(journal, "first");
    auto* second = new JournalEntity(journal, "second");
    manager.AddEntity(first);
    manager.AddEntity(second);
    // Whichever comes first in the pending set takes the other with it.
    first->alsoRemove = second;
    second->alsoRemove = first;
    // Each asks for the other's removal in its OnRemove, yet each is deleted exactly once.
    manager.RemoveAllEntities();
    EXPECT_TRUE(manager.GetEntities().empty());
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "first deleted"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "second deleted"), 1);
}

TEST(EntityManagerTest, AddingAnEntityHeldElsewhereIsReportedAndRefused)
{
    ErrorRecorder errors;
    Journal journal;
    TestManager manager;
    TestManager other;
    JournalEntity entity(journal, "e");
    manager.AddEntity(entity);
    other.AddEntity(entity);
    // The second manager refuses an entity that the first one holds.
    EXPECT_TRUE(errors.Contains("gwExternalError: Cannot add this entity to an entity manager, it is already being managed."));
    EXPECT_EQ(entity.GetEntityManager(), &manager);
    EXPECT_TRUE(other.GetEntities().empty());
    // Takes the entity out of the manager before the test ends.
    manager.RemoveEntity(&entity);
}

TEST(EntityManagerTest, DestroyingTheManagerDeletesOnlyWhatItOwns)
{
    Journal journal;
    JournalEntity kept(journal, "kept");
    {
        TestManager manager;
        manager.AddEntity(new JournalEntity(journal, "owned"));
        manager.AddEntity(kept);
    }
    // The owned entity is deleted exactly once.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "owned deleted"), 1);
    // Destroying the manager clears the link in the entity it did not own, and leaves that entity
    // alive.
    EXPECT_EQ(kept.GetEntityManager(), nullptr);
}

TEST(EntityManagerTest, EntitiesDestroyedBeforeTheirManagerLeaveIt)
{
    // A scene's member entities are destroyed before its manager part.
    class SceneWithMembers : public TestManager {
    public:
        // The member field is built before the constructor body, so adding it by reference here is
        // valid.
        explicit SceneWithMembers(Journal& journal) : member(journal, "member")
        {
            AddEntity(member);
            AddEntity(new JournalEntity(journal, "owned"));
        }
        JournalEntity member;
    };
    Journal journal;
    {
        SceneWithMembers scene(journal);
        auto* gone = new JournalEntity(journal, "gone");
        scene.AddEntity(gone);
        // Deleting a managed entity directly takes it out of the manager's lists.
        delete gone;
        EXPECT_EQ(scene.GetEntities().size(), 2u);
        // Only member and owned are left, in both the entity list and the graphics list.
        EXPECT_EQ(scene.GetGraphics().size(), 2u);
    }
    // member is destroyed before the manager part and leaves it without an OnRemove; only the
    // owned entity is removed and deleted.
    EXPECT_EQ(journal, (Journal{"gone deleted", "member deleted", "owned removed", "owned deleted"}));
}

TEST(EntityManagerTest, CollisionPassTestsEachCollidablePairOnce)
{
    Journal journal;
    TestManager manager;
    const std::vector<BoundingVolume> unitCircle{BoundingVolume::Circle(1.0f)};
    auto* a = new JournalEntity(journal, "a", unitCircle, true);
    // The box is offset (1, 0) from b's position, so at 0.5 it spans x = 0.5 to 2.5 and overlaps
    // a's unit circle at the origin.
    auto* b = new JournalEntity(journal, "b", {BoundingVolume::Box(2.0f, 2.0f, {1.0f, 0.0f})}, true);
    // ghost overlaps a at the origin but is not collidable.
    auto* ghost = new JournalEntity(journal, "ghost", unitCircle, false);
    auto* far = new JournalEntity(journal, "far", unitCircle, true);
    b->SetPosition(0.5f, 0.0f);
    far->SetPosition(5.0f, 0.0f);
    for (JournalEntity* entity : {a, b, ghost, far}) {
        manager.AddEntity(entity);
    }
    manager.OnSimulate();
    // Collisions are tested after every entity has stepped. The a-b pair is tested once, and both
    // sides receive OnCollide.
    EXPECT_EQ(journal, (Journal{"a simulate", "b simulate", "ghost simulate", "far simulate", "a collides with b",
                                "b collides with a"}));

    // Each volume is centred at its entity's position plus its offset.
    EXPECT_FALSE(b->IsCollidingWith(*far));
    b->SetPosition(3.5f, 0.0f);
    // With b at 3.5, its box is centred at 4.5 and spans 3.5 to 5.5, which reaches far's circle.
    EXPECT_TRUE(b->IsCollidingWith(*far));
    // Overlapping volumes do not count for an entity that is not collidable.
    EXPECT_FALSE(ghost->IsCollidingWith(*a));
}
