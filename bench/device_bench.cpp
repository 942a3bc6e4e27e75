// Cost of typical frames on the real Direct3D device (whatever GL the machine
// has; Mesa's llvmpipe on machines without a GPU). Every frame clears, draws and
// then locks the back buffer, which reads the picture back and so waits until
// it is finished: a deferred rasteriser would otherwise report only the cost of
// queueing the draws. BM_Readback prices that read on its own. BM_ShowPart
// draws the show's own parts with the show's data (run from the build folder,
// or with LOCKSTEP_DATA set; without data the parts draw what they can).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "math/matrix.h"
#include "parts/show_parts.h"
#include "tests/support/real_device.h"
#include "textures/texture_registry.h"

namespace {

using test_support::RealDevice;

constexpr int kSprites = 1000;

void SetMatrix(IDirect3DDevice7* device, D3DTRANSFORMSTATETYPE state, const Matrix4& m) {
    D3DMATRIX d3d = ToD3DMatrix(m);
    device->SetTransform(state, &d3d);
}

// A square texture of 32-bit texels; keyed textures carry a black source key.
IDirectDrawSurface7* MakeTexture(IDirectDraw7* ddraw, DWORD size, bool keyed,
                                 uint32_t (*texel)(float u, float v)) {
    DDSURFACEDESC2 desc;
    RealDevice::Clear(&desc);
    desc.dwFlags =
        DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | (keyed ? DDSD_CKSRCBLT : 0);
    desc.dwWidth = size;
    desc.dwHeight = size;
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    desc.ddpfPixelFormat.dwRGBBitCount = 32;
    desc.ddpfPixelFormat.dwRBitMask = 0x00FF0000;
    desc.ddpfPixelFormat.dwGBitMask = 0x0000FF00;
    desc.ddpfPixelFormat.dwBBitMask = 0x000000FF;
    desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    IDirectDrawSurface7* texture = nullptr;
    if (FAILED(ddraw->CreateSurface(&desc, &texture, nullptr)) || texture == nullptr)
        return nullptr;
    DDSURFACEDESC2 locked;
    RealDevice::Clear(&locked);
    if (FAILED(texture->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) {
        texture->Release();
        return nullptr;
    }
    for (DWORD y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.lpSurface) +
                                                y * static_cast<DWORD>(locked.lPitch));
        for (DWORD x = 0; x < size; ++x)
            row[x] = texel((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                           (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
    }
    texture->Unlock(nullptr);
    return texture;
}

uint32_t Glow(float u, float v) {
    const float du = u - 0.5f, dv = v - 0.5f;
    const float d = std::sqrt(du * du + dv * dv) * 2.0f;
    const auto level = static_cast<uint32_t>(255.0f * std::fmax(0.0f, 1.0f - d));
    return 0xFF000000u | level << 16 | level << 8 | level;
}

uint32_t Checker(float u, float v) {
    const bool on = (static_cast<int>(u * 8.0f) + static_cast<int>(v * 8.0f)) % 2 == 0;
    return on ? 0xFFC08040u : 0xFF000000u;  // black is the key
}

// The device, a glow and a keyed checker texture, and the show's filter set-up
// (anisotropic at 2, which the show sets for everything).
struct Bench {
    RealDevice d;
    IDirectDrawSurface7* glow = nullptr;
    IDirectDrawSurface7* checker = nullptr;

    Bench() {
        if (!d.ok())
            return;
        glow = MakeTexture(d.directDraw, 64, false, Glow);
        checker = MakeTexture(d.directDraw, 128, true, Checker);
        IDirect3DDevice7* device = d.device;
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_ANISOTROPIC);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_ANISOTROPIC);
        device->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, 2);
        SetMatrix(device, D3DTRANSFORMSTATE_VIEW,
                  LookAtMatrix(Vector3(0.0f, 0.0f, -10.0f), Vector3(0.0f, 0.0f, 20.0f), 0.0f));
        SetMatrix(device, D3DTRANSFORMSTATE_PROJECTION,
                  ProjectionMatrix(45.0f, 0.5f, 1000.0f, 0.7f));
        SetMatrix(device, D3DTRANSFORMSTATE_WORLD, IdentityMatrix());
    }
    ~Bench() {
        if (glow != nullptr)
            glow->Release();
        if (checker != nullptr)
            checker->Release();
    }
    bool ok() const { return d.ok() && glow != nullptr && checker != nullptr; }

    // Waits for the frame by reading it back, as a still or a pixel test does.
    void Finish(benchmark::State& state) {
        DDSURFACEDESC2 desc;
        RealDevice::Clear(&desc);
        if (FAILED(d.back->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
            state.SkipWithError("Lock failed");
            return;
        }
        benchmark::DoNotOptimize(*static_cast<const uint32_t*>(desc.lpSurface));
        d.back->Unlock(nullptr);
    }
};

// The first frames of a new state compile shaders and the rasteriser's own
// code for them; a few frames before timing keep that out of the figures.
template <typename Frame>
void Warm(Frame& frame) {
    for (int i = 0; i < 3; ++i)
        frame();
}

std::unique_ptr<Bench> MakeBench(benchmark::State& state) {
    auto bench = std::make_unique<Bench>();
    if (!bench->ok())
        state.SkipWithError(bench->d.ok() ? "no textures" : bench->d.failure().c_str());
    return bench;
}

// The letters part's lattice: 1000 glow sprites of about 40 pixels in one
// DrawPrimitive of 6000 untransformed lit vertices, added (SRCALPHA, ONE)
// without depth writes, plus a few lines without a texture.
void BM_SpriteLattice(benchmark::State& state) {
    auto bench = MakeBench(state);
    if (!bench->ok())
        return;
    IDirect3DDevice7* device = bench->d.device;
    std::vector<D3DLVERTEX> sprites(kSprites * 6);
    for (int i = 0; i < kSprites; ++i) {
        const float x = static_cast<float>(i % 10) - 4.5f;
        const float y = static_cast<float>((i / 10) % 10) - 4.5f;
        const float z = static_cast<float>(i / 100) * 1.5f + 2.0f;
        const float s = 0.4f;
        const D3DCOLOR c = 0x80FFFFFFu;
        D3DLVERTEX* q = &sprites[static_cast<size_t>(i) * 6];
        q[0] = D3DLVERTEX(D3DVECTOR{x - s, y + s, z}, c, 0, 0, 0);
        q[1] = D3DLVERTEX(D3DVECTOR{x + s, y + s, z}, c, 0, 1, 0);
        q[2] = D3DLVERTEX(D3DVECTOR{x - s, y - s, z}, c, 0, 0, 1);
        q[3] = D3DLVERTEX(D3DVECTOR{x + s, y + s, z}, c, 0, 1, 0);
        q[4] = D3DLVERTEX(D3DVECTOR{x + s, y - s, z}, c, 0, 1, 1);
        q[5] = D3DLVERTEX(D3DVECTOR{x - s, y - s, z}, c, 0, 0, 1);
    }
    D3DLVERTEX lines[64];
    for (int i = 0; i < 64; ++i)
        lines[i] = D3DLVERTEX(D3DVECTOR{std::cos(static_cast<float>(i)) * 4.0f,
                                        std::sin(static_cast<float>(i)) * 3.0f, 5.0f},
                              0x60FFFFFFu, 0, 0, 0);
    auto frame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        device->SetTexture(0, nullptr);
        device->DrawPrimitive(D3DPT_LINELIST, D3DFVF_LVERTEX, lines, 64, 0);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        device->SetTexture(0, bench->glow);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, sprites.data(),
                              static_cast<DWORD>(sprites.size()), 0);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->EndScene();
        bench->Finish(state);
    };
    Warm(frame);
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_SpriteLattice)->Unit(benchmark::kMillisecond)->UseRealTime();

// 60 small textured quads, each its own DrawPrimitive with its own world matrix.
void BM_WorldQuads(benchmark::State& state) {
    auto bench = MakeBench(state);
    if (!bench->ok())
        return;
    IDirect3DDevice7* device = bench->d.device;
    D3DLVERTEX quad[4] = {
        D3DLVERTEX(D3DVECTOR{-0.5f, 0.5f, 0}, 0xFFFFFFFFu, 0, 0, 0),
        D3DLVERTEX(D3DVECTOR{0.5f, 0.5f, 0}, 0xFFFFFFFFu, 0, 1, 0),
        D3DLVERTEX(D3DVECTOR{-0.5f, -0.5f, 0}, 0xFFFFFFFFu, 0, 0, 1),
        D3DLVERTEX(D3DVECTOR{0.5f, -0.5f, 0}, 0xFFFFFFFFu, 0, 1, 1),
    };
    auto frame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetTexture(0, bench->glow);
        for (int i = 0; i < 60; ++i) {
            const float a = static_cast<float>(i) * 0.3f;
            Matrix4 world = Multiply(RotationMatrix(a, a * 0.5f, 0.0f),
                                     TranslationMatrix(static_cast<float>(i % 10) - 4.5f,
                                                       static_cast<float>(i / 10) - 2.5f, 6.0f));
            SetMatrix(device, D3DTRANSFORMSTATE_WORLD, world);
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, quad, 4, 0);
        }
        SetMatrix(device, D3DTRANSFORMSTATE_WORLD, IdentityMatrix());
        device->EndScene();
        bench->Finish(state);
    };
    Warm(frame);
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_WorldQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four full-screen pre-transformed quads: a textured opaque background, an
// additive textured layer, a darkening multiply and an alpha fade.
void BM_Overlays(benchmark::State& state) {
    auto bench = MakeBench(state);
    if (!bench->ok())
        return;
    IDirect3DDevice7* device = bench->d.device;
    auto quad = [](D3DTLVERTEX* q, D3DCOLOR c) {
        q[0] = D3DTLVERTEX(D3DVECTOR{0, 480, 0.5f}, 0.5f, c, 0, 0, 1);
        q[1] = D3DTLVERTEX(D3DVECTOR{0, 0, 0.5f}, 0.5f, c, 0, 0, 0);
        q[2] = D3DTLVERTEX(D3DVECTOR{640, 480, 0.5f}, 0.5f, c, 0, 1, 1);
        q[3] = D3DTLVERTEX(D3DVECTOR{640, 0, 0.5f}, 0.5f, c, 0, 1, 0);
    };
    D3DTLVERTEX opaque[4], added[4], dark[4], fade[4];
    quad(opaque, 0xFFFFFFFFu);
    quad(added, 0x80FFFFFFu);
    quad(dark, 0xFF808080u);
    quad(fade, 0x60FFFFFFu);
    auto frame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        device->SetTexture(0, bench->checker);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, opaque, 4, 0);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        device->SetTexture(0, bench->glow);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, added, 4, 0);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCCOLOR);
        device->SetTexture(0, nullptr);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, dark, 4, 0);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, fade, 4, 0);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
        device->EndScene();
        bench->Finish(state);
    };
    Warm(frame);
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_Overlays)->Unit(benchmark::kMillisecond)->UseRealTime();

// A lit, textured sphere of 122 x 122 = 14884 vertices (one indexed draw),
// a point and a directional light, specular on.
void BM_LitMesh(benchmark::State& state) {
    auto bench = MakeBench(state);
    if (!bench->ok())
        return;
    IDirect3DDevice7* device = bench->d.device;
    constexpr int kSide = 122;
    std::vector<D3DVERTEX> vertices;
    vertices.reserve(kSide * kSide);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            const float theta = 3.14159265f * static_cast<float>(r) / (kSide - 1);
            const float phi = 6.2831853f * static_cast<float>(c) / (kSide - 1);
            const D3DVECTOR n{std::sin(theta) * std::cos(phi), std::cos(theta),
                              std::sin(theta) * std::sin(phi)};
            vertices.emplace_back(D3DVECTOR{n.x * 4.0f, n.y * 4.0f, n.z * 4.0f}, n,
                                  static_cast<float>(c) / 16.0f, static_cast<float>(r) / 16.0f);
        }
    std::vector<WORD> indices;
    for (int r = 0; r + 1 < kSide; ++r)
        for (int c = 0; c + 1 < kSide; ++c) {
            const auto i = static_cast<WORD>(r * kSide + c);
            const WORD quad[6] = {i,
                                  static_cast<WORD>(i + 1),
                                  static_cast<WORD>(i + kSide),
                                  static_cast<WORD>(i + 1),
                                  static_cast<WORD>(i + kSide + 1),
                                  static_cast<WORD>(i + kSide)};
            indices.insert(indices.end(), quad, quad + 6);
        }
    D3DMATERIAL7 material = {};
    material.diffuse = D3DCOLORVALUE{1.0f, 0.9f, 0.8f, 1.0f};
    material.ambient = D3DCOLORVALUE{0.2f, 0.2f, 0.2f, 1.0f};
    material.specular = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    material.power = 20.0f;
    D3DLIGHT7 point = {};
    point.dltType = D3DLIGHT_POINT;
    point.dcvDiffuse = D3DCOLORVALUE{1.0f, 0.8f, 0.6f, 1.0f};
    point.dcvSpecular = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    point.dvPosition = D3DVECTOR{-6.0f, 5.0f, -6.0f};
    point.dvRange = 100.0f;
    point.dvAttenuation0 = 1.0f;
    D3DLIGHT7 sun = {};
    sun.dltType = D3DLIGHT_DIRECTIONAL;
    sun.dcvDiffuse = D3DCOLORVALUE{0.3f, 0.3f, 0.5f, 1.0f};
    sun.dvDirection = D3DVECTOR{1.0f, -1.0f, 1.0f};
    device->SetLight(0, &point);
    device->SetLight(1, &sun);
    float angle = 0.0f;
    auto frame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
        device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
        device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFF202020u);
        device->SetMaterial(&material);
        device->LightEnable(0, TRUE);
        device->LightEnable(1, TRUE);
        device->SetTexture(0, bench->checker);
        angle += 0.02f;
        SetMatrix(device, D3DTRANSFORMSTATE_WORLD,
                  Multiply(RotationMatrix(angle, 0.3f, 0.0f), TranslationMatrix(0, 0, 4.0f)));
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, vertices.data(),
                                     static_cast<DWORD>(vertices.size()), indices.data(),
                                     static_cast<DWORD>(indices.size()), 0);
        device->LightEnable(0, FALSE);
        device->LightEnable(1, FALSE);
        device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, FALSE);
        device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
        SetMatrix(device, D3DTRANSFORMSTATE_WORLD, IdentityMatrix());
        device->EndScene();
        bench->Finish(state);
    };
    Warm(frame);
    for (auto _ : state)
        frame();
    state.counters["vertices"] = static_cast<double>(vertices.size());
}
BENCHMARK(BM_LitMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

// A colour-keyed texture over the whole screen with an alpha test, the way
// the show draws its cut-out pictures.
void BM_ColourKey(benchmark::State& state) {
    auto bench = MakeBench(state);
    if (!bench->ok())
        return;
    IDirect3DDevice7* device = bench->d.device;
    D3DTLVERTEX q[4] = {
        D3DTLVERTEX(D3DVECTOR{0, 480, 0.5f}, 0.5f, 0xFFFFFFFFu, 0, 0, 2),
        D3DTLVERTEX(D3DVECTOR{0, 0, 0.5f}, 0.5f, 0xFFFFFFFFu, 0, 0, 0),
        D3DTLVERTEX(D3DVECTOR{640, 480, 0.5f}, 0.5f, 0xFFFFFFFFu, 0, 2, 2),
        D3DTLVERTEX(D3DVECTOR{640, 0, 0.5f}, 0.5f, 0xFFFFFFFFu, 0, 2, 0),
    };
    auto frame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060u, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER);
        device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 8);
        device->SetTexture(0, bench->checker);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, q, 4, 0);
        device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, FALSE);
        device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, FALSE);
        device->EndScene();
        bench->Finish(state);
    };
    Warm(frame);
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_ColourKey)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading one 640 x 480 frame back; the Clear before it marks the frame drawn
// again, so this is a clear and a read.
void BM_Readback(benchmark::State& state) {
    auto bench = MakeBench(state);
    if (!bench->ok())
        return;
    IDirect3DDevice7* device = bench->d.device;
    auto frame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0);
        bench->Finish(state);
    };
    Warm(frame);
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_Readback)->Unit(benchmark::kMillisecond)->UseRealTime();

// One show part on its own, loaded with its data, at a time inside its window:
// update and render, as the show does each frame, then the readback.
struct PartFrame {
    int part;
    float time;
};
constexpr PartFrame kPartFrames[] = {
    {kLetters, 2.0f},    {kLetters, 15.0f},   {kLetters, 28.0f}, {kTitle, 5.0f},
    {kPsycho, 20.0f},    {kMetaballs, 15.0f}, {kLattice, 15.0f}, {kTunnel, 20.0f},
    {kTentacles, 20.0f}, {kFinale, 20.0f},
};
const char* const kPartNames[] = {"letters", "title",  "psycho",    "metaballs",
                                  "lattice", "tunnel", "tentacles", "finale"};
static_assert(std::size(kPartNames) == kShowPartCount, "one name per part");

void BM_ShowPart(benchmark::State& state) {
    const PartFrame& frame = kPartFrames[state.range(0)];
    auto bench = MakeBench(state);
    if (!bench->ok())
        return;
    IDirect3DDevice7* device = bench->d.device;
    const ShowPartOps& part = gShowParts[frame.part];
    part.load(device);
    FrameInfo info = {};
    auto draw = [&] {
        info.PartTime = frame.time;
        part.update(device, &info);
        part.render(device);
        bench->Finish(state);
    };
    Warm(draw);
    for (auto _ : state)
        draw();
    part.release(device);
    ReleaseTextures();
    state.SetLabel(std::string(kPartNames[frame.part]) + " at " +
                   std::to_string(static_cast<int>(frame.time)) + " s");
}
BENCHMARK(BM_ShowPart)
    ->DenseRange(0, static_cast<int>(sizeof kPartFrames / sizeof kPartFrames[0]) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
