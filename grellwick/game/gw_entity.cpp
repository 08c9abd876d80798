/*
 * Runs an entity's behaviour stack and its fixed steps. A popped behaviour moves to
 * mPoppedBehaviors and is deleted only once the top's OnSimulate has returned, so a behaviour can
 * pop itself from inside its own step. mStepDepth counts nested Simulate and OnSimulate calls, and
 * only the outermost EndStep asks the manager to carry out a removal that was left pending. Debug
 * collision shapes are built fresh on each call.
 */
#include "grellwick/game/gw_entity.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/game/gw_entity_manager.h"
#include "grellwick/graphics/gw_polygon_shape.h"

#include <memory>

namespace Grellwick::Game {

namespace {

constexpr uint32 sCollidableShapeColor = 0x80FF0000;
constexpr uint32 sIgnoredShapeColor = 0x8000FF00;
constexpr int sCircleSegments = 30;

std::unique_ptr<Graphics::PolygonShape> MakeCollisionShape(const BoundingVolume& volume, const Graphics::Color& color)
{
    std::unique_ptr<Graphics::PolygonShape> shape;
    if (volume.IsBox()) {
        shape = std::make_unique<Graphics::BoxShape>(volume.GetWidth(), volume.GetHeight(), color, volume.GetOffset());
    }
    else {
        shape = std::make_unique<Graphics::CircleShape>(volume.GetRadius(), color, volume.GetOffset(), sCircleSegments);
    }
    // Anchored at its centre and given depth 1, the shape is placed by the volume's offset.
    shape->SetOrigin(Graphics::AnchorLocation::Center, {});
    shape->SetDepth(1.0f);
    return shape;
}

} // namespace

Entity::Entity(const std::string& entityType) : mEntityTypes{entityType} {}

Entity::~Entity()
{
    // An entity the manager is already taking out is not made to leave its lists a second time.
    if (mManager != nullptr && !mBeingRemoved) {
        mManager->ForgetEntity(this);
    }
    // Everything goes, so nothing below the top is resumed on the way.
    while (!mBehaviors.empty()) {
        EntityBehaviorInterface* behavior = mBehaviors.back();
        mBehaviors.pop_back();
        behavior->OnRemove();
        mPoppedBehaviors.push_front(behavior);
    }
    DeletePoppedBehaviors();
}

void Entity::OnUpdate(float deltaTime)
{
    if (EntityBehaviorInterface* top = GetTopBehavior()) {
        top->OnUpdate(deltaTime);
    }
    // The behaviour runs before the children.
    GraphicList::OnUpdate(deltaTime);
}

void Entity::OnRender()
{
    if (EntityBehaviorInterface* top = GetTopBehavior()) {
        top->OnRender();
    }
    GraphicList::OnRender();
}

void Entity::OnSimulate()
{
    // Depth also rises here, so a derived step called directly still holds back removal. Through
    // Simulate the depth goes 0→1→2, back to 1 here, and to 0 in Simulate's EndStep.
    ++mStepDepth;
    if (EntityBehaviorInterface* top = GetTopBehavior()) {
        top->OnSimulate();
    }
    // Deleting only now keeps a behaviour that popped itself alive until its OnSimulate has
    // returned.
    DeletePoppedBehaviors();
    // Must come last, because the manager may delete this entity inside this call.
    EndStep();
}

void Entity::DrawCollisionShapes()
{
    const Graphics::Color color(mCollidable ? sCollidableShapeColor : sIgnoredShapeColor);
    for (const BoundingVolume& volume : mBoundingVolumes) {
        // The temporary shape is rendered and then destroyed at once.
        MakeCollisionShape(volume, color)->Render();
    }
}

void Entity::OnCollide(Entity& other)
{
    if (EntityBehaviorInterface* top = GetTopBehavior()) {
        top->OnCollide(other);
    }
}

void Entity::Simulate()
{
    // An inactive entity returns before the depth changes, so it never reaches EndStep.
    if (!IsActive()) {
        return;
    }
    ++mStepDepth;
    OnSimulate();
    EndStep();
}

void Entity::EndStep()
{
    --mStepDepth;
    // Nested ends leave any removal for the outermost end.
    if (mStepDepth == 0 && mManager != nullptr) {
        // Nothing of this entity may be touched after this call.
        mManager->RemoveIfPending(this);
    }
}

void Entity::PushBehavior(EntityBehaviorInterface* behavior)
{
    // The old top is paused before the new one is pushed and gets OnAdd.
    if (EntityBehaviorInterface* top = GetTopBehavior()) {
        top->OnPause();
    }
    mBehaviors.push_back(behavior);
    behavior->OnAdd();
}

void Entity::PopBehavior()
{
    if (mBehaviors.empty()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: There is no behavior to pop off.");
        return;
    }
    EntityBehaviorInterface* popped = mBehaviors.back();
    mBehaviors.pop_back();
    popped->OnRemove();
    mPoppedBehaviors.push_front(popped);
    // The behaviour below resumes only after the popped one's OnRemove has run.
    if (EntityBehaviorInterface* top = GetTopBehavior()) {
        top->OnResume();
    }
}

bool Entity::IsCollidingWith(const Entity& other) const
{
    if (!mCollidable || !other.mCollidable) {
        return false;
    }
    for (const BoundingVolume& volume : mBoundingVolumes) {
        for (const BoundingVolume& otherVolume : other.mBoundingVolumes) {
            // Each volume is tested at its entity's position plus its own offset: an entity at
            // (10,0) with a volume offset of (2,0) is tested at (12,0).
            if (volume.Intersects(GetPosition() + volume.GetOffset(), otherVolume, other.GetPosition() + otherVolume.GetOffset())) {
                return true;
            }
        }
    }
    return false;
}

void Entity::DeletePoppedBehaviors()
{
    // Taking from the front deletes the most recently popped behaviour first.
    while (!mPoppedBehaviors.empty()) {
        EntityBehaviorInterface* behavior = mPoppedBehaviors.front();
        mPoppedBehaviors.pop_front();
        delete behavior;
    }
}

} // namespace Grellwick::Game
