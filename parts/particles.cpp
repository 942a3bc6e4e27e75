#include "parts/particles.h"

#include <cmath>

#include "math/random.h"

namespace {

// 1 / 65535 and 1 / 32767: random integers to [-1, 1] differences and [0, 1].
constexpr float kHalfUnit = 0.000015259255f;
constexpr float kUnit = 0.00003051851f;

}  // namespace

ParticleSystem::ParticleSystem(std::uint32_t capacity, std::uint32_t emitCount,
                               IDirectDrawSurface7* texture)
    : particles(new Particle[capacity]()),
      capacity(capacity),
      texture(texture),
      activeCount(0),
      emitCount(emitCount),
      nextIndex(0),
      acceleration(0.0f, -9.8f, 0.0f) {}

ParticleSystem::~ParticleSystem() {
    delete[] particles;
}

void ParticleSystem::Configure(std::uint32_t newEmitCount, const Vector3& newAcceleration,
                               IDirectDrawSurface7* newTexture) {
    emitCount = newEmitCount;
    acceleration = newAcceleration;
    texture = newTexture;
}

void ParticleSystem::Emit(float time, const Vector3& point) {
    if (capacity == 0)
        return;
    activeCount = activeCount + emitCount < capacity ? activeCount + emitCount : capacity;
    for (std::uint32_t i = 0; i < emitCount; ++i) {
        // Each difference takes its left draw first.
        int first = StandardRandom();
        const float dx = static_cast<float>((first - StandardRandom()) * 2) * kHalfUnit;
        first = StandardRandom();
        const float dy = static_cast<float>(first - StandardRandom()) * kHalfUnit;
        first = StandardRandom();
        const float dz = static_cast<float>(first - StandardRandom()) * kHalfUnit;
        const float speed = static_cast<float>(StandardRandom()) * kUnit;
        const float o = 5.0f + static_cast<float>(3 * StandardRandom()) * kUnit;
        const float m = 0.5f + 0.3f * static_cast<float>(StandardRandom()) * kUnit;
        Particle& p = particles[nextIndex];
        p.velocity = Scale(Normalize(Vector3(dx, dy, dz)), speed);
        p.origin = point;
        p.birthTime = time;
        p.life = 1.0f;
        p.lifetime = m * o;
        nextIndex = (nextIndex + 1) % capacity;
    }
}

void ParticleSystem::Advance(float time) {
    for (std::uint32_t i = 0; i < activeCount; ++i) {
        Particle& p = particles[i];
        if (!(p.life > 0.0f))
            continue;
        const float age = time - p.birthTime;
        // The library's exp is double; k is kept as a float.
        const float k =
            static_cast<float>(0.308642f * (1.0 - std::exp(static_cast<double>(-1.8f * age))));
        const Vector3 drift = Add(Scale(age, p.velocity), Scale(age * age, acceleration));
        p.position = Add(Add(p.origin, Scale(age, acceleration)), Scale(k, drift));
        if (age > p.lifetime)
            p.life = p.lifetime + 1.0f - age;
    }
}

void BuildParticleQuad(float life, D3DLVERTEX quad[4]) {
    const float h = 0.2f * life;
    const D3DCOLOR colour =
        (static_cast<D3DCOLOR>(static_cast<int>(255.0f * life)) << 24) | 0x00FFFFFF;
    quad[0] = D3DLVERTEX(D3DVECTOR{-h, h, 0.0f}, colour, 0, 0.0f, 0.0f);
    quad[1] = D3DLVERTEX(D3DVECTOR{h, h, 0.0f}, colour, 0, 1.0f, 0.0f);
    quad[2] = D3DLVERTEX(D3DVECTOR{-h, -h, 0.0f}, colour, 0, 0.0f, 1.0f);
    quad[3] = D3DLVERTEX(D3DVECTOR{h, -h, 0.0f}, colour, 0, 1.0f, 1.0f);
}

void ParticleSystem::Draw(const Matrix4& billboard, IDirect3DDevice7* device) {
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    D3DLVERTEX quad[4];
    for (std::uint32_t i = 0; i < activeCount; ++i) {
        const Particle& p = particles[i];
        if (!(p.life >= 0.0f))
            continue;
        BuildParticleQuad(p.life, quad);
        D3DMATRIX world = ToD3DMatrix(Multiply(billboard, TranslationMatrix(p.position)));
        device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, quad, 4, 0);
    }
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}
