// Node hierarchy: keys, ownership, search, transforms and activation.
#include "grellwick/core/gw_node.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace Grellwick::Core;
using Grellwick::Math::Matrix4;
using VellmaraTest::ErrorRecorder;

namespace {

using ChildIndex = Node::ChildIndex;
using VellmaraTest::Translation;

// Records every activation hook and its own destruction into a shared list.
class RecordingNode : public Node {
public:
    // Each node is given Uuid() like the other tests do, so the constructor only adds the name and
    // the shared record. The record is held by reference, so it must outlive the node.
    RecordingNode(const std::string& name, std::vector<std::string>& record) : Node(Uuid()), mRecord(record)
    {
        SetName(name);
    }
    // The body runs before the base Node destructor deletes the children, so a parent's "~name" is
    // always recorded before its children's.
    ~RecordingNode() override { mRecord.push_back("~" + GetName()); }

protected:
    // Activation and deactivation hooks write "+name" and "-name", so a test can check both which
    // nodes were told and in what order.
    void OnActivate() override { mRecord.push_back("+" + GetName()); }
    void OnDeactivate() override { mRecord.push_back("-" + GetName()); }

private:
    // This is a non-owning reference to the fixture's vector. Every node writes into it up to and
    // including its destructor.
    std::vector<std::string>& mRecord;
};

// root -> a -> (a1, a2 -> a2x), root -> b
class HierarchyTest : public testing::Test {
protected:
    // The order of the Add calls fixes the child indices: under root, a is 0 and b is 1; under a,
    // a1 is 0 and a2 is 1.
    HierarchyTest()
    {
        a = Add(root, "a");
        a1 = Add(*a, "a1");
        a2 = Add(*a, "a2");
        a2x = Add(*a2, "a2x");
        b = Add(root, "b");
    }

    // The parent takes ownership. The returned raw pointer stays valid until the parent deletes
    // the child.
    Node* Add(Node& parent, const std::string& name)
    {
        auto child = std::make_unique<RecordingNode>(name, record);
        // The pointer is taken before the move because the unique_ptr is empty afterwards.
        Node* raw = child.get();
        parent.AddChild(std::move(child));
        return raw;
    }

    // This is declared before root, so it is built first and destroyed after root. Root's subtree
    // still writes "~" entries into it while being destroyed.
    std::vector<std::string> record;
    RecordingNode root{"root", record};
    // These are non-owning pointers into root's subtree, set in the constructor.
    Node* a;
    Node* a1;
    Node* a2;
    Node* a2x;
    Node* b;
};


// A quarter turn about z: (1, 0, 0) goes to (0, 1, 0) with row vectors.
Matrix4 QuarterTurnAboutZ()
{
    // Element 12 is used below as the x translation, so rows hold the images of the axes. Row 0
    // becomes (0, 1, 0) and row 1 becomes (-1, 0, 0).
    Matrix4 matrix;
    matrix[0] = 0;
    matrix[1] = 1;
    matrix[4] = -1;
    matrix[5] = 0;
    return matrix;
}

// A tolerance of 1e-5 absorbs float error from multiplying and inverting turned matrices. The
// failing element's index is reported.
void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
    }
}

} // namespace

TEST(Node, StartsWithTheGivenKeyOrARandomVersion4Key)
{
    const Uuid key(0x4c6545ff8fd44887ull, 0x9bd62e37c6dfaa25ull);
    const Node keyed(key);
    EXPECT_EQ(keyed.GetKey(), key);
    // A node that is given only a key starts named "Node", active, with no parent.
    EXPECT_EQ(keyed.GetName(), "Node");
    EXPECT_TRUE(keyed.IsActive());
    EXPECT_EQ(keyed.GetParent(), nullptr);
    EXPECT_EQ(keyed.GetWorldTransform(), Matrix4());
    EXPECT_EQ(keyed.GetLocalTransform(), Matrix4());

    const Node first(Uuid{});
    const Node second(Uuid{});
    EXPECT_NE(first.GetKey(), second.GetKey());
    for (const Node* node : {&first, &second}) {
        const std::string text = UuidToString(node->GetKey());
        // In the 8-4-4-4-12 text form, character 14 is the UUID version digit.
        EXPECT_EQ(text[14], '4') << text;
        // Character 19 holds the variant bits. Only 8, 9, a or b marks the standard variant.
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
    }
}

TEST_F(HierarchyTest, ChildrenAreIndexedInAddingOrderAndKnowTheirParent)
{
    EXPECT_EQ(root.GetChildCount(), ChildIndex(2));
    EXPECT_EQ(&root.GetChild(ChildIndex(0)), a);
    EXPECT_EQ(&root.GetChild(ChildIndex(1)), b);
    EXPECT_EQ(&a->GetChild(ChildIndex(1)), a2);
    EXPECT_EQ(a2x->GetParent(), a2);
    EXPECT_EQ(a->GetParent(), &root);

    Node extra(Uuid{});
    // AddChild returns the new child's index, which is the child count before adding.
    EXPECT_EQ(extra.AddChild(std::make_unique<Node>(Uuid{})), ChildIndex(0));
    EXPECT_EQ(extra.AddChild(std::make_unique<Node>(Uuid{})), ChildIndex(1));
}

TEST_F(HierarchyTest, FindChildTestsDirectChildrenBeforeDescending)
{
    // With false, only direct children are searched, so a2x under a2 is not found in the next
    // line.
    EXPECT_EQ(root.FindChild(b->GetKey(), false), b);
    EXPECT_EQ(root.FindChild(a2x->GetKey(), false), nullptr);
    EXPECT_EQ(root.FindChild(a2x->GetKey(), true), a2x);
    EXPECT_EQ(root.FindChild(Uuid(1, 2), true), nullptr);

    // b and a grandchild under a share a key: b is a direct child, so it wins
    // although a comes first.
    auto twin = std::make_unique<Node>(b->GetKey());
    Node* twinRaw = twin.get();
    // The twin sits under a1 with b's key, so two nodes in root's tree share that key.
    a1->AddChild(std::move(twin));
    EXPECT_EQ(root.FindChild(b->GetKey(), true), b);
    // Searching from a never sees b, which is not under a, so the twin is found instead.
    EXPECT_EQ(a->FindChild(b->GetKey(), true), twinRaw);
}

TEST_F(HierarchyTest, ChildrenAreDeletedWithTheirParentOrOnRemoval)
{
    a->RemoveAllChildren();
    // a2's own entry comes before a2x's because a2's destructor body runs before it deletes a2x.
    EXPECT_EQ(record, (std::vector<std::string>{"~a1", "~a2", "~a2x"}));
    EXPECT_EQ(a->GetChildCount(), ChildIndex(0));
    record.clear();

    auto parent = std::make_unique<RecordingNode>("p", record);
    Add(*parent, "c");
    parent.reset();
    EXPECT_EQ(record, (std::vector<std::string>{"~p", "~c"}));
}

TEST_F(HierarchyTest, ChildWithAParentIsReportedAndStaysOwnedOnce)
{
    ErrorRecorder errors;
    // The caller wrongly claims ownership of a node that a already owns.
    const ChildIndex index = b->AddChild(std::unique_ptr<Node>(a1));
    ASSERT_EQ(errors.Count(), 1u);
    EXPECT_TRUE(errors.Contains("Expected childNode not to have a parent yet, this case is unhandled."));
    EXPECT_EQ(index, b->GetChildCount());
    EXPECT_EQ(b->GetChildCount(), ChildIndex(0));
    EXPECT_EQ(a1->GetParent(), a);
    EXPECT_EQ(&a->GetChild(ChildIndex(0)), a1);
    // The sanitizer catches a second deletion of a1 when the fixture ends.
}

TEST_F(HierarchyTest, OutOfRangeChildIndexIsReportedAndTouchesNoChild)
{
    ErrorRecorder errors;
    // a2x has no children, so index 0 is already out of range.
    Node& stranger = a2x->GetChild(ChildIndex(0));
    Node& alsoStranger = root.GetChild(ChildIndex(2));
    EXPECT_EQ(errors.Count(), 2u);
    // The message names both the bad index and the child count: root has 2 children.
    EXPECT_TRUE(errors.Contains("gwExternalError: Child index 2 is out of range; the node has 2 children."));
    EXPECT_EQ(stranger.GetParent(), nullptr);
    // Both bad lookups return the same fallback node. It has no parent and is not in root's tree.
    EXPECT_EQ(&stranger, &alsoStranger);
    EXPECT_EQ(root.FindChild(stranger.GetKey(), true), nullptr);
}

TEST_F(HierarchyTest, MovingAParentCarriesItsSubtree)
{
    a->SetWorldTransform(Translation(1, 2, 3));
    a2->SetWorldTransform(Translation(1, 3, 3));
    // The local transform is the child's world transform relative to its parent: (1, 3, 3) minus
    // (1, 2, 3) gives (0, 1, 0).
    ExpectMatrixNear(a2->GetLocalTransform(), Translation(0, 1, 0));

    // Turn a about z and move it: a2's offset of (0, 1, 0) turns to (-1, 0, 0).
    Matrix4 turned = QuarterTurnAboutZ();
    turned[12] = 10;
    a->SetWorldTransform(turned);
    Matrix4 expected = QuarterTurnAboutZ();
    expected[12] = 9;
    // a2's offset (0, 1, 0) turns to (-1, 0, 0) and is added to a's position (10, 0, 0), giving x
    // = 9. a2x has no offset of its own, so its world transform matches a2's.
    ExpectMatrixNear(a2->GetWorldTransform(), expected);
    ExpectMatrixNear(a2x->GetWorldTransform(), expected);
    // Setting the parent's world transform moves the children's world transforms but leaves their
    // locals unchanged.
    ExpectMatrixNear(a2->GetLocalTransform(), Translation(0, 1, 0));

    // A child placed in world space under the turned parent keeps that place.
    Matrix4 placed = Translation(5, 6, 7);
    // Setting a world transform under a turned parent stores the matching local. Recomputing from
    // the locals at 526 gives back the same place.
    a1->SetWorldTransform(placed);
    ExpectMatrixNear(a1->GetWorldTransform(), placed);
    root.UpdateWorldTransforms();
    ExpectMatrixNear(a1->GetWorldTransform(), placed);
}

TEST_F(HierarchyTest, DeactivationReachesTheWholeSubtreeActivationSkipsSwitchedOffNodes)
{
    a2->SetActive(false);
    EXPECT_EQ(record, (std::vector<std::string>{"-a2", "-a2x"}));
    record.clear();

    a->SetActive(false);
    // a2 was already off, yet deactivating a still fires a2's and a2x's hooks again.
    EXPECT_EQ(record, (std::vector<std::string>{"-a", "-a1", "-a2", "-a2x"}));
    EXPECT_FALSE(a1->IsActive());
    record.clear();

    a->SetActive(true);
    // a2 kept its own switched-off flag, so neither a2 nor its child a2x is announced.
    EXPECT_EQ(record, (std::vector<std::string>{"+a", "+a1"}));
    EXPECT_FALSE(a2x->IsActive());
    record.clear();

    // Repeating the current state announces nothing.
    a->SetActive(true);
    a2->SetActive(false);
    EXPECT_TRUE(record.empty());
}

TEST_F(HierarchyTest, SwitchingOnUnderAnInactiveParentOnlyRecordsTheFlag)
{
    a2->SetActive(false);
    a->SetActive(false);
    record.clear();

    // While a is off, switching a2 on only stores its flag. It fires nothing and a2 stays
    // inactive.
    a2->SetActive(true);
    EXPECT_TRUE(record.empty());
    EXPECT_FALSE(a2->IsActive());

    a->SetActive(true);
    // The flag stored at 558 lets a2, and with it a2x, come back together with a.
    EXPECT_EQ(record, (std::vector<std::string>{"+a", "+a1", "+a2", "+a2x"}));
    EXPECT_TRUE(a2x->IsActive());
}

TEST_F(HierarchyTest, SwitchingOffUnderAnInactiveParentKeepsTheNodeOffWhenTheParentReturns)
{
    a->SetActive(false);
    record.clear();

    a2->SetActive(false);
    // a2 is already inactive under a, so switching it off fires no hook. Its flag is still
    // recorded.
    EXPECT_TRUE(record.empty());
    EXPECT_FALSE(a2->IsActive());

    a->SetActive(true);
    EXPECT_EQ(record, (std::vector<std::string>{"+a", "+a1"}));
    // The stored off flag keeps a2, and below it a2x, inactive when a returns. a1 comes back.
    EXPECT_FALSE(a2->IsActive());
    EXPECT_FALSE(a2x->IsActive());
    EXPECT_TRUE(a1->IsActive());
}
