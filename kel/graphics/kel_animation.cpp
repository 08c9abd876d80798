/*
 * Plays a keyframed bone sequence and publishes one skinning matrix per bone into the animation's
 * uniform buffer. Play rewinds to the clip's first keyframe and publishes that pose. Each Update
 * advances the time, steps forward at most one keyframe, and then either finishes the clip (loop
 * or stop) or blends the current and next poses. Both publishing paths clear the buffer and push
 * bones through PushBone, for as many bones as PublishedBoneCount allows. A process-wide cache and
 * update list hold borrowed pointers; AddAnimation enters an animation in both, RemoveAnimation
 * takes it out of both, and UpdateAnimations advances them in list order.
 */
#include "kel/graphics/kel_animation.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/math/gw_quaternion.h"

#include <algorithm>

namespace Kelvane::Graphics {

namespace {

using Grellwick::Core::Error::TriggerError;
using Grellwick::Math::Matrix4;
using Grellwick::Math::Quaternion;

// 256 bone matrices of 64 bytes: the skinned program's block.
constexpr uint64 kBoneCapacity = 256;
constexpr uint64 kBoneMatrixBytes = 64;

void LogOnDefaultChannel(int level, const char* text)
{
    Grellwick::Core::Logger& log = Grellwick::Core::Logger::Instance();
    log.BeginEntry();
    log.SetLevel(level);
    log << text;
    log.EndEntry();
}

} // namespace

// The buffer holds 256 matrices of 64 bytes, one more than the 255 bones PublishedBoneCount ever
// lets through.
Animation::Animation(const AnimationSequence& sequence, const AnimationClip* clip, PlaybackMode mode)
    : mTransforms(kBoneCapacity, kBoneMatrixBytes), mSequence(&sequence), mClip(clip), mPlaybackMode(mode)
{
}

bool Animation::HasKeyframe(uint64 frame) const { return frame < mSequence->keyframeTimes.size(); }

void Animation::Play()
{
    if (mPlaybackMode == PlaybackMode::Backward) {
        TriggerError(__FILE__, __LINE__, "gwError: Backward playback is not yet implemented.");
    }
    // Without a clip, playback starts at keyframe 0.
    mCurrentFrame = mClip != nullptr ? mClip->startFrame : 0;
    // An empty sequence, or a clip that starts past its last keyframe, ends here with mPlaying
    // false, so Update does nothing.
    if (!HasKeyframe(mCurrentFrame)) {
        TriggerError(__FILE__, __LINE__, "gwInternalError: CurrentFrame is out-of-range of the sequence.");
        mPlaying = false;
        return;
    }
    mPlaying = true;
    // Starting the clock at the keyframe's own time makes the first blend in Update start from t =
    // 0.
    mTime = mSequence->keyframeTimes[mCurrentFrame];
    SetPose(PoseAt(mCurrentFrame));
}

void Animation::Update(float deltaTime)
{
    const std::vector<float>& times = mSequence->keyframeTimes;
    // The empty check also keeps times.size() - 1 below from wrapping around.
    if (!mPlaying || times.empty()) {
        return;
    }
    // Without a clip, the last keyframe ends playback; with five times that is frame 4.
    const uint64 lastFrame = mClip != nullptr ? mClip->endFrame : times.size() - 1;
    // Only one keyframe is crossed per call, but mTime keeps the whole delta. With times {0, 1, 2}
    // and one delta of 2.5, the frame goes 0 to 1. The next call passes time 2 and reaches the
    // last frame.
    if (mCurrentFrame < lastFrame && HasKeyframe(mCurrentFrame + 1)) {
        mTime += deltaTime;
        if (mTime > times[mCurrentFrame + 1]) {
            ++mCurrentFrame;
        }
    }
    // The frame can reach the end in this same call. The exact final pose is then published before
    // playback loops back through Play or stops.
    if (mCurrentFrame == lastFrame && HasKeyframe(mCurrentFrame)) {
        mTime = times[mCurrentFrame];
        SetPose(PoseAt(mCurrentFrame));
        LogOnDefaultChannel(4, "Animation reached end of the sequence.");
        if (mPlaybackMode == PlaybackMode::Looping) {
            LogOnDefaultChannel(3, "Animation restarting the sequence to keep looping.");
            Play();
        }
        else {
            LogOnDefaultChannel(4, "Animation stopped playing.");
            mPlaying = false;
        }
        return;
    }
    // Beyond the clip's end, or a clip that ends beyond the sequence.
    if (mCurrentFrame > lastFrame || !HasKeyframe(mCurrentFrame + 1)) {
        // mPlaying stays true here, so each later Update takes this path again.
        TriggerError(__FILE__, __LINE__, "gwInternalError: CurrentFrame is out-of-range of the sequence.");
        return;
    }
    const float start = times[mCurrentFrame];
    const float span = times[mCurrentFrame + 1] - start;
    // The blend factor is the share of the span already passed. With start 1.0, next 1.5 and mTime
    // 1.2 it is 0.4. A zero or negative span jumps straight to the next pose.
    const float t = span > 0.0f ? std::clamp((mTime - start) / span, 0.0f, 1.0f) : 1.0f;
    SetInterpolatedPose(PoseAt(mCurrentFrame), PoseAt(mCurrentFrame + 1), t);
}

const std::vector<Matrix4>& Animation::PoseAt(uint64 frame) const
{
    // The fallback is the bind pose itself, so each pushed matrix is a bind matrix combined with
    // its own inverse.
    if (frame >= mSequence->poses.size()) {
        TriggerError(__FILE__, __LINE__, "kelError: Invalid frameIndex for pose retrieval.");
        return mSequence->bindPose;
    }
    return mSequence->poses[frame];
}

// The bones that have a bind matrix and a pose matrix; a sequence whose lists
// are shorter than its skeleton is reported and published as far as it goes.
size_t Animation::PublishedBoneCount(const std::vector<Matrix4>& pose) const
{
    // Bone index 255 in the vertex data means no bone.
    constexpr size_t kMaximumBones = 255;
    // The count is the smallest of the skeleton, the bind pose and the pose. With 30 bones, 30
    // bind matrices and 28 pose matrices, 28 bones are published and the shortfall is reported.
    size_t bones = mSequence->bones.size();
    if (bones > kMaximumBones) {
        TriggerError(__FILE__, __LINE__, "gwCastingError: Value is outside the range of the following cast.");
        bones = kMaximumBones;
    }
    const size_t available = std::min({bones, mSequence->bindPose.size(), pose.size()});
    if (available < bones) {
        TriggerError(__FILE__, __LINE__, "kelError: The animation's pose has fewer matrices than bones.");
    }
    return available;
}

void Animation::PushBone(size_t bone, const Matrix4& boneToObject)
{
    Matrix4 inverseBind;
    // The bind matrix is inverted again on every push; nothing caches it.
    Grellwick::Math::FastInverse(mSequence->bindPose[bone], inverseBind);
    mTransforms.Push(Grellwick::Math::MultiplyMatricesCopy(inverseBind, boneToObject));
}

void Animation::SetPose(const std::vector<Matrix4>& pose)
{
    // Clearing first makes each pose start at element 0, so the buffer's index matches the bone
    // index.
    mTransforms.Clear();
    const size_t bones = PublishedBoneCount(pose);
    for (size_t bone = 0; bone < bones; ++bone) {
        PushBone(bone, pose[bone]);
    }
}

void Animation::SetInterpolatedPose(const std::vector<Matrix4>& from, const std::vector<Matrix4>& to, float t)
{
    mTransforms.Clear();
    // Taking the smaller count keeps every bone index valid in both poses.
    const size_t bones = std::min(PublishedBoneCount(from), PublishedBoneCount(to));
    for (size_t bone = 0; bone < bones; ++bone) {
        // The rotations are blended as quaternions, and the translation is blended separately
        // below.
        const Quaternion fromRotation = Grellwick::Math::QuaternionFromMatrix(from[bone]);
        const Quaternion toRotation = Grellwick::Math::QuaternionFromMatrix(to[bone]);
        Quaternion rotation;
        Grellwick::Math::Slerp(&rotation, &fromRotation, &toRotation, t);
        Matrix4 boneToObject = Grellwick::Math::CreateRotationMatrix(rotation);
        // Elements 12 to 14 hold the translation, as in the camera's matrices, and are blended
        // linearly with the same t.
        for (int axis = 12; axis < 15; ++axis) {
            boneToObject[axis] = from[bone][axis] + (to[bone][axis] - from[bone][axis]) * t;
        }
        PushBone(bone, boneToObject);
    }
}

} // namespace Kelvane::Graphics

namespace Kelvane::Graphics {

namespace {

// The cache holds pointers: the animations belong to whoever added them.
using AnimationCache = Grellwick::Core::ResourceCache<Animation*, kelImplementation::AnimationHandleSaver>;

// The cache and the list are function-local statics, made on first use.
AnimationCache& Cache()
{
    static AnimationCache cache;
    return cache;
}

std::vector<Animation*>& UpdateList()
{
    static std::vector<Animation*> animations;
    return animations;
}

} // namespace

AnimationHandle AddAnimation(Animation& animation)
{
    // Adding the same animation twice lists it twice, so it is updated twice per frame.
    UpdateList().push_back(&animation);
    return Cache().CreateResource(&animation, {});
}

void RemoveAnimation(AnimationHandle handle)
{
    // An unknown handle gets null here and changes nothing.
    Animation* animation = GetAnimation(handle);
    if (animation == nullptr) {
        return;
    }
    // std::erase drops every list entry of this pointer, duplicates included.
    std::erase(UpdateList(), animation);
    // The slot's pointer is cleared before the slot is freed. The animation itself is not deleted,
    // because its caller owns it.
    Cache().GetResource(handle) = nullptr;
    Cache().DestroyResource(handle);
}

Animation* GetAnimation(AnimationHandle handle) { return Cache().GetResource(handle); }

void UpdateAnimations(float deltaTime)
{
    // Each Update may call Play, but it never changes the list.
    for (Animation* animation : UpdateList()) {
        animation->Update(deltaTime);
    }
}

} // namespace Kelvane::Graphics
