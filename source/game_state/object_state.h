#pragma once
// Racetrack objects and their components. An ObjectState is a hierarchy node
// built from a track bundle node; it owns the components made from the
// node's bundle components. Component creators register themselves on
// construction; for each bundle component the racetrack loader asks them in
// registration order and the first that recognises its kind makes it.

#include "ferndex/ferndex.h"
#include "grellwick/core/gw_node.h"
#include "grellwick/core/gw_typed_integer.h"

#include <memory>
#include <vector>

namespace Vellmara::GameState {

class ObjectState;

enum class ComponentIndexType : uint16 {};
using ComponentIndex = Grellwick::Core::TypedInteger<ComponentIndexType>;

// The hooks a component receives; all do nothing here.
class ComponentState : public Grellwick::Core::Noncopyable {
public:
    explicit ComponentState(ObjectState& owner) : mOwner(&owner) {}
    virtual ~ComponentState() = default;

    // Its own flag is set and its object (with every ancestor) is active.
    bool IsActive() const;

    ObjectState& GetOwner() const { return *mOwner; }
    const Grellwick::Core::Uuid& GetDefinitionKey() const { return mDefinitionKey; }

    // After the racetrack's collider is in the world; every component, active or not.
    virtual void OnAddedToWorld() {}
    // After the racetrack's collider left the world; every component.
    virtual void OnRemovedFromWorld() {}
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    // Once per fixed step while the component's flag and its object are active.
    virtual void OnSimulate() {}
    // Not called by the race simulation: for code that moves an object after loading.
    virtual void OnTransformChanged() {}

    // Copied from the bundle component by CreateComponentFromCreators.
    Grellwick::Core::Uuid mDefinitionKey;
    uint8 mActive = 1;

private:
    ObjectState* mOwner;
};

class ObjectState : public Grellwick::Core::Node {
public:
    // Key, name, active flag and world transform come from the bundle node.
    explicit ObjectState(const Ferndex::BundleNode& node);
    // Components go in list order, then the node with its children.
    ~ObjectState() override;

    // Takes the component; a null one, or one made for another object, is
    // reported and destroyed.
    void AddComponent(std::unique_ptr<ComponentState> component);
    ComponentIndex GetComponentCount() const;
    // Null, after a report, for an index at or past the count.
    ComponentState* GetComponentAt(ComponentIndex index) const;
    // Every component in order.
    const std::vector<std::unique_ptr<ComponentState>>& GetComponents() const { return mComponents; }

protected:
    // Tell the components that count as active.
    void OnActivate() override;
    void OnDeactivate() override;

private:
    std::vector<std::unique_ptr<ComponentState>> mComponents;
};

// Registers itself on construction and unregisters on destruction.
class ComponentCreatorInterface : public Grellwick::Core::Noncopyable {
public:
    ComponentCreatorInterface();
    virtual ~ComponentCreatorInterface();

    // Registration order, built on first use.
    static std::vector<ComponentCreatorInterface*>& GetCreatorList();
    // Asks each creator in order with its current bundle set to this one; the
    // first component made wins and gets the bundle component's definition
    // key and active flag. Null when no creator knows the component's kind.
    static std::unique_ptr<ComponentState> CreateComponentFromCreators(ObjectState& owner,
        const Ferndex::BundleComponent& component, const Ferndex::ImprovedTrackBundle& trackBundle);

protected:
    // A creator that recognises the component's definition key sets the out
    // pointer to a new component of the owner; otherwise it leaves it null.
    virtual void CreateComponent(std::unique_ptr<ComponentState>& created, ObjectState& owner,
                                 const Ferndex::BundleComponent& component) = 0;

    // Another component of the current bundle: the first of the node's
    // components of that kind, or an empty active component when the node or
    // the kind is missing. Only meaningful inside CreateComponent.
    const Ferndex::BundleComponent& GetComponent(const Grellwick::Core::Uuid& nodeKey,
                                                 const Grellwick::Core::Uuid& definitionKey) const;

private:
    // The bundle being processed; null outside CreateComponentFromCreators.
    const Ferndex::ImprovedTrackBundle* mTrackBundle = nullptr;
};

} // namespace Vellmara::GameState
