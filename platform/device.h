// Inside the Direct3D objects: IDirect3D7 and IDirect3DDevice7 over the shared
// OpenGL context. The device keeps Direct3D's state tables (what Get* returns)
// and turns them into GL state, a shader variant and its uniforms lazily, at
// the next draw, for the groups that changed.
#pragma once

#include <cstring>
#include <deque>
#include <vector>

#include "platform/d3d7.h"
#include "platform/draw_batch.h"
#include "platform/raster_pacing.h"
#include "platform/shaders.h"
#include "platform/stream_ring.h"
#include "platform/surface.h"

namespace platform {

class Direct3D final : public Counted<IDirect3D7> {
  public:
    explicit Direct3D(DirectDraw* owner);
    ~Direct3D() override;
    HRESULT QueryInterface(REFIID riid, LPVOID* object) override;
    HRESULT EnumZBufferFormats(REFCLSID deviceGuid, LPD3DENUMPIXELFORMATSCALLBACK callback,
                               LPVOID context) override;
    HRESULT CreateDevice(REFCLSID deviceGuid, LPDIRECTDRAWSURFACE7 renderTarget,
                         LPDIRECT3DDEVICE7* device) override;

    DirectDraw* const owner;
};

class Device final : public Counted<IDirect3DDevice7> {
  public:
    explicit Device(Surface* renderTarget);
    ~Device() override;
    bool Ready() const { return ready_; }
    // How the device hands its draws over to the rasteriser (tests turn it
    // on or off to compare).
    RasterPacing& Pacing() { return pacing_; }
    // Hands the draws gathered so far to GL (draw_batch.h).
    void FlushBatch();
    // Before a state the pending draws were drawn with changes.
    template <typename T>
    void FlushIfDiffers(const T& now, const T& next) {
        if (std::memcmp(&now, &next, sizeof(T)) != 0)
            FlushBatch();
    }

    HRESULT QueryInterface(REFIID riid, LPVOID* object) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD rectCount, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                  DWORD stencil) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                 LPDWORD value) override;
    HRESULT SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture) override;
    HRESULT GetTexture(DWORD stage, LPDIRECTDRAWSURFACE7* texture) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override;
    HRESULT SetMaterial(LPD3DMATERIAL7 material) override;
    HRESULT GetMaterial(LPD3DMATERIAL7 material) override;
    HRESULT SetLight(DWORD index, LPD3DLIGHT7 light) override;
    HRESULT GetLight(DWORD index, LPD3DLIGHT7 light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT SetViewport(LPD3DVIEWPORT7 viewport) override;
    HRESULT GetViewport(LPD3DVIEWPORT7 viewport) override;
    HRESULT SetClipPlane(DWORD index, D3DVALUE* plane) override;
    HRESULT GetClipPlane(DWORD index, D3DVALUE* plane) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                          DWORD flags) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices,
                                 DWORD vertexCount, LPWORD indices, DWORD indexCount,
                                 DWORD flags) override;
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override;
    HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE7* target) override;
    HRESULT SetRenderTarget(LPDIRECTDRAWSURFACE7 target, DWORD flags) override;
    HRESULT GetCaps(LPD3DDEVICEDESC7 desc) override;

    // The state tables as they stand, set aside and put back (what a
    // checkpoint of the show keeps; device_checkpoint.cpp). The textures and
    // the render target are held while kept.
    struct States;
    void SaveStates(States* states);
    void RestoreStates(const States& states);
    // GL's bindings and switches were changed behind the device's back: all of
    // them are sent again at the next draw.
    void ForgetGlState();

  private:
    struct VertexLayout {
        DWORD fvf = 0;
        GLuint vertexArray = 0;
        GLsizei stride = 0;
        int texCoordOffset = -1;
        bool matrixIndex = false;  // each vertex followed by its matrix index
    };
    struct Light {
        D3DLIGHT7 light{};
        bool set = false;
        bool enabled = false;
    };

    void SetDefaultStates();
    // matrixIndex: the widened vertices of merged draws (draw_batch.h).
    const VertexLayout* LayoutFor(DWORD fvf, bool matrixIndex = false);
    GLuint StreamVertices(const void* data, size_t bytes, GLsizei stride, GLint* first);
    GLintptr StreamIndices(const WORD* indices, size_t count);
    // Draws indexed vertices that start at vertex first of the ring; false when
    // the indices cannot be streamed.
    bool DrawIndexed(GLenum mode, const WORD* indices, DWORD count, GLint first);
    // False when the variant the states need cannot be built.
    bool Prepare(const VertexLayout& layout);
    void ApplyRenderStates();
    bool DepthTestNeeded(Surface* zbuffer);
    void ApplyViewport();
    void ComputeWorldView();
    void ComputeNormalMatrix();
    void ComputeClipPlanes();
    void ComputeLights();
    void ComputeMaterial();
    void ApplyStage();
    void ApplySampler();
    void SelectProgram(DWORD fvf);
    void UploadUniforms();
    // A new stamp for a group whose values changed.
    void Stamp(UniformGroup group);
    HRESULT Submit(D3DPRIMITIVETYPE type, DWORD fvf, const uint8_t* vertices, DWORD vertexCount,
                   const WORD* indices, DWORD indexCount);
    // Hands one draw of the vertex ring's kind to GL, or to the pending batch.
    HRESULT Emit(GLenum mode, const VertexLayout& layout, const uint8_t* vertices,
                 DWORD vertexCount, const WORD* indices, DWORD indexCount);
    // Takes the draw into the pending batch (flushing one it cannot join);
    // false when it is to be drawn alone.
    bool Merge(GLenum mode, const VertexLayout& layout, const uint8_t* vertices, DWORD vertexCount,
               const WORD* indices, DWORD indexCount);
    // Whether GL surely clips none of the draw's vertices (world x view
    // brought up to date first).
    bool SurelyUnclipped(const VertexLayout& layout, const uint8_t* vertices, DWORD vertexCount);
    // The batched variant of the current program, with its uniforms sent.
    bool UseBatchedProgram();
    void DrawGathered(const VertexLayout& layout);
    // With WRAP0 the triangles are written out one by one with their texture
    // coordinates moved the short way round; so are flat-shaded triangles where
    // GL takes the last vertex's colour, with Direct3D's first vertex last.
    HRESULT SubmitTriangles(D3DPRIMITIVETYPE type, const VertexLayout& layout,
                            const uint8_t* vertices, DWORD vertexCount, const WORD* indices,
                            DWORD indexCount);

    Surface* target_;
    Surface* textures_[D3DMAXTEXTURESTAGES] = {};
    DWORD renderStates_[D3DRENDERSTATE_COUNT] = {};
    DWORD stageStates_[D3DMAXTEXTURESTAGES][D3DTSS_COUNT] = {};
    D3DMATRIX world_{}, view_{}, projection_{};
    D3DMATERIAL7 material_{};
    D3DVIEWPORT7 viewport_{};
    std::vector<Light> lights_;
    D3DVALUE clipPlanes_[D3DMAXUSERCLIPPLANES][4] = {};
    bool inScene_ = false;

    // Which groups must reach GL before the next draw.
    enum Dirty : unsigned {
        kDirtyRenderStates = 1u << 0,
        kDirtyViewport = 1u << 1,
        kDirtyWorldView = 1u << 2,
        kDirtyProjection = 1u << 3,
        kDirtyLights = 1u << 4,
        kDirtyLighting = 1u << 5,
        kDirtyStage = 1u << 6,
        kDirtySampler = 1u << 7,
        kDirtyClipPlanes = 1u << 8,
        kDirtyAll = 0xFFFFFFFFu,
    };
    unsigned dirty_ = kDirtyAll;
    DWORD lastFvf_ = 0xFFFFFFFFu;
    GLuint lastFramebuffer_ = 0xFFFFFFFFu;
    uint64_t seenDepthAttachments_ = 0;  // Surface::DepthAttachments() when last applied

    // The values of each uniform group as last computed, and their stamps
    // (unique across devices, so a program shared by the context knows whether
    // it holds exactly these values).
    struct ViewportValues {
        float screen[4];
        float pixelOffset[2];
    } viewportValues_{};
    float worldView_[16] = {}, normalMatrix_[9] = {};
    bool normalMatrixStale_ = true;
    float cameraClipPlanes_[kMaxClipPlanes][4] = {};
    struct LightValues {
        int count;
        uint8_t type[kMaxLights];
        float position[kMaxLights][4], direction[kMaxLights][4];
        float diffuse[kMaxLights][4], specular[kMaxLights][4], ambient[kMaxLights][4];
        float attenuation[kMaxLights][4], spot[kMaxLights][2];
    } lightValues_{};
    float globalAmbient_[4] = {};
    struct StageValues {
        float factor[4];
        float key[3];
        float alphaRef;
    } stageValues_{};
    uint64_t stamps_[kGroupCount] = {};

    bool ready_ = false;
    bool keyDirty_ = true;
    ShaderProgram* program_ = nullptr;
    ProgramKey key_;
    // A deque: draws hold a layout while a flush may add another.
    std::deque<VertexLayout> layouts_;
    StreamRing vertexRing_, indexRing_;
    RasterPacing pacing_;
    DrawBatch batch_;
    GLuint sampler_ = 0;
    GLenum polygonMode_ = gl::kPolygonFill;
    std::vector<uint8_t> scratch_;   // WRAP0 expansion, kept between draws
    std::vector<uint32_t> rebased_;  // indices moved by their base vertex (GL ES)
};

// Every device of this layer alive, so that a device handed in from outside
// can be told from another implementation's.
std::vector<Device*>& LiveDevices();

struct Device::States {
    Surface* target = nullptr;
    Surface* textures[D3DMAXTEXTURESTAGES] = {};
    DWORD renderStates[D3DRENDERSTATE_COUNT] = {};
    DWORD stageStates[D3DMAXTEXTURESTAGES][D3DTSS_COUNT] = {};
    D3DMATRIX world{}, view{}, projection{};
    D3DMATERIAL7 material{};
    D3DVIEWPORT7 viewport{};
    std::vector<Light> lights;
    D3DVALUE clipPlanes[D3DMAXUSERCLIPPLANES][4] = {};

    States() = default;
    States(const States&) = delete;
    States& operator=(const States&) = delete;
    ~States() { Drop(); }
    // Lets go of the surfaces held.
    void Drop();
};

}  // namespace platform
