// Particles: counts and the ring after emits, the random draws in their order,
// motion and fading over age, and through the real device which slots are drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "math/matrix.h"
#include "math/random.h"
#include "parts/particles.h"
#include "tests/support/real_device.h"

namespace {

using test_support::RealDevice;

// The classic C library sequence, written out here so that the test does not
// lean on the generator it checks the use of.
class Sequence {
  public:
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

  private:
    std::uint32_t state_ = 1;
};

TEST(ParticleSystem, StartsEmptyWithGravityAndTakesItsConfiguration) {
    ParticleSystem system(2000, 0, nullptr);
    EXPECT_EQ(system.capacity, 2000u);
    EXPECT_EQ(system.activeCount, 0u);
    EXPECT_EQ(system.nextIndex, 0u);
    EXPECT_EQ(system.emitCount, 0u);
    EXPECT_EQ(system.acceleration.y, -9.8f);
    EXPECT_EQ(system.particles[1999].life, 0.0f);
    EXPECT_EQ(system.particles[1999].birthTime, 0.0f);
    system.Configure(10, Vector3(0.1f, -0.2f, -0.1f), nullptr);
    EXPECT_EQ(system.emitCount, 10u);
    EXPECT_EQ(system.acceleration.x, 0.1f);
    EXPECT_EQ(system.acceleration.z, -0.1f);
}

TEST(ParticleSystem, CountsAndTheRingAfterEmits) {
    struct Case {
        int emits;
        std::uint32_t active, next;
    } cases[] = {{0, 0, 0},      {1, 10, 10},     {2, 20, 20},     {199, 1990, 1990},
                 {200, 2000, 0}, {201, 2000, 10}, {202, 2000, 20}, {400, 2000, 0}};
    for (const Case& c : cases) {
        ParticleSystem system(2000, 10, nullptr);
        for (int i = 0; i < c.emits; ++i)
            system.Emit(0.2f * static_cast<float>(i), Vector3(0.0f));
        EXPECT_EQ(system.activeCount, c.active) << c.emits << " emits";
        EXPECT_EQ(system.nextIndex, c.next) << c.emits << " emits";
    }
}

TEST(ParticleSystem, TheWrappedEmitOverwritesTheOldestSlots) {
    ParticleSystem system(2000, 10, nullptr);
    for (int i = 0; i < 201; ++i)
        system.Emit(static_cast<float>(i), Vector3(static_cast<float>(i), 0, 0));
    for (int slot = 0; slot < 10; ++slot) {
        EXPECT_EQ(system.particles[slot].birthTime, 200.0f) << slot;
        EXPECT_EQ(system.particles[slot].origin.x, 200.0f) << slot;
    }
    EXPECT_EQ(system.particles[10].birthTime, 1.0f);
}

TEST(ParticleSystem, EmitDrawsNineNumbersPerParticleInOrder) {
    ResetStandardRandom(1);
    ParticleSystem system(100, 10, nullptr);
    system.Emit(3.5f, Vector3(1, 2, 3));
    Sequence r;
    for (int slot = 0; slot < 10; ++slot) {
        const int r1 = r.Next(), r2 = r.Next(), r3 = r.Next(), r4 = r.Next(), r5 = r.Next(),
                  r6 = r.Next(), r7 = r.Next(), r8 = r.Next(), r9 = r.Next();
        const double dx = (r1 - r2) * 2.0 / 65535.0, dy = (r3 - r4) / 65535.0,
                     dz = (r5 - r6) / 65535.0;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double speed = r7 / 32767.0;
        const double lifetime = (0.5 + 0.3 * r9 / 32767.0) * (5.0 + 3.0 * r8 / 32767.0);
        const Particle& p = system.particles[slot];
        EXPECT_NEAR(p.velocity.x, dx / length * speed, 1e-5) << slot;
        EXPECT_NEAR(p.velocity.y, dy / length * speed, 1e-5) << slot;
        EXPECT_NEAR(p.velocity.z, dz / length * speed, 1e-5) << slot;
        EXPECT_NEAR(p.lifetime, lifetime, 1e-5) << slot;
        EXPECT_GE(p.lifetime, 2.5f);
        EXPECT_LE(p.lifetime, 6.4f);
        EXPECT_EQ(p.birthTime, 3.5f);
        EXPECT_EQ(p.life, 1.0f);
        EXPECT_EQ(p.origin.z, 3.0f);
    }
    // Exactly ninety numbers were drawn.
    EXPECT_EQ(StandardRandom(), r.Next());
}

Particle& OneParticle(ParticleSystem& system, float lifetime) {
    system.Emit(0.0f, Vector3(1.0f, 2.0f, 3.0f));
    Particle& p = system.particles[0];
    p.velocity = Vector3(1.0f, 0.0f, 0.0f);
    p.lifetime = lifetime;
    return p;
}

TEST(ParticleSystem, AdvanceMovesAlongTheEasedPath) {
    struct Case {
        float age;
    } cases[] = {{0.0f}, {0.5f}, {1.0f}, {2.5f}};
    for (const Case& c : cases) {
        ParticleSystem system(4, 1, nullptr);  // gravity (0, -9.8, 0)
        Particle& p = OneParticle(system, 5.0f);
        system.Advance(c.age);
        const double a = c.age;
        const double k = 0.308642 * (1.0 - std::exp(-1.8 * a));
        EXPECT_NEAR(p.position.x, 1.0 + k * a, 1e-4) << a;
        EXPECT_NEAR(p.position.y, 2.0 - 9.8 * a + k * (-9.8 * a * a), 1e-4) << a;
        EXPECT_NEAR(p.position.z, 3.0, 1e-5) << a;
        EXPECT_EQ(p.life, 1.0f) << a;
    }
}

TEST(ParticleSystem, LifeFadesDuringTheSecondAfterItsLifetime) {
    struct Case {
        float age, life;
        std::uint32_t alpha;
        float half;
    } cases[] = {{3.0f, 1.0f, 255, 0.2f},
                 {3.25f, 0.75f, 191, 0.15f},
                 {3.5f, 0.5f, 127, 0.1f},
                 {3.9f, 0.1f, 25, 0.02f},
                 {4.0f, 0.0f, 0, 0.0f}};
    for (const Case& c : cases) {
        ParticleSystem system(4, 1, nullptr);
        Particle& p = OneParticle(system, 3.0f);
        system.Advance(c.age);
        EXPECT_NEAR(p.life, c.life, 1e-6f) << c.age;
        D3DLVERTEX quad[4];
        BuildParticleQuad(p.life, quad);
        EXPECT_EQ(quad[0].color >> 24, c.alpha) << c.age;
        EXPECT_EQ(quad[0].color & 0x00FFFFFF, 0x00FFFFFFu);
        EXPECT_NEAR(quad[1].x, c.half, 1e-6f) << c.age;
        EXPECT_NEAR(quad[1].y, c.half, 1e-6f) << c.age;
        EXPECT_NEAR(quad[2].x, -c.half, 1e-6f) << c.age;
        EXPECT_NEAR(quad[2].y, -c.half, 1e-6f) << c.age;
        EXPECT_EQ(quad[3].tu, 1.0f);
        EXPECT_EQ(quad[3].tv, 1.0f);
    }
}

TEST(ParticleSystem, ADeadParticleIsNotMovedAgain) {
    struct Case {
        float life;
        bool moves;
    } cases[] = {{-0.5f, false}, {0.0f, false}, {0.01f, true}};
    for (const Case& c : cases) {
        ParticleSystem system(4, 1, nullptr);
        Particle& p = OneParticle(system, 3.0f);
        p.life = c.life;
        p.position = Vector3(7.0f, 7.0f, 7.0f);
        system.Advance(1.0f);
        EXPECT_EQ(p.position.x != 7.0f, c.moves) << c.life;
        EXPECT_EQ(p.life, c.life);
    }
}

TEST(ParticleSystem, AdvanceLeavesSlotsBeyondTheActiveCount) {
    ParticleSystem system(4, 1, nullptr);
    system.Emit(0.0f, Vector3(0.0f));
    system.particles[1].life = 1.0f;
    system.particles[1].position = Vector3(5.0f, 5.0f, 5.0f);
    system.Advance(1.0f);
    EXPECT_EQ(system.particles[1].position.x, 5.0f);
    EXPECT_NE(system.particles[0].position.y, 0.0f);
}

// ------------------------------------------------------------ on the real device

TEST(ParticlesOnDevice, DrawsLivingSlotsOnlyAndNeverTheDeadOrInactive) {
    RealDevice d;
    ASSERT_TRUE(d.ok()) << d.failure();
    IDirect3DDevice7* device = d.device;
    D3DMATRIX view = ToD3DMatrix(IdentityMatrix());
    D3DMATRIX projection = ToD3DMatrix(ProjectionMatrix(90.0f, 1.0f, 100.0f, 0.75f));
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
    ParticleSystem system(4, 3, nullptr);
    system.Emit(0.0f, Vector3(0.0f));
    // Slot 0 lives left of centre, slot 1 is dead at the centre, slot 2 lives on
    // the right; slot 3 is beyond the active count.
    const float xs[4] = {-1.0f, 0.0f, 1.0f, 0.0f};
    const float lives[4] = {1.0f, -0.5f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        system.particles[i].position = Vector3(xs[i], i == 3 ? 1.0f : 0.0f, 2.0f);
        system.particles[i].life = lives[i];
    }
    d.ClearAll(0x00000000);
    device->BeginScene();
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    system.Draw(IdentityMatrix(), device);
    device->EndScene();
    // Depth 2 with a 90 degree view: one unit is 120 pixels up and across.
    EXPECT_EQ(d.ReadPixel(320 - 120, 240) & 0x00FFFFFF, 0x00FFFFFFu);
    EXPECT_EQ(d.ReadPixel(320 + 120, 240) & 0x00FFFFFF, 0x00FFFFFFu);
    EXPECT_EQ(d.ReadPixel(320, 240) & 0x00FFFFFF, 0u);
    EXPECT_EQ(d.ReadPixel(320, 240 - 120) & 0x00FFFFFF, 0u);
    DWORD alphaOp = 0;
    device->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);
    EXPECT_EQ(alphaOp, static_cast<DWORD>(D3DTOP_SELECTARG1));
}

}  // namespace
