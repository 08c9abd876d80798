#pragma once
// Holds entities, simulates them in fixed steps, runs the pairwise collision
// pass and removes entities safely while it iterates: a removal asked for
// during an update or simulation pass takes effect when the pass ends, so a
// pass never meets a deleted entity. Entities added by pointer belong to the
// manager and are deleted when removed; entities added by reference stay
// their owner's.

#include "grellwick/game/gw_entity.h"
#include "grellwick/graphics/gw_graphic_list.h"

#include <list>
#include <map>
#include <set>
#include <string>

namespace Grellwick::Game {

class EntityManager : public Graphics::GraphicList {
public:
    EntityManager() = default;
    // Removes every entity, deleting the ones it owns.
    ~EntityManager() override = 0;

    // The manager owns the entity from now on.
    void AddEntity(Entity* entity);
    // The caller keeps owning the entity.
    void AddEntity(Entity& entity);
    // Now, or at the end of the running pass, or, asked from inside the
    // entity's own step, once that step has returned; an entity this manager
    // does not hold is ignored.
    void RemoveEntity(Entity* entity);
    void RemoveAllEntities();

    void OnUpdate(float deltaTime) override;
    // Simulates every active entity in order of adding, then tests every pair
    // of collidable entities once.
    virtual void OnSimulate();

    // In order of adding.
    const std::list<Entity*>& GetEntities() const { return mEntities; }
    // Empty for a type no held entity has.
    const std::list<Entity*>& GetEntitiesOfType(const std::string& entityType) const;

private:
    friend class Entity;

    void AddEntity(Entity* entity, bool managed);
    // The entity is being destroyed while held (a scene's member entities go
    // before the scene's manager part): it only leaves every list.
    void ForgetEntity(Entity* entity);
    void TakeOutOfLists(Entity* entity);
    void RemoveEntityNow(Entity* entity);
    void RemovePendingEntities();
    // Called when an entity's own step has returned: a removal it asked for
    // outside a pass happens now.
    void RemoveIfPending(Entity* entity);
    void RunCollisionPass();

    std::list<Entity*> mEntities;
    std::list<Entity*> mManagedEntities;
    std::set<Entity*> mPendingRemovals;
    std::map<std::string, std::list<Entity*>> mEntitiesByType;
    bool mSafeToRemove = true;
};

} // namespace Grellwick::Game
