// Bone matrices staged in a uniform buffer and a keyframed animation that
// publishes its poses through one, on the software renderer.
#include "kel_gl_fixture.h"

#include "grellwick/math/gw_quaternion.h"
#include "kel/graphics/kel_animation.h"
#include "kel/graphics/kel_internal_shaders.h"
#include "support/test_support.h"

#include <cmath>
#include <numbers>

using namespace Kelvane::Graphics;
using Grellwick::Math::Matrix4;
using Kelvane::kelImplementation::UniformBuffer;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Translation;

namespace {

// Compares all 16 elements within 1e-5, because matrices built from sines and cosines rarely match
// exactly.
bool Near(const Matrix4& left, const Matrix4& right)
{
    for (int index = 0; index < 16; ++index) {
        if (std::abs(left[index] - right[index]) > 1e-5f) {
            return false;
        }
    }
    return true;
}

// Rotation about the y axis by angle, where a quarter turn is pi/2.
Matrix4 TurnAboutY(float angle) { return Grellwick::Math::CreateRotationMatrix({0.0f, 1.0f, 0.0f}, angle); }

// Two bones over three keyframes a second apart: the root turns a quarter
// turn per keyframe, the child (bound one unit up) rises a unit per keyframe.
AnimationSequence TwoBoneSequence()
{
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    AnimationSequence sequence;
    sequence.keyframeTimes = {0.0f, 1.0f, 2.0f};
    // Each bone gives a name and its parent's index, with -1 for the root.
    sequence.bones = {{"root", -1}, {"child", 0}};
    // The child's bind pose is one unit up, so its published matrix is its pose's height less one:
    // a pose 1.5 up publishes 0.5.
    sequence.bindPose = {Matrix4(), Translation(0.0f, 1.0f, 0.0f)};
    for (int frame = 0; frame < 3; ++frame) {
        sequence.poses.push_back(
            {TurnAboutY(quarter * static_cast<float>(frame)), Translation(0.0f, 1.0f + static_cast<float>(frame), 0.0f)});
    }
    return sequence;
}

class AnimationTest : public VellmaraTest::KelGlTest {};

} // namespace

// The 256 is the capacity in matrices and the 64 is the bytes per matrix, sixteen floats each.
TEST_F(AnimationTest, AUniformBufferHoldsAtMost256MatricesAndCopiesNoMoreThanItsObjectHolds)
{
    OpenWindow();
    {
        SCOPED_TRACE("without a buffer object every push is reported");
        ErrorRecorder errors;
        // Without CreateGraphicsContext each push is reported, yet Push still returns true.
        UniformBuffer unmade(256, 64);
        EXPECT_TRUE(unmade.Push(Matrix4()));
        EXPECT_TRUE(errors.Contains("UniformBuffer has not been properly created, or was somehow lost."));
    }
    UniformBuffer buffer(256, 64);
    buffer.CreateGraphicsContext();
    ErrorRecorder errors;
    for (int index = 0; index < 255; ++index) {
        ASSERT_TRUE(buffer.Push(Translation(static_cast<float>(index), 0.0f, 0.0f)));
    }
    // Push returns false once the buffer is full: this 256th push is stored, as element 255 shows,
    // and is not reported; only the next push is reported and dropped.
    EXPECT_FALSE(buffer.Push(Translation(255.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(errors.Empty());
    EXPECT_FALSE(buffer.Push(Translation(999.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(errors.Contains("The UniformBuffer is filled and cannot accept more data."));
    EXPECT_EQ(buffer.GetCount(), 256u);
    // Index 12 holds the x translation, which identifies this as the 256th matrix pushed.
    EXPECT_EQ(buffer.GetElement(255)[12], 255.0f);

    // A buffer object of four matrices takes four of the ten pushed, and the
    // skinned program's block reads it at binding point 0.
    UniformBuffer small(4, 64);
    small.CreateGraphicsContext();
    for (int index = 0; index < 10; ++index) {
        small.Push(Translation(static_cast<float>(index), 0.0f, 0.0f));
    }
    // Bind leaves the buffer bound both to GL_UNIFORM_BUFFER and to indexed point 0, and the
    // queries below read those bindings.
    small.Bind(AnimationShader, "ubAnimationTransforms");
    GLint size = 0;
    glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 4 * 64);
    Matrix4 copied[4];
    glGetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(copied), copied);
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(copied[index], Translation(static_cast<float>(index), 0.0f, 0.0f)) << index;
    }
    const GLuint program = theShaderManager.GetShaderProgram(AnimationShader);
    GLint binding = -1;
    glGetActiveUniformBlockiv(program, glGetUniformBlockIndex(program, "ubAnimationTransforms"),
        GL_UNIFORM_BLOCK_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    GLint bound = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), small.GetBuffer());
    // Unbind clears indexed point 0, which then reads back as zero.
    UniformBuffer::Unbind();
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(AnimationTest, PosesArePublishedBetweenKeyframesAndALoopRestartsAtItsClip)
{
    OpenWindow();
    const AnimationSequence sequence = TwoBoneSequence();
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    ErrorRecorder errors;

    // A null clip plays every keyframe of the sequence.
    Animation once(sequence, nullptr, PlaybackMode::Forward);
    once.CreateGraphicsContext();
    once.Play();
    // The bind pose itself: nothing moves.
    ASSERT_EQ(once.GetTransforms().GetCount(), 2u);
    EXPECT_TRUE(Near(once.GetTransforms().GetElement(0), Matrix4()));
    EXPECT_TRUE(Near(once.GetTransforms().GetElement(1), Matrix4()));

    // Half way to the second keyframe: an eighth turn, and half a unit above the bind pose.
    once.Update(0.5f);
    // At time 0.5 the current frame is still 0, and the poses are interpolated halfway toward
    // keyframe 1.
    EXPECT_EQ(once.GetCurrentFrame(), 0u);
    EXPECT_TRUE(Near(once.GetTransforms().GetElement(0), TurnAboutY(quarter / 2.0f)));
    EXPECT_TRUE(Near(once.GetTransforms().GetElement(1), Translation(0.0f, 0.5f, 0.0f)));

    // One keyframe per update at most; the end stops a forward animation on its last pose.
    once.Update(2.0f);
    // Update(2.0) from time 0.5 would pass keyframe 2, but the frame advances only to 1; the next
    // second reaches the last keyframe, which stops playback on the half-turn pose.
    EXPECT_EQ(once.GetCurrentFrame(), 1u);
    once.Update(1.0f);
    EXPECT_EQ(once.GetCurrentFrame(), 2u);
    EXPECT_FALSE(once.IsPlaying());
    EXPECT_TRUE(Near(once.GetTransforms().GetElement(0), TurnAboutY(2.0f * quarter)));

    // A looping clip of the last two keyframes starts over at its first.
    const AnimationClip clip{1, 2};
    Animation looping(sequence, &clip, PlaybackMode::Looping);
    looping.CreateGraphicsContext();
    looping.Play();
    // Play starts a clip at the time of its start frame's keyframe, here 1.0.
    EXPECT_EQ(looping.GetTime(), 1.0f);
    // Time 1.0 + 1.5 = 2.5 passes the clip's end at 2.0, so playback wraps to frame 1 and time
    // 1.0, publishing keyframe 1: a quarter turn and 2 - 1 = 1 unit up.
    looping.Update(1.5f);
    EXPECT_TRUE(looping.IsPlaying());
    EXPECT_EQ(looping.GetCurrentFrame(), 1u);
    EXPECT_EQ(looping.GetTime(), 1.0f);
    EXPECT_TRUE(Near(looping.GetTransforms().GetElement(0), TurnAboutY(quarter)));
    EXPECT_TRUE(Near(looping.GetTransforms().GetElement(1), Translation(0.0f, 1.0f, 0.0f)));
    // The streamed message is built only when the check fails, and at that point the recorder
    // holds at least one message.
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

// Each case breaks a fresh sequence or its clip before the Animation is made, then checks for the
// expected report and that no more than one matrix per original bone is published.
TEST_F(AnimationTest, BrokenSequencesAreReportedAndStayWithinTheirLists)
{
    OpenWindow();
    struct Case {
        const char* name;
        std::function<void(AnimationSequence&, AnimationClip&)> breakIt;
        PlaybackMode mode;
        const char* report;
    };
    const Case cases[] = {
        {"backward", [](AnimationSequence&, AnimationClip&) {}, PlaybackMode::Backward,
            "gwError: Backward playback is not yet implemented."},
        {"a clip past the keyframes", [](AnimationSequence&, AnimationClip& clip) { clip.endFrame = 7; },
            PlaybackMode::Forward, "gwInternalError: CurrentFrame is out-of-range of the sequence."},
        {"a clip starting past the keyframes", [](AnimationSequence&, AnimationClip& clip) { clip.startFrame = 9; },
            PlaybackMode::Forward, "gwInternalError: CurrentFrame is out-of-range of the sequence."},
        {"a keyframe without a pose", [](AnimationSequence& sequence, AnimationClip&) { sequence.poses.pop_back(); },
            PlaybackMode::Forward, "kelError: Invalid frameIndex for pose retrieval."},
        {"a pose short of a bone",
            [](AnimationSequence& sequence, AnimationClip&) { sequence.poses[1].pop_back(); }, PlaybackMode::Forward,
            "kelError: The animation's pose has fewer matrices than bones."},
        {"more than 255 bones",
            [](AnimationSequence& sequence, AnimationClip&) { sequence.bones.resize(300); }, PlaybackMode::Forward,
            "gwCastingError: Value is outside the range of the following cast."},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AnimationSequence sequence = TwoBoneSequence();
        // The default clip spans all three keyframes, 0 to 2.
        AnimationClip clip{0, 2};
        testCase.breakIt(sequence, clip);
        ErrorRecorder errors;
        Animation animation(sequence, &clip, testCase.mode);
        animation.CreateGraphicsContext();
        animation.Play();
        // Four updates of 0.75 s make 3 s, past the last keyframe at 2 s, which is enough to visit
        // each keyframe at one advance per update.
        for (int step = 0; step < 4; ++step) {
            animation.Update(0.75f);
        }
        EXPECT_TRUE(errors.Contains(testCase.report)) << (errors.Empty() ? "" : errors.Messages().front());
        // Even with 300 bones declared, no more than two matrices are published.
        EXPECT_LE(animation.GetTransforms().GetCount(), 2u);
    }
}
