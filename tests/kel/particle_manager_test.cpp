// The particle simulation without a graphics context: one particle's motion
// and fades, and emitters of a sheet releasing particles that move and die,
// within the bound on live particles.
#include "kel/graphics/kel_particle_manager.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kelvane::Graphics;
using Grellwick::Math::Vector3;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::WriteWholeFile;

namespace {

uint32 AlphaByte(const Particle& particle) { return particle.color.GetColorARGB() >> 24; }

Particle FadingParticle(uint32 lifeTime, uint32 fadeIn, uint32 fadeOut)
{
    Particle particle;
    particle.lifeTime = lifeTime;
    particle.remaining = lifeTime;
    particle.fadeIn = fadeIn;
    particle.fadeOut = fadeOut;
    return particle;
}

void WriteSheet(const std::string& path, const std::string& puffKeys, const std::string& emitterKeys,
    int kindsInEmitter = 1)
{
    WriteWholeFile("particle.msh", "MSHA 1 3 1\n0 0 0 0 0 1 1 1 1 1 0 0\n1 0 0 0 0 1 1 1 1 1 1 0\n"
                                   "0 1 0 0 0 1 1 1 1 1 0 1\n0 1 2\n");
    std::string kinds = "\"puff\"";
    for (int kind = 1; kind < kindsInEmitter; ++kind) {
        kinds += ", \"puff\"";
    }
    const std::string separator = puffKeys.empty() ? "" : ", ";
    WriteWholeFile(path, R"({"particles": [{"name": "puff", "mesh": "particle.msh")" + separator + puffKeys +
            R"(}], "emitters": [{"name": "burst", "particles": [)" + kinds + "], " + emitterKeys + "}]}");
}

} // namespace

TEST(Particle, FadesInAndOutOverItsLifeAndThenDies)
{
    Particle particle = FadingParticle(1000, 200, 300);
    EXPECT_TRUE(UpdateParticle(particle, 0.1f, {}));
    EXPECT_EQ(AlphaByte(particle), 127u);
    EXPECT_TRUE(UpdateParticle(particle, 0.75f, {}));
    EXPECT_EQ(particle.remaining, 150u);
    EXPECT_EQ(AlphaByte(particle), 127u);
    EXPECT_FALSE(UpdateParticle(particle, 0.15f, {}));
    EXPECT_EQ(particle.remaining, 0u);

    // A step over the end of the fade-in keeps its last alpha until the fade-out.
    Particle stepping = FadingParticle(1000, 200, 0);
    UpdateParticle(stepping, 0.18f, {});
    EXPECT_EQ(AlphaByte(stepping), 229u);
    UpdateParticle(stepping, 0.04f, {});
    EXPECT_EQ(AlphaByte(stepping), 229u);

    // A step longer than the life, or a negative one, never wraps the remaining time.
    Particle once = FadingParticle(100, 0, 0);
    EXPECT_TRUE(UpdateParticle(once, -1.0f, {}));
    EXPECT_EQ(once.remaining, 100u);
    EXPECT_FALSE(UpdateParticle(once, 1.0e9f, {}));
}

TEST(Particle, MovesUnderItsAccelerationDragAndTheGlobalAcceleration)
{
    for (const bool global : {true, false}) {
        SCOPED_TRACE(global);
        Particle particle = FadingParticle(1000, 0, 0);
        particle.velocity = {2.0f, 0.0f, 0.0f};
        particle.acceleration = {0.0f, -10.0f, 0.0f};
        particle.drag = 0.5f;
        particle.globalAcceleration = global;
        UpdateParticle(particle, 0.1f, {1.0f, 0.0f, 0.0f});
        const float expectedX = global ? 2.0f : 1.9f;
        EXPECT_FLOAT_EQ(particle.velocity.x, expectedX);
        EXPECT_FLOAT_EQ(particle.velocity.y, -1.0f);
        // Moved with the new velocity.
        EXPECT_FLOAT_EQ(particle.position.x, expectedX * 0.1f);
        EXPECT_FLOAT_EQ(particle.position.y, -0.1f);
    }
}

TEST(ParticleManager, AnEmitterReleasesParticlesThatRiseAndDie)
{
    WriteSheet("rising.json", R"("speed": 2, "life_time": 600, "scale": 0.5)",
        R"("life_time": 1000, "spawn_rate": 250, "spawn_count": 2)");
    ParticleManager manager;
    ErrorRecorder errors;
    ASSERT_TRUE(manager.LoadParticleSheet("rising", "rising.json"));
    const MeshHandle mesh = manager.GetSheet("rising")->definitions.at("puff").mesh.GetMeshHandle();
    const Vector3 origin{1.0f, 2.0f, 3.0f};
    ASSERT_TRUE(manager.StartEmitter("rising", "burst", origin));

    // Released at 0, 250, 500 and 750 ms, two at a time; each lives 600 ms.
    const size_t expectedCounts[] = {2, 2, 4, 4, 6, 6, 4, 6, 4, 4, 2, 2, 2, 0, 0};
    for (size_t step = 0; step < std::size(expectedCounts); ++step) {
        manager.Update(0.1f);
        EXPECT_EQ(manager.GetParticleCount(), expectedCounts[step]) << "after step " << step;
    }
    EXPECT_EQ(manager.GetEmitterCount(), 0u);
    EXPECT_EQ(manager.GetParticles(mesh)->size(), 0u);

    // Straight up at 2 units a second from where the emitter stood.
    ASSERT_TRUE(manager.StartEmitter("rising", "burst", origin));
    manager.Update(0.1f);
    const Particle& released = manager.GetParticles(mesh)->front();
    EXPECT_EQ(released.position, origin);
    EXPECT_FLOAT_EQ(released.scale, 0.5f);
    manager.Update(0.1f);
    const Particle& risen = manager.GetParticles(mesh)->front();
    EXPECT_FLOAT_EQ(risen.position.y, 2.2f);
    EXPECT_FLOAT_EQ(risen.position.x, 1.0f);
    EXPECT_FLOAT_EQ(risen.position.z, 3.0f);
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST(ParticleManager, AHostileEmitterStopsAtTheLiveParticleBound)
{
    // 300 kinds of 255 particles every millisecond for a minute.
    WriteSheet("flood.json", R"("life_time": 60000)", R"("life_time": 60000, "spawn_rate": 1, "spawn_count": 255)",
        300);
    ParticleManager manager;
    ASSERT_TRUE(manager.LoadParticleSheet("flood", "flood.json"));
    ASSERT_TRUE(manager.StartEmitter("flood", "burst", {}));
    manager.Update(0.01f);
    EXPECT_EQ(manager.GetParticleCount(), ParticleManager::kMaximumLiveParticles);
    manager.Update(30.0f);
    EXPECT_EQ(manager.GetParticleCount(), ParticleManager::kMaximumLiveParticles);
    // The first flood dies; the emitter refills the room once more and ends.
    manager.Update(40.0f);
    EXPECT_EQ(manager.GetParticleCount(), ParticleManager::kMaximumLiveParticles);
    EXPECT_EQ(manager.GetEmitterCount(), 0u);
    manager.Update(70.0f);
    EXPECT_EQ(manager.GetParticleCount(), 0u);
}

TEST(ParticleManager, MisuseIsReported)
{
    WriteSheet("plain.json", "", R"("life_time": 10)");
    ParticleManager manager;
    ASSERT_TRUE(manager.LoadParticleSheet("plain", "plain.json"));
    ErrorRecorder errors;
    EXPECT_FALSE(manager.StartEmitter("other", "burst", {}));
    EXPECT_TRUE(errors.Contains("kelExternalError: Expected a particle sheet named \"other\"."));
    EXPECT_FALSE(manager.StartEmitter("plain", "fountain", {}));
    EXPECT_TRUE(errors.Contains("Expected an emitter named \"fountain\" on the particle sheet \"plain\"."));
    errors.Clear();
    manager.Update(0.0f);
    EXPECT_TRUE(errors.Contains("Unexpected value for parameter deltaTime, expected greater than 0."));

    // This process has no graphics context: drawing reports before any GL
    // call, which would crash here.
    errors.Clear();
    manager.RenderParticles();
    EXPECT_TRUE(errors.Contains("CreateGraphicsContext() needs to be called before RenderParticles can happen."));
}
