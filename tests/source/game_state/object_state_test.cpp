// Racetrack objects built from bundle nodes, their components' hooks, and
// the self-registering component creators.
#include "source/game_state/object_state.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vellmara::GameState;
using Grellwick::Core::Uuid;

namespace {

// Only equality between these two kinds matters to the creators below.
const Uuid kGateKind{0x1111, 1};
const Uuid kSignKind{0x2222, 2};

// Writes "<name>:<hook>" for each hook it receives.
class LoggingComponent : public ComponentState {
public:
    // mLog is a reference, so the vector passed in must outlive the component, which still writes
    // to it while being destroyed.
    LoggingComponent(ObjectState& owner, std::string name, std::vector<std::string>& log)
        : ComponentState(owner), mName(std::move(name)), mLog(log)
    {
    }
    // Logging the destruction lets a test see when an object drops or frees its components.
    ~LoggingComponent() override { mLog.push_back(mName + ":destroyed"); }

    void OnActivate() override { mLog.push_back(mName + ":activate"); }
    void OnDeactivate() override { mLog.push_back(mName + ":deactivate"); }

    std::string mName;
    std::vector<std::string>& mLog;
};

// Makes a component for one kind and records what GetComponent answers.
class KindCreator : public ComponentCreatorInterface {
public:
    // Building one puts it in the list returned by GetCreatorList, and destroying it takes it out,
    // as the creator test checks.
    KindCreator(const Uuid& kind, std::string name, std::vector<std::string>& log) : mKind(kind), mName(std::move(name)), mLog(log) {}

    void CreateComponent(std::unique_ptr<ComponentState>& created, ObjectState& owner,
                         const Ferndex::BundleComponent& component) override
    {
        // Logged on every request, so the log shows which creators were asked and in what order.
        mLog.push_back(mName + ":asked");
        if (component.definitionKey == mKind) {
            created = std::make_unique<LoggingComponent>(owner, mName, mLog);
            // This runs during the creation, while GetComponent has the bundle. It reads the first
            // kSignKind component on the owner's node, or a default component whose text reads as
            // empty.
            mSeenProperty = GetComponent(owner.GetKey(), kSignKind).properties.GetMember("text").AsString(true);
        }
    }

    using ComponentCreatorInterface::GetComponent;

    Uuid mKind;
    std::string mName;
    std::vector<std::string>& mLog;
    std::string mSeenProperty;
};

Ferndex::BundleNode MakeNode(const Uuid& key, const char* name, uint8 active = 1)
{
    Ferndex::BundleNode node;
    node.nodeKey = key;
    Ferndex::SetNodeName(node, name);
    node.isActive = active;
    // Every node gets the same translation, so a test can compare an object's transform with its
    // node's.
    node.nodeToWorld = VellmaraTest::Translation(1, 2, 3);
    return node;
}

Ferndex::BundleComponent MakeComponent(const Uuid& kind, const char* text, uint8 active = 1)
{
    Ferndex::BundleComponent component;
    component.definitionKey = kind;
    component.properties = {{"text", text}};
    component.isActive = active;
    return component;
}

} // namespace

TEST(ObjectState, TakesItsNodeFromTheBundleNodeAndRefusesForeignComponents)
{
    // Made inactive, to show that the object takes the node's flag rather than defaulting to
    // active.
    const Ferndex::BundleNode node = MakeNode({0xabc, 0xdef}, "racetrack", 0);
    ObjectState object(node);
    EXPECT_EQ(object.GetKey(), node.nodeKey);
    EXPECT_EQ(object.GetName(), "racetrack");
    EXPECT_FALSE(object.IsActive());
    EXPECT_EQ(object.GetWorldTransform(), node.nodeToWorld);
    EXPECT_EQ(object.GetComponentCount(), ComponentIndex(0));

    std::vector<std::string> log;
    ObjectState other(MakeNode({}, "other"));
    VellmaraTest::ErrorRecorder errors;
    // A null component and one owned by a different object are both refused with the same error.
    // The foreign one is destroyed at once, as the log shows.
    object.AddComponent(nullptr);
    object.AddComponent(std::make_unique<LoggingComponent>(other, "foreign", log));
    EXPECT_EQ(errors.Count(), 2u);
    EXPECT_TRUE(errors.Contains("Expected a valid component with a matching object."));
    EXPECT_EQ(log, (std::vector<std::string>{"foreign:destroyed"}));
    EXPECT_EQ(object.GetComponentCount(), ComponentIndex(0));

    errors.Clear();
    // An index past the end returns nullptr and reports one error.
    EXPECT_EQ(object.GetComponentAt(ComponentIndex(0)), nullptr);
    EXPECT_EQ(errors.Count(), 1u);
}

TEST(ObjectState, ActivationReachesOnlyComponentsWhoseOwnFlagIsSet)
{
    std::vector<std::string> log;
    {
        ObjectState parent(MakeNode({1, 1}, "parent"));
        auto child = std::make_unique<ObjectState>(MakeNode({2, 2}, "child"));
        ObjectState& object = *child;
        parent.AddChild(std::move(child));
        for (const char* name : {"on", "off"}) {
            auto component = std::make_unique<LoggingComponent>(object, name, log);
            // The flag of "off" is 0, so no activation change on its object or on the parent
            // reaches its hooks.
            component->mActive = std::string(name) == "on" ? 1 : 0;
            object.AddComponent(std::move(component));
        }
        ASSERT_EQ(object.GetComponentCount(), ComponentIndex(2));
        EXPECT_TRUE(object.GetComponentAt(ComponentIndex(0))->IsActive());
        EXPECT_FALSE(object.GetComponentAt(ComponentIndex(1))->IsActive());

        // These four changes each reach "on": off and on at the object, then off and on at the
        // parent. Together they give the four log entries checked below.
        object.SetActive(false);
        object.SetActive(true);
        parent.SetActive(false); // reaches the child's components through the hierarchy
        EXPECT_FALSE(object.GetComponentAt(ComponentIndex(0))->IsActive());
        parent.SetActive(true);
        EXPECT_EQ(log, (std::vector<std::string>{"on:deactivate", "on:activate", "on:deactivate", "on:activate"}));
        log.clear();

        std::vector<std::string> names;
        // GetComponents keeps the order in which the components were added.
        for (const auto& component : object.GetComponents()) {
            names.push_back(static_cast<const LoggingComponent&>(*component).mName);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"on", "off"}));
    }
    // Components go in list order with their object.
    EXPECT_EQ(log, (std::vector<std::string>{"on:destroyed", "off:destroyed"}));
}

// Node 0 holds an inactive gate and two signs, and node 1 holds another sign. The three creators
// are registered in the order signs, gates, late.
TEST(ComponentCreator, TheFirstRegisteredCreatorThatKnowsTheKindMakesTheComponent)
{
    std::vector<std::string> log;
    Ferndex::ImprovedTrackBundle bundle;
    bundle.nodeHierarchy = {MakeNode({5, 5}, "gate"), MakeNode({6, 6}, "other")};
    bundle.nodeComponents = {{MakeComponent(kGateKind, "first gate", 0), MakeComponent(kSignKind, "first sign"),
                              MakeComponent(kSignKind, "second sign")},
                             {MakeComponent(kSignKind, "other sign")}};
    ObjectState object(bundle.nodeHierarchy[0]);
    {
        KindCreator signs(kSignKind, "signs", log);
        KindCreator gates(kGateKind, "gates", log);
        KindCreator lateGates(kGateKind, "late", log);
        ASSERT_GE(ComponentCreatorInterface::GetCreatorList().size(), 3u);

        auto created = ComponentCreatorInterface::CreateComponentFromCreators(object, bundle.nodeComponents[0][0], bundle);
        ASSERT_NE(created, nullptr);
        // signs is asked first and declines, gates makes the component, and late is never asked
        // because the first match ends the search.
        EXPECT_EQ(static_cast<LoggingComponent&>(*created).mName, "gates");
        EXPECT_EQ(created->GetDefinitionKey(), kGateKind);
        // The component takes the bundle component's isActive of 0 and its definition key.
        EXPECT_EQ(created->mActive, 0);
        EXPECT_EQ(log, (std::vector<std::string>{"signs:asked", "gates:asked"}));
        // The creator read the first sign of its own node, not another node's.
        EXPECT_EQ(gates.mSeenProperty, "first sign");
        object.AddComponent(std::move(created));

        log.clear();
        // When no creator knows the kind, all three are asked in order and the result is nullptr.
        EXPECT_EQ(ComponentCreatorInterface::CreateComponentFromCreators(object, MakeComponent({9, 9}, "?"), bundle), nullptr);
        EXPECT_EQ(log, (std::vector<std::string>{"signs:asked", "gates:asked", "late:asked"}));

        // Outside a creation there is no bundle to read.
        VellmaraTest::ErrorRecorder errors;
        // Once the creation has returned, GetComponent has no bundle. It gives a component with
        // nil properties and reports an error.
        EXPECT_TRUE(gates.GetComponent({5, 5}, kSignKind).properties.IsNil());
        EXPECT_TRUE(errors.Contains("Expected a valid track bundle to GetComponent from."));
    }
    // Destroyed creators are no longer asked.
    for (const ComponentCreatorInterface* creator : ComponentCreatorInterface::GetCreatorList()) {
        EXPECT_EQ(dynamic_cast<const KindCreator*>(creator), nullptr);
    }
    // A component made by a creator that has since been destroyed stays with its object.
    EXPECT_EQ(object.GetComponentCount(), ComponentIndex(1));
}

TEST(ComponentCreator, GetComponentGivesTheDefaultForAMissingNodeOrKind)
{
    std::vector<std::string> log;
    Ferndex::ImprovedTrackBundle bundle;
    bundle.nodeHierarchy = {MakeNode({5, 5}, "gate"), MakeNode({6, 6}, "lonely")};
    // A hostile bundle: fewer component lists than nodes.
    bundle.nodeComponents = {{MakeComponent(kGateKind, "gate")}};
    KindCreator gates(kGateKind, "gates", log);
    // {5,5} names a node whose list has no sign, {6,6} a node with no component list, and {7,7} no
    // node at all. Each must yield the empty default.
    for (const Uuid& key : {Uuid{5, 5}, Uuid{6, 6}, Uuid{7, 7}}) {
        ObjectState object(MakeNode(key, "probe"));
        // Set to a marker before each creation, so a value left from the previous key cannot pass
        // the check.
        gates.mSeenProperty = "unset";
        auto created = ComponentCreatorInterface::CreateComponentFromCreators(object, MakeComponent(kGateKind, "x"), bundle);
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(gates.mSeenProperty, "") << key.mHigh; // the empty default component
    }
}
