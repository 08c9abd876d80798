/*
 * Builds racetrack objects from bundle nodes, owns their components and passes the node's
 * activation changes on to them. It also keeps the registry of component creators.
 * CreateComponentFromCreators walks that registry and lends each creator the current bundle, so
 * the creator's GetComponent can read other components of any node while it builds.
 */
#include "source/game_state/object_state.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/math/gw_ranged_cast.h"

#include <algorithm>

namespace Vellmara::GameState {

using Grellwick::Core::Error::TriggerError;

bool ComponentState::IsActive() const { return mActive != 0 && mOwner->IsActive(); }

ObjectState::ObjectState(const Ferndex::BundleNode& node) : Node(node.nodeKey)
{
    SetActive(node.isActive != 0);
    SetName(Ferndex::GetNodeName(node));
    SetWorldTransform(node.nodeToWorld);
}

ObjectState::~ObjectState()
{
    // In list order, while the object is still whole.
    for (std::unique_ptr<ComponentState>& component : mComponents) {
        component.reset();
    }
}

void ObjectState::AddComponent(std::unique_ptr<ComponentState> component)
{
    // The owner check keeps a component made for another object out of this list. On refusal the
    // component is destroyed when the argument goes out of scope.
    if (component == nullptr || &component->GetOwner() != this) {
        TriggerError(__FILE__, __LINE__, "Expected a valid component with a matching object.");
        return;
    }
    mComponents.push_back(std::move(component));
}

ComponentIndex ObjectState::GetComponentCount() const
{
    // The count goes through a range-checked cast into the 16-bit index type.
    return ComponentIndex(Grellwick::Math::RangedCast<uint16>(mComponents.size()));
}

ComponentState* ObjectState::GetComponentAt(ComponentIndex index) const
{
    if (index.GetValue() >= mComponents.size()) {
        TriggerError(__FILE__, __LINE__, "Error: componentIndex(%u) is out of range; the object has %zu components.",
                     static_cast<unsigned>(index.GetValue()), mComponents.size());
        return nullptr;
    }
    return mComponents[index.GetValue()].get();
}

// The node calls these once its own flag has changed. Activation tells the
// components that are now active; deactivation tells those that were active
// until now, which are the ones whose own flag is set.
void ObjectState::OnActivate()
{
    for (size_t index = 0; index < mComponents.size(); ++index) {
        // IsActive joins the component's own flag with the owner's state, which has already turned
        // active by the time this is called.
        if (mComponents[index]->IsActive()) {
            mComponents[index]->OnActivate();
        }
    }
}

void ObjectState::OnDeactivate()
{
    for (size_t index = 0; index < mComponents.size(); ++index) {
        // The own flag is read directly because the owner is already inactive. IsActive would be
        // false for every component, so none would hear of the deactivation.
        if (mComponents[index]->mActive != 0) {
            mComponents[index]->OnDeactivate();
        }
    }
}

// Registration appends, so creators are asked in construction order.
ComponentCreatorInterface::ComponentCreatorInterface() { GetCreatorList().push_back(this); }

ComponentCreatorInterface::~ComponentCreatorInterface() { std::erase(GetCreatorList(), this); }

std::vector<ComponentCreatorInterface*>& ComponentCreatorInterface::GetCreatorList()
{
    // A function-local static exists as soon as it is first asked for. Creators that are global
    // objects in other source files can therefore register during static initialisation, whatever
    // order that runs in.
    static std::vector<ComponentCreatorInterface*> creators;
    return creators;
}

std::unique_ptr<ComponentState> ComponentCreatorInterface::CreateComponentFromCreators(ObjectState& owner,
    const Ferndex::BundleComponent& component, const Ferndex::ImprovedTrackBundle& trackBundle)
{
    const std::vector<ComponentCreatorInterface*>& creators = GetCreatorList();
    std::unique_ptr<ComponentState> created;
    // By position: a creator may register or unregister others while it runs.
    for (size_t index = 0; index < creators.size() && created == nullptr; ++index) {
        ComponentCreatorInterface* creator = creators[index];
        // The bundle pointer is set only around each call, so GetComponent works inside
        // CreateComponent and reports an error anywhere else.
        creator->mTrackBundle = &trackBundle;
        creator->CreateComponent(created, owner, component);
        creator->mTrackBundle = nullptr;
    }
    if (created != nullptr) {
        // These overwrite whatever the creator set, so every component made here carries the
        // bundle component's key and flag.
        created->mDefinitionKey = component.definitionKey;
        created->mActive = component.isActive;
    }
    return created;
}

const Ferndex::BundleComponent& ComponentCreatorInterface::GetComponent(const Grellwick::Core::Uuid& nodeKey,
    const Grellwick::Core::Uuid& definitionKey) const
{
    static const Ferndex::BundleComponent defaultComponent;
    if (mTrackBundle == nullptr) {
        TriggerError(__FILE__, __LINE__, "Expected a valid track bundle to GetComponent from.");
        return defaultComponent;
    }
    const std::vector<Ferndex::BundleNode>& nodes = mTrackBundle->nodeHierarchy;
    const auto node = std::find_if(nodes.begin(), nodes.end(),
                                   [&nodeKey](const Ferndex::BundleNode& entry) { return entry.nodeKey == nodeKey; });
    // For a node that is not found this equals the list size, and the next test catches that case
    // too.
    const size_t nodeIndex = static_cast<size_t>(node - nodes.begin());
    // A bundle may list fewer component lists than nodes.
    if (node == nodes.end() || nodeIndex >= mTrackBundle->nodeComponents.size()) {
        return defaultComponent;
    }
    // Component lists run parallel to nodeHierarchy by index. The first component with a matching
    // definition key wins.
    for (const Ferndex::BundleComponent& candidate : mTrackBundle->nodeComponents[nodeIndex]) {
        if (candidate.definitionKey == definitionKey) {
            return candidate;
        }
    }
    return defaultComponent;
}

} // namespace Vellmara::GameState
