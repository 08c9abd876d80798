#pragma once
// A graphic list that simulates in fixed steps, carries a stack of owned
// behaviours of which only the top one acts, and may collide with other
// entities through its 2D bounding volumes. An entity is held by at most one
// entity manager at a time.

#include "grellwick/game/gw_entity_behavior_interface.h"
#include "grellwick/game/unstable/gwu_bounding_volume.h"
#include "grellwick/graphics/gw_graphic_list.h"

#include <deque>
#include <list>
#include <string>
#include <vector>

namespace Grellwick::Game {

class EntityManager;

class Entity : public Graphics::GraphicList {
public:
    explicit Entity(const std::string& entityType);
    // Pops and deletes every behaviour. An entity still held leaves its
    // manager without OnRemove.
    ~Entity() override;

    // The top behaviour first, then the children.
    void OnUpdate(float deltaTime) override;
    void OnRender() override;
    // The top behaviour's step, then the behaviours popped since the last
    // step are deleted (the most recently popped first).
    virtual void OnSimulate();
    // Debug drawing of the volumes in the current transform: red when
    // collidable, green otherwise.
    virtual void DrawCollisionShapes();
    virtual void OnCollide(Entity& other);
    // Added to and removed from a manager.
    virtual void OnAdd() {}
    virtual void OnRemove() {}

    // OnSimulate when the entity is active. A removal asked for from inside
    // the step (a KillBehavior) waits until the step has returned.
    void Simulate();

    // The entity owns the behaviour from now on; the old top is paused.
    void PushBehavior(EntityBehaviorInterface* behavior);
    // The top leaves the stack (it may do so from inside its own OnSimulate)
    // and the one below resumes. An empty stack is reported.
    void PopBehavior();

    // False unless both are collidable; true when any volume of one overlaps
    // any volume of the other.
    bool IsCollidingWith(const Entity& other) const;

    EntityManager* GetEntityManager() const { return mManager; }
    const std::list<std::string>& GetEntityTypes() const { return mEntityTypes; }
    bool IsCollidable() const { return mCollidable; }

protected:
    // Type names; the first is the constructor's. Derived entities add theirs
    // before the entity is added to a manager.
    std::list<std::string> mEntityTypes;
    std::vector<BoundingVolume> mBoundingVolumes;
    bool mCollidable = false;

private:
    friend class EntityManager;

    EntityBehaviorInterface* GetTopBehavior() const { return mBehaviors.empty() ? nullptr : mBehaviors.back(); }
    void DeletePoppedBehaviors();
    bool IsInOwnStep() const { return mStepDepth > 0; }
    // Leaves the step; the outermost end hands a removal asked for during the
    // step to the manager, which may delete the entity.
    void EndStep();

    // The last is the top.
    std::deque<EntityBehaviorInterface*> mBehaviors;
    // The most recently popped first.
    std::list<EntityBehaviorInterface*> mPoppedBehaviors;
    EntityManager* mManager = nullptr;
    // Set while the manager takes it out, so that an OnRemove asking for the
    // same removal again does not start it over.
    bool mBeingRemoved = false;
    // Nesting of Simulate and OnSimulate on this entity: while above 0 its
    // behaviour or a derived step is still running, so it may not be deleted.
    int mStepDepth = 0;
};

} // namespace Grellwick::Game
