// A ring of sprite particles sprayed from points: each Emit starts emitCount
// particles at a point with random velocities and lifetimes, overwriting the
// oldest slots once the ring is full. Times are part time in seconds.
//
// The random velocities and lifetimes come from StandardRandom, nine draws per
// particle in a fixed order, so a run always sprays the same particles.
#pragma once

#include <cstdint>

#include "math/matrix.h"
#include "math/vector.h"
#include "platform/d3d7.h"

struct Particle {
    Vector3 velocity;
    Vector3 origin;
    Vector3 position;
    float birthTime;  // seconds
    float life;       // 1 while young, then down to 0 in the second after lifetime
    float lifetime;   // seconds
};

class ParticleSystem {
  public:
    // capacity zeroed slots, allocated once here.
    ParticleSystem(std::uint32_t capacity, std::uint32_t emitCount, IDirectDrawSurface7* texture);
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    void Configure(std::uint32_t newEmitCount, const Vector3& newAcceleration,
                   IDirectDrawSurface7* newTexture);
    // emitCount new particles at point, born at time.
    void Emit(float time, const Vector3& point);
    // Moves every living particle to where it is at time and fades the old ones.
    void Advance(float time);
    // One camera-facing quad per particle with life 0 or more, sized and faded by
    // its life; blend and depth states are the caller's.
    void Draw(const Matrix4& billboard, IDirect3DDevice7* device);

    Particle* particles;
    std::uint32_t capacity;
    IDirectDrawSurface7* texture;
    std::uint32_t activeCount;
    std::uint32_t emitCount;
    std::uint32_t nextIndex;
    Vector3 acceleration;
};

// The strip quad a particle of the given life draws: half-size 0.2 life, white
// with alpha trunc(255 life).
void BuildParticleQuad(float life, D3DLVERTEX quad[4]);
