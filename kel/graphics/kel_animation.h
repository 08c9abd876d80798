#pragma once
// Skeletal animation: a keyframed sequence of bone poses played forward, once
// or looping. Between two keyframes each bone's translation is interpolated
// linearly and its rotation by quaternion slerp; the resulting bone matrices
// (bind pose undone, then the pose) go to the GPU in a uniform buffer that
// the skinned built-in program reads as "ubAnimationTransforms".
//
// Playing animations are entered in the animation cache, where graphics reach
// them by handle, and in the update list that the 3D scene advances once a
// frame. Complete but idle in this game: nothing creates animations. Main
// thread only.

#include "grellwick/core/gw_resource_cache.h"
#include "grellwick/math/gw_matrix.h"
#include "kel/graphics/implementation/kely_uniform_buffer.h"
#include "kel/graphics/kel_shader_manager.h"

#include <string>
#include <vector>

namespace Kelvane::kelImplementation {
struct AnimationHandleSaver;
}

namespace Kelvane::Graphics {

class Animation;

// A slot of the animation cache.
using AnimationHandle = Grellwick::Core::ResourceHandle<kelImplementation::AnimationHandleSaver>;

// Enters the animation (not owned; it must outlive its entry) in the cache
// and at the end of the update list.
AnimationHandle AddAnimation(Animation& animation);
// Takes the animation out of the cache and the update list.
void RemoveAnimation(AnimationHandle handle);
// The animation of a live handle; null after a report for the invalid handle
// or one past the end of the cache, and null for a freed slot.
Animation* GetAnimation(AnimationHandle handle);
// Advances every listed animation, front to back, by the frame time in seconds.
void UpdateAnimations(float deltaTime);

struct AnimationBone {
    std::string name;
    int32 parentIndex = -1; // -1 for a root
};

// Times in seconds, increasing; one list of bone matrices per keyframe; the
// bind pose is each bone's bone-to-object matrix in the initial pose (rigid).
struct AnimationSequence {
    std::vector<float> keyframeTimes;
    std::vector<std::vector<Grellwick::Math::Matrix4>> poses;
    std::vector<AnimationBone> bones; // at most 255
    std::vector<Grellwick::Math::Matrix4> bindPose;
};

// A part of a sequence: its first and last keyframe indices.
struct AnimationClip {
    uint64 startFrame = 0;
    uint64 endFrame = 0;
};

enum class PlaybackMode : uint8 { Forward = 0, Backward = 1, Looping = 2 };

class Animation : public Grellwick::Core::Noncopyable {
public:
    // The sequence and the clip are not owned and must outlive the
    // animation; without a clip the whole sequence plays.
    Animation(const AnimationSequence& sequence, const AnimationClip* clip, PlaybackMode mode);

    // The bone-matrix buffer is made with a context and deleted before it goes.
    void CreateGraphicsContext() { mTransforms.CreateGraphicsContext(); }
    void DestroyGraphicsContext() { mTransforms.DestroyGraphicsContext(); }

    // Starts at the clip's first keyframe and publishes its pose.
    void Play();
    // Advances the time by deltaTime seconds (at most one keyframe per call)
    // and publishes the pose in between.
    void Update(float deltaTime);
    // For the draw of an animated graphic with the skinned program bound.
    void BindTransforms(ShaderHandle shader) { mTransforms.Bind(shader, "ubAnimationTransforms"); }
    static void UnbindTransforms() { kelImplementation::UniformBuffer::Unbind(); }

    bool IsPlaying() const { return mPlaying; }
    uint64 GetCurrentFrame() const { return mCurrentFrame; }
    float GetTime() const { return mTime; }
    const kelImplementation::UniformBuffer& GetTransforms() const { return mTransforms; }

private:
    const std::vector<Grellwick::Math::Matrix4>& PoseAt(uint64 frame) const;
    void SetPose(const std::vector<Grellwick::Math::Matrix4>& pose);
    void SetInterpolatedPose(const std::vector<Grellwick::Math::Matrix4>& from,
        const std::vector<Grellwick::Math::Matrix4>& to, float t);
    void PushBone(size_t bone, const Grellwick::Math::Matrix4& boneToObject);
    size_t PublishedBoneCount(const std::vector<Grellwick::Math::Matrix4>& pose) const;
    bool HasKeyframe(uint64 frame) const;

    kelImplementation::UniformBuffer mTransforms;
    const AnimationSequence* mSequence;
    const AnimationClip* mClip;
    PlaybackMode mPlaybackMode;
    float mTime = 0.0f;
    uint64 mCurrentFrame = 0;
    bool mPlaying = false;
};

} // namespace Kelvane::Graphics
