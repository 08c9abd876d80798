#include "grellwick/game/gw_entity_manager.h"

#include "grellwick/core/gw_error.h"

#include <algorithm>

namespace Grellwick::Game {

EntityManager::~EntityManager()
{
    // The manager owns the entities added as managed; nothing else deletes them.
    mSafeToRemove = true;
    RemoveAllEntities();
}

void EntityManager::AddEntity(Entity* entity) { AddEntity(entity, true); }

void EntityManager::AddEntity(Entity& entity) { AddEntity(&entity, false); }

void EntityManager::AddEntity(Entity* entity, bool managed)
{
    if (entity->mManager != nullptr) {
        // Held by two managers, it would be removed (and maybe deleted) twice.
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwExternalError: Cannot add this entity to an entity manager, it is already being managed.");
        return;
    }
    if (managed) {
        mManagedEntities.push_back(entity);
    }
    mEntities.push_back(entity);
    for (const std::string& entityType : entity->mEntityTypes) {
        mEntitiesByType[entityType].push_back(entity);
    }
    AddGraphic(entity);
    entity->mManager = this;
    entity->OnAdd();
}

void EntityManager::RemoveEntity(Entity* entity)
{
    if (entity == nullptr || entity->mManager != this || entity->mBeingRemoved) {
        return;
    }
    // An entity inside its own step (its behaviour asking for its removal)
    // still runs code of its own after this call returns.
    if (mSafeToRemove && !entity->IsInOwnStep()) {
        RemoveEntityNow(entity);
    }
    else {
        mPendingRemovals.insert(entity);
    }
}

void EntityManager::RemoveAllEntities()
{
    mPendingRemovals.insert(mEntities.begin(), mEntities.end());
    if (mSafeToRemove) {
        RemovePendingEntities();
    }
}

void EntityManager::OnUpdate(float deltaTime)
{
    mSafeToRemove = false;
    GraphicList::OnUpdate(deltaTime);
    mSafeToRemove = true;
    RemovePendingEntities();
}

void EntityManager::OnSimulate()
{
    mSafeToRemove = false;
    for (Entity* entity : mEntities) {
        entity->Simulate();
    }
    RunCollisionPass();
    mSafeToRemove = true;
    RemovePendingEntities();
}

const std::list<Entity*>& EntityManager::GetEntitiesOfType(const std::string& entityType) const
{
    static const std::list<Entity*> sNoEntities;
    const auto found = mEntitiesByType.find(entityType);
    return found != mEntitiesByType.end() ? found->second : sNoEntities;
}

void EntityManager::RunCollisionPass()
{
    for (auto first = mEntities.begin(); first != mEntities.end(); ++first) {
        Entity* entity = *first;
        if (!entity->IsCollidable()) {
            continue;
        }
        for (auto second = std::next(first); second != mEntities.end(); ++second) {
            Entity* other = *second;
            if (!other->IsCollidable()) {
                continue;
            }
            if (entity == other) {
                Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Should never do collision against the same entity.");
                continue;
            }
            if (entity->IsCollidingWith(*other)) {
                entity->OnCollide(*other);
                other->OnCollide(*entity);
            }
        }
    }
}

void EntityManager::ForgetEntity(Entity* entity)
{
    TakeOutOfLists(entity);
    std::erase(mManagedEntities, entity);
}

void EntityManager::TakeOutOfLists(Entity* entity)
{
    // It may also wait in the pending set when an OnRemove removes it early.
    mPendingRemovals.erase(entity);
    RemoveGraphic(entity);
    mEntities.remove(entity);
    for (const std::string& entityType : entity->mEntityTypes) {
        const auto found = mEntitiesByType.find(entityType);
        if (found != mEntitiesByType.end()) {
            found->second.remove(entity);
        }
    }
}

void EntityManager::RemoveEntityNow(Entity* entity)
{
    entity->mBeingRemoved = true;
    TakeOutOfLists(entity);
    entity->OnRemove();
    entity->mManager = nullptr;
    entity->mBeingRemoved = false;
    if (std::erase(mManagedEntities, entity) > 0) {
        delete entity;
    }
}

void EntityManager::RemovePendingEntities()
{
    // One at a time: an OnRemove may remove another pending entity itself.
    // An entity still inside its own step stays pending until it returns.
    std::set<Entity*> stillStepping;
    while (!mPendingRemovals.empty()) {
        Entity* entity = *mPendingRemovals.begin();
        mPendingRemovals.erase(mPendingRemovals.begin());
        if (entity->IsInOwnStep()) {
            stillStepping.insert(entity);
        }
        else {
            RemoveEntityNow(entity);
        }
    }
    mPendingRemovals.merge(stillStepping);
}

void EntityManager::RemoveIfPending(Entity* entity)
{
    if (mSafeToRemove && mPendingRemovals.erase(entity) > 0) {
        RemoveEntityNow(entity);
    }
}

} // namespace Grellwick::Game
