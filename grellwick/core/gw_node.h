#pragma once
// A hierarchy node: a key, a name, local and world transforms, owned children
// and an active flag. The race simulation's object state derives from it and
// overrides the activation hooks.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_typed_integer.h"
#include "grellwick/core/gw_uuid.h"
#include "grellwick/math/gw_matrix.h"

#include <memory>
#include <string>
#include <vector>

namespace Grellwick::Core {

class Node : public Noncopyable {
public:
    enum class ChildIndexType : uint16 {};
    using ChildIndex = TypedInteger<ChildIndexType, 0>;

    // A nil key is replaced by a random one, so every node has a key.
    explicit Node(const Uuid& key);
    // Children are told they have no parent before they are deleted.
    virtual ~Node();

    const Uuid& GetKey() const { return mKey; }
    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }
    Node* GetParent() const { return mParent; }

    // Takes ownership of a child that has no parent yet. A child that already
    // has one stays with that parent (it is reported and not taken), so no node
    // is ever owned twice; the result is then GetChildCount().
    ChildIndex AddChild(std::unique_ptr<Node> child);
    void RemoveAllChildren();
    // Tests every direct child before descending, depth-first in child order.
    Node* FindChild(const Uuid& key, bool recursive);
    // An index at or past GetChildCount() is reported and answered with a
    // detached stand-in node, never with memory outside the children.
    Node& GetChild(ChildIndex index);
    ChildIndex GetChildCount() const;

    // True when this node's own flag and the flags of all its ancestors are set.
    bool IsActive() const;
    // Stores the node's own flag. Hooks run only when the change is visible:
    // under an inactive parent the flag is recorded silently, and the parent's
    // later activation leaves a node switched off here inactive.
    void SetActive(bool active);

    const Math::Matrix4& GetWorldTransform() const { return mWorldTransform; }
    const Math::Matrix4& GetLocalTransform() const { return mLocalTransform; }
    // The parent's world transform must be rigid (rotation and translation).
    void SetWorldTransform(const Math::Matrix4& world);
    // world = local x parent's world, for this node and its whole subtree.
    void UpdateWorldTransforms();

protected:
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}

private:
    void ActivationWalk();
    void DeactivationWalk();
    bool IsParentEffective() const { return mParent == nullptr || mParent->IsActive(); }

    Uuid mKey;
    std::string mName = "Node";
    Math::Matrix4 mWorldTransform;
    Math::Matrix4 mLocalTransform;
    // In adding order; a node owns all its children.
    std::vector<std::unique_ptr<Node>> mChildren;
    Node* mParent = nullptr;
    bool mActive = true;
};

} // namespace Grellwick::Core
