#pragma once
// A piece of behaviour that acts on one entity. Entities keep a stack of
// behaviours of which only the top one is called; a behaviour below the top
// is paused until the ones above it are popped. Every hook does nothing by
// default.

#include "grellwick/core/gw_defines.h"

namespace Grellwick::Game {

class Entity;

class EntityBehaviorInterface : public Core::Noncopyable {
public:
    explicit EntityBehaviorInterface(Entity& entity) : mEntity(entity) {}
    virtual ~EntityBehaviorInterface() = 0;

    // Pushed onto the entity.
    virtual void OnAdd() {}
    // Popped off the entity; deleted at the end of the entity's next
    // simulation step.
    virtual void OnRemove() {}
    // Another behaviour was pushed on top of this one.
    virtual void OnPause() {}
    // The behaviour above this one was popped.
    virtual void OnResume() {}
    // One fixed simulation step.
    virtual void OnSimulate() {}
    // Seconds since the last frame.
    virtual void OnUpdate(float deltaTime) {}
    virtual void OnRender() {}
    virtual void OnCollide(Entity& other) {}

protected:
    Entity& GetEntity() const { return mEntity; }

private:
    Entity& mEntity;
};

inline EntityBehaviorInterface::~EntityBehaviorInterface() = default;

} // namespace Grellwick::Game
