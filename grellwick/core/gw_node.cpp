#include "grellwick/core/gw_node.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/math/gw_ranged_cast.h"

namespace Grellwick::Core {

Node::Node(const Uuid& key) : mKey(key.IsNil() ? CreateRandomUuid() : key) {}

Node::~Node() { RemoveAllChildren(); }

Node::ChildIndex Node::AddChild(std::unique_ptr<Node> child)
{
    if (child == nullptr) {
        Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected a child node, got none.");
        return GetChildCount();
    }
    if (child->mParent != nullptr) {
        Error::TriggerError(__FILE__, __LINE__, "Expected childNode not to have a parent yet, this case is unhandled.");
        // The current parent keeps owning it; deleting it here would leave
        // that parent with a dangling child.
        child.release();
        return GetChildCount();
    }
    child->mParent = this;
    mChildren.push_back(std::move(child));
    return ChildIndex(static_cast<uint16>(GetChildCount().GetValue() - 1));
}

void Node::RemoveAllChildren()
{
    for (const std::unique_ptr<Node>& child : mChildren) {
        child->mParent = nullptr;
    }
    mChildren.clear();
}

Node* Node::FindChild(const Uuid& key, bool recursive)
{
    for (const std::unique_ptr<Node>& child : mChildren) {
        if (child->mKey == key) {
            return child.get();
        }
    }
    if (recursive) {
        for (const std::unique_ptr<Node>& child : mChildren) {
            if (Node* found = child->FindChild(key, true)) {
                return found;
            }
        }
    }
    return nullptr;
}

Node& Node::GetChild(ChildIndex index)
{
    if (index.GetValue() >= mChildren.size()) {
        Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Child index %u is out of range; the node has %zu children.",
                            static_cast<unsigned>(index.GetValue()), mChildren.size());
        // A detached node with no children, so that the caller's work on it
        // touches nothing of the hierarchy.
        static Node outOfRangeChild(Uuid(0, 1));
        outOfRangeChild.RemoveAllChildren();
        return outOfRangeChild;
    }
    return *mChildren[index.GetValue()];
}

Node::ChildIndex Node::GetChildCount() const
{
    return ChildIndex(Math::RangedCast<uint16>(mChildren.size()));
}

bool Node::IsActive() const { return mActive && IsParentEffective(); }

void Node::SetActive(bool active)
{
    if (mActive == active) {
        return;
    }
    mActive = active;
    if (!IsParentEffective()) {
        // The subtree is already inactive through its ancestor; only the own
        // flag changes, which decides what the ancestor's activation reaches.
        return;
    }
    if (active) {
        ActivationWalk();
    }
    else {
        DeactivationWalk();
    }
}

// Both walks take the child count once, so children added by a hook are not
// visited; the size check keeps a hook that removes children from sending the
// walk past the end.
void Node::ActivationWalk()
{
    OnActivate();
    const size_t count = mChildren.size();
    for (size_t index = 0; index < count && index < mChildren.size(); ++index) {
        if (mChildren[index]->mActive) {
            mChildren[index]->ActivationWalk();
        }
    }
}

void Node::DeactivationWalk()
{
    OnDeactivate();
    const size_t count = mChildren.size();
    for (size_t index = 0; index < count && index < mChildren.size(); ++index) {
        mChildren[index]->DeactivationWalk();
    }
}

void Node::SetWorldTransform(const Math::Matrix4& world)
{
    mWorldTransform = world;
    if (mParent != nullptr) {
        Math::Matrix4 parentInverse;
        Math::FastInverse(mParent->mWorldTransform, parentInverse);
        Math::MultiplyMatrices(mLocalTransform, world, parentInverse);
    }
    else {
        mLocalTransform = world;
    }
    UpdateWorldTransforms();
}

void Node::UpdateWorldTransforms()
{
    if (mParent != nullptr) {
        Math::MultiplyMatrices(mWorldTransform, mLocalTransform, mParent->mWorldTransform);
    }
    else {
        mWorldTransform = mLocalTransform;
    }
    for (const std::unique_ptr<Node>& child : mChildren) {
        child->UpdateWorldTransforms();
    }
}

} // namespace Grellwick::Core
