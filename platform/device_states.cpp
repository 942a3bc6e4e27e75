// The state side of IDirect3D7 and IDirect3DDevice7: making and releasing the
// device and recording what its Set* and Get* calls name. Apart from the GL
// objects the device owns, nothing reaches GL here: the drawing side
// (device_gl_states.cpp, device_shader.cpp) turns the recorded states into GL
// state and uniforms at the next draw.
#include "platform/device.h"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// Several frames of the show's busiest part, so a write never waits for the
// frame that last used its bytes.
constexpr size_t kVertexRingBytes = size_t{8} << 20;
// The shift gives 1,048,576 bytes, an eighth of the vertex ring's 8,388,608.
constexpr size_t kIndexRingBytes = size_t{1} << 20;

// The empty braces zero all sixteen elements, so only the diagonal has to be written.
D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

}  // namespace

// ---------------------------------------------------------------- Direct3D

Direct3D::Direct3D(DirectDraw* ddraw) : owner(ddraw) {
    // The reference keeps the DirectDraw object, whose destructor gives up the GL context, alive
    // for as long as this object exists; the destructor here returns it.
    owner->AddRef();
}

Direct3D::~Direct3D() {
    owner->Release();
}

// The Direct3D 7 interface is answered by this object with one more reference. A request for
// IDirectDraw7 is passed to the owner, which fills the pointer and counts the reference on itself.
// For any other id the pointer is cleared before the refusal, so the caller never keeps a stale
// value.
HRESULT Direct3D::QueryInterface(REFIID riid, LPVOID* object) {
    if (object == nullptr)
        return E_INVALIDARG;
    if (riid == IID_IDirect3D7) {
        AddRef();
        *object = static_cast<IDirect3D7*>(this);
        return S_OK;
    }
    if (riid == IID_IDirectDraw7)
        return owner->QueryInterface(riid, object);
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT Direct3D::EnumZBufferFormats(REFCLSID deviceGuid, LPD3DENUMPIXELFORMATSCALLBACK callback,
                                     LPVOID context) {
    LOCKSTEP_TRACE("Direct3D::EnumZBufferFormats");
    if (callback == nullptr)
        return DDERR_INVALIDPARAMS;
    // A depth-only format first, then 24-bit depth with 8-bit stencil: the first
    // format with a stencil channel is the one the show must get.
    for (Format f : {Format::Depth16, Format::Depth24Stencil8}) {
        // The description is a fresh local on each pass, so a callback that wants to keep it must
        // copy it before returning, and a callback that alters it does not disturb the next
        // format.
        DDPIXELFORMAT pf = DescribeFormat(f);
        // Cancelling is how a caller says it has found its format, so the loop ends early and the
        // call still reports success.
        if (callback(&pf, context) == D3DENUMRET_CANCEL)
            break;
    }
    return D3D_OK;
}

// The output pointer is cleared before the other checks, so it is null after every later failure.
// The target must be a surface the device can draw into, and the id must name one of three device
// types; all three lead to the same Device class, so the choice has no further effect here.
HRESULT Direct3D::CreateDevice(REFCLSID deviceGuid, LPDIRECTDRAWSURFACE7 renderTarget,
                               LPDIRECT3DDEVICE7* device) {
    LOCKSTEP_TRACE("Direct3D::CreateDevice(%p)", static_cast<void*>(renderTarget));
    if (device == nullptr)
        return DDERR_INVALIDPARAMS;
    *device = nullptr;
    auto* target = static_cast<Surface*>(renderTarget);
    if (target == nullptr || !target->IsRenderTarget())
        return DDERR_INVALIDPARAMS;
    if (!(deviceGuid == IID_IDirect3DHALDevice) && !(deviceGuid == IID_IDirect3DTnLHalDevice) &&
        !(deviceGuid == IID_IDirect3DRGBDevice))
        return DDERR_INVALIDPARAMS;
    auto* created = new Device(target);
    if (!created->Ready()) {
        // The constructor cannot return an error, so failure shows only in Ready(). Releasing the
        // sole reference destroys the half-usable device, and the destructor then gives back its
        // GL objects and its reference on the target.
        created->Release();
        return DDERR_GENERIC;
    }
    *device = created;
    return D3D_OK;
}

// ---------------------------------------------------------------- device

std::vector<Device*>& LiveDevices() {
    // A function-local static is built on first use, so it exists whenever the first device is
    // made. The list holds plain pointers and owns nothing: the device constructor adds itself and
    // the destructor takes itself out.
    static std::vector<Device*> devices;
    return devices;
}

// The order matters. The target is referenced and the context made current before any GL object is
// created, and SetDefaultStates reads the target's Z-buffer, so target_ must already be set. The
// states must be in place before SelectProgram picks a shader variant from them. Eight light slots
// exist from the start; SetLight and LightEnable add more when needed.
Device::Device(Surface* renderTarget) : target_(renderTarget), lights_(8) {
    LiveDevices().push_back(this);
    target_->AddRef();
    gl::MakeCurrent();
    vertexRing_.Create(kVertexRingBytes, GL_ARRAY_BUFFER);
    indexRing_.Create(kIndexRingBytes, GL_ELEMENT_ARRAY_BUFFER);
    pacing_.Start(gl::SoftwareRenderer());
    glGenSamplers(1, &sampler_);
    world_ = view_ = projection_ = Identity();
    // The first viewport covers the whole target with the full depth range, so a 640x480 target
    // gives x 0 to 640, y 0 to 480 and z 0 to 1.
    viewport_ = D3DVIEWPORT7{0, 0, target_->width, target_->height, 0.0f, 1.0f};
    SetDefaultStates();
    // A variant as the first draws need it, made now so that a GL whose
    // compiler refuses the shaders fails the device's creation, not its draws.
    SelectProgram(D3DFVF_TLVERTEX);
    ready_ = program_ != nullptr;
    // The program chosen above was only a trial with one vertex format, so the key is marked stale
    // and the first real draw makes its own choice.
    keyDirty_ = true;
}

// Teardown runs from use to ownership: pending draws go out while their textures, buffers and
// target still exist, then the GL objects are deleted, and the surface references are dropped
// last.
Device::~Device() {
    std::erase(LiveDevices(), this);
    FlushBatch();
    gl::MakeCurrent();
    gl::StateCache& c = gl::Cache();
    // Everything is unbound through the cache before deletion. GL may hand out a deleted name
    // again, and a cache that still remembered the old name could take the new object for one
    // already bound.
    c.UseProgram(0);
    c.BindVertexArray(0);
    c.BindArrayBuffer(0);
    c.BindSampler(0, 0);
    for (VertexLayout& layout : layouts_)
        glDeleteVertexArrays(1, &layout.vertexArray);
    vertexRing_.Destroy();
    indexRing_.Destroy();
    pacing_.Stop();
    if (sampler_ != 0)
        glDeleteSamplers(1, &sampler_);
    // Polygon mode belongs to the context, which is held by DirectDraw and can outlive this
    // device, so a wireframe or point setting is undone for whoever draws next.
    if (polygonMode_ != gl::kPolygonFill)
        gl::PolygonMode(gl::kPolygonFill);
    for (Surface*& t : textures_)
        if (t != nullptr) {
            t->Release();
            t = nullptr;
        }
    target_->Release();
}

// Writes the arrays directly instead of going through the setters, so nothing is flushed and no
// dirty bit is raised. It relies on target_ being set, and the constructor calls it before the
// first program is selected.
void Device::SetDefaultStates() {
    DWORD* rs = renderStates_;
    rs[D3DRENDERSTATE_ANTIALIAS] = D3DANTIALIAS_NONE;
    rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
    // Depth testing starts enabled only if a Z-buffer is already attached when the device is made.
    // This is decided once: attaching one later does not change the recorded value, and the
    // application must then set it itself.
    rs[D3DRENDERSTATE_ZENABLE] = target_->AttachedZ() != nullptr ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
    rs[D3DRENDERSTATE_ALPHATESTENABLE] = FALSE;
    rs[D3DRENDERSTATE_LASTPIXEL] = TRUE;
    rs[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    rs[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRENDERSTATE_ALPHAREF] = 0;
    rs[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRENDERSTATE_DITHERENABLE] = FALSE;
    rs[D3DRENDERSTATE_ALPHABLENDENABLE] = FALSE;
    rs[D3DRENDERSTATE_FOGENABLE] = FALSE;
    rs[D3DRENDERSTATE_SPECULARENABLE] = FALSE;
    rs[D3DRENDERSTATE_COLORKEYENABLE] = FALSE;
    rs[D3DRENDERSTATE_STENCILENABLE] = FALSE;
    rs[D3DRENDERSTATE_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRENDERSTATE_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRENDERSTATE_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRENDERSTATE_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRENDERSTATE_STENCILREF] = 0;
    // Full masks let every stencil bit take part in the comparison and in writes.
    rs[D3DRENDERSTATE_STENCILMASK] = 0xFFFFFFFFu;
    rs[D3DRENDERSTATE_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRENDERSTATE_WRAP0] = 0;
    rs[D3DRENDERSTATE_CLIPPING] = TRUE;
    rs[D3DRENDERSTATE_LIGHTING] = TRUE;
    rs[D3DRENDERSTATE_AMBIENT] = 0;
    rs[D3DRENDERSTATE_COLORVERTEX] = TRUE;
    rs[D3DRENDERSTATE_LOCALVIEWER] = TRUE;
    rs[D3DRENDERSTATE_NORMALIZENORMALS] = FALSE;
    rs[D3DRENDERSTATE_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRENDERSTATE_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRENDERSTATE_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRENDERSTATE_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRENDERSTATE_CLIPPLANEENABLE] = 0;
    for (DWORD stage = 0; stage < D3DMAXTEXTURESTAGES; ++stage) {
        DWORD* ts = stageStates_[stage];
        // Only stage 0 is active. It multiplies the texture by the current colour, which at the
        // first stage is the diffuse colour: a texel of 0.5 under a diffuse of 0.5 gives 0.25. A
        // disabled colour operation at stage 1 ends the chain there.
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        // Alpha is not multiplied by default: the first argument, the texture's alpha, passes
        // through alone, so diffuse alpha has no effect until the application picks another
        // operation.
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts with the texture coordinate set of its own number, so stage 1 reads
        // set 1.
        ts[D3DTSS_TEXCOORDINDEX] = stage;
        ts[D3DTSS_ADDRESS] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        ts[D3DTSS_BORDERCOLOR] = 0;
        ts[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        ts[D3DTSS_MINFILTER] = D3DTFN_POINT;
        ts[D3DTSS_MIPFILTER] = D3DTFP_NONE;
        // Direct3D passes this bias as the bits of a float, and all bits zero is 0.0.
        ts[D3DTSS_MIPMAPLODBIAS] = 0;
        ts[D3DTSS_MAXMIPLEVEL] = 0;
        ts[D3DTSS_MAXANISOTROPY] = 1;
    }
}

HRESULT Device::QueryInterface(REFIID riid, LPVOID* object) {
    if (object != nullptr)
        *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT Device::BeginScene() {
    LOCKSTEP_TRACE("BeginScene");
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    LOCKSTEP_TRACE("EndScene");
    // Draws still waiting in the batch belong to this scene, so they are sent before it is marked
    // closed.
    FlushBatch();
    inScene_ = false;
    return D3D_OK;
}

// Records one state and marks which part of the GL setup depends on it. The value is readable
// through GetRenderState at once, but reaches GL only at a later draw, when the dirty bits are
// acted on.
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    LOCKSTEP_TRACE("SetRenderState(%u, %u)", static_cast<unsigned>(state), value);
    if (state >= D3DRENDERSTATE_COUNT)
        return DDERR_INVALIDPARAMS;
    // A repeated value returns before the flush, so redundant calls neither break up a batch nor
    // cause states to be worked out again.
    if (renderStates_[state] == value)
        return D3D_OK;
    // Batched draws were submitted under the old value, so they must go out before it is
    // overwritten.
    FlushBatch();
    renderStates_[state] = value;
    switch (state) {
        case D3DRENDERSTATE_LIGHTING:
        case D3DRENDERSTATE_AMBIENT:
        case D3DRENDERSTATE_COLORVERTEX:
        case D3DRENDERSTATE_LOCALVIEWER:
        case D3DRENDERSTATE_NORMALIZENORMALS:
        case D3DRENDERSTATE_DIFFUSEMATERIALSOURCE:
        case D3DRENDERSTATE_SPECULARMATERIALSOURCE:
        case D3DRENDERSTATE_AMBIENTMATERIALSOURCE:
        case D3DRENDERSTATE_EMISSIVEMATERIALSOURCE:
            dirty_ |= kDirtyLighting;
            break;
        case D3DRENDERSTATE_SPECULARENABLE:
            // Specular affects two things, the lighting sum and the colour that the stage
            // produces, so both groups are marked.
            dirty_ |= kDirtyLighting | kDirtyStage;
            break;
        case D3DRENDERSTATE_SHADEMODE:
        case D3DRENDERSTATE_COLORKEYENABLE:
        case D3DRENDERSTATE_TEXTUREFACTOR:
        case D3DRENDERSTATE_ALPHATESTENABLE:
        case D3DRENDERSTATE_ALPHAFUNC:
        case D3DRENDERSTATE_ALPHAREF:
            // Alpha test, colour key and texture factor are grouped with the texture stage, not
            // with the general render states.
            dirty_ |= kDirtyStage;
            break;
        case D3DRENDERSTATE_CLIPPLANEENABLE:
            dirty_ |= kDirtyRenderStates;
            break;
        case D3DRENDERSTATE_WRAP0:
            break;  // read at submission
        default:
            dirty_ |= kDirtyRenderStates;
            break;
    }
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) {
    if (state >= D3DRENDERSTATE_COUNT || value == nullptr)
        return DDERR_INVALIDPARAMS;
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
    LOCKSTEP_TRACE("SetTextureStageState(%u, %u, %u)", stage, static_cast<unsigned>(state), value);
    if (stage >= D3DMAXTEXTURESTAGES || state >= D3DTSS_COUNT)
        return DDERR_INVALIDPARAMS;
    // Only stage 0 changes flush the batch or raise dirty bits. Values for higher stages are
    // stored so that GetTextureStageState can return them.
    if (stage == 0)
        FlushBatch();
    stageStates_[stage][state] = value;
    // The combined address state overwrites both axes. With U at mirror and V at wrap, setting it
    // to clamp leaves both at clamp. The reverse does not hold: setting U alone leaves the
    // combined value as it was.
    if (state == D3DTSS_ADDRESS) {
        stageStates_[stage][D3DTSS_ADDRESSU] = value;
        stageStates_[stage][D3DTSS_ADDRESSV] = value;
    }
    if (stage != 0)
        return D3D_OK;
    switch (state) {
        case D3DTSS_ADDRESS:
        case D3DTSS_ADDRESSU:
        case D3DTSS_ADDRESSV:
            dirty_ |= kDirtyStage | kDirtySampler;  // the colour key wraps by them too
            break;
        case D3DTSS_MAGFILTER:
        case D3DTSS_MINFILTER:
        case D3DTSS_BORDERCOLOR:
        case D3DTSS_MAXANISOTROPY:
            dirty_ |= kDirtySampler;
            break;
        default:
            dirty_ |= kDirtyStage;
            break;
    }
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, LPDWORD value) {
    if (stage >= D3DMAXTEXTURESTAGES || state >= D3DTSS_COUNT || value == nullptr)
        return DDERR_INVALIDPARAMS;
    *value = stageStates_[stage][state];
    return D3D_OK;
}

// The device holds one reference for each bound stage, until the texture is replaced or the device
// is destroyed. A null texture unbinds the stage, while a surface with no GL texture is refused
// and the old binding stays.
HRESULT Device::SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture) {
    LOCKSTEP_TRACE("SetTexture(%u, %p)", stage, static_cast<void*>(texture));
    if (stage >= D3DMAXTEXTURESTAGES)
        return DDERR_INVALIDPARAMS;
    auto* surface = static_cast<Surface*>(texture);
    if (surface != nullptr && surface->Texture() == 0)
        return DDERR_INVALIDPARAMS;
    if (surface == textures_[stage])
        return D3D_OK;
    // The flush has to come before the release below, since that release may drop the last
    // reference to a texture that waiting draws still use.
    FlushBatch();
    if (surface != nullptr)
        surface->AddRef();
    if (textures_[stage] != nullptr)
        textures_[stage]->Release();
    textures_[stage] = surface;
    if (stage == 0)
        dirty_ |= kDirtyStage;
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, LPDIRECTDRAWSURFACE7* texture) {
    if (stage >= D3DMAXTEXTURESTAGES || texture == nullptr)
        return DDERR_INVALIDPARAMS;
    *texture = textures_[stage];
    // The caller receives its own reference and must release it. An empty stage yields null and
    // still succeeds.
    if (textures_[stage] != nullptr)
        textures_[stage]->AddRef();
    return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) {
    LOCKSTEP_TRACE("SetTransform(%u)", static_cast<unsigned>(state));
    if (matrix == nullptr)
        return DDERR_INVALIDPARAMS;
    switch (state) {
        case D3DTRANSFORMSTATE_WORLD:
            world_ = *matrix;
            dirty_ |= kDirtyWorldView;
            return D3D_OK;
        case D3DTRANSFORMSTATE_VIEW:
            // Waiting draws used the old view, so they go out first, but only if the matrix really
            // changes.
            FlushIfDiffers(view_, *matrix);
            view_ = *matrix;
            // Direct3D gives lights and clip planes in world space, so whatever was derived from
            // them through the old view is stale as well.
            dirty_ |= kDirtyWorldView | kDirtyLights | kDirtyClipPlanes;
            return D3D_OK;
        case D3DTRANSFORMSTATE_PROJECTION:
            FlushIfDiffers(projection_, *matrix);
            projection_ = *matrix;
            dirty_ |= kDirtyProjection;
            return D3D_OK;
    }
    return DDERR_INVALIDPARAMS;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) {
    if (matrix == nullptr)
        return DDERR_INVALIDPARAMS;
    switch (state) {
        case D3DTRANSFORMSTATE_WORLD:
            *matrix = world_;
            return D3D_OK;
        case D3DTRANSFORMSTATE_VIEW:
            *matrix = view_;
            return D3D_OK;
        case D3DTRANSFORMSTATE_PROJECTION:
            *matrix = projection_;
            return D3D_OK;
    }
    return DDERR_INVALIDPARAMS;
}

HRESULT Device::SetMaterial(LPD3DMATERIAL7 material) {
    LOCKSTEP_TRACE("SetMaterial");
    if (material == nullptr)
        return DDERR_INVALIDPARAMS;
    // The comparison is against the stored material, so it must come before the assignment;
    // afterwards the two would always match and nothing would be flushed.
    FlushIfDiffers(material_, *material);
    material_ = *material;
    dirty_ |= kDirtyLighting;
    return D3D_OK;
}

HRESULT Device::GetMaterial(LPD3DMATERIAL7 material) {
    if (material == nullptr)
        return DDERR_INVALIDPARAMS;
    *material = material_;
    return D3D_OK;
}

// Slots grow on demand up to index 63. With the initial eight, setting light 10 resizes the list
// to eleven, and slots 8 and 9 stay unset, so GetLight refuses them.
HRESULT Device::SetLight(DWORD index, LPD3DLIGHT7 light) {
    LOCKSTEP_TRACE("SetLight(%u)", index);
    if (light == nullptr || index >= 64)
        return DDERR_INVALIDPARAMS;
    if (index >= lights_.size())
        lights_.resize(index + 1);
    // An unset slot flushes unconditionally, because the new light could equal the slot's initial
    // contents and the comparison below would then see no change.
    if (!lights_[index].set)
        FlushBatch();
    FlushIfDiffers(lights_[index].light, *light);
    lights_[index].light = *light;
    lights_[index].set = true;
    dirty_ |= kDirtyLights;
    return D3D_OK;
}

// A slot that exists but was never set counts as no light. LightEnable also sets a slot, even when
// it is called to disable, and after that the default light can be read here.
HRESULT Device::GetLight(DWORD index, LPD3DLIGHT7 light) {
    if (light == nullptr || index >= lights_.size() || !lights_[index].set)
        return DDERR_INVALIDPARAMS;
    *light = lights_[index].light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
    LOCKSTEP_TRACE("LightEnable(%u, %d)", index, enable);
    if (index >= 64)
        return DDERR_INVALIDPARAMS;
    if (index >= lights_.size())
        lights_.resize(index + 1);
    // The reference is taken after the resize, which may move the elements and would leave an
    // earlier one dangling.
    Light& l = lights_[index];
    // BOOL is an int and any nonzero value means true, so it is reduced to a bool before
    // comparing; enabling with 2 a light that is already on changes nothing.
    if (!l.set || l.enabled != (enable != FALSE))
        FlushBatch();
    if (!l.set) {
        // Enabling a light never set gives Direct3D's default: a white
        // directional light shining along +z.
        l.light = D3DLIGHT7{};
        l.light.dltType = D3DLIGHT_DIRECTIONAL;
        l.light.dcvDiffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        l.light.dvDirection = {0.0f, 0.0f, 1.0f};
        l.set = true;
    }
    l.enabled = enable != FALSE;
    dirty_ |= kDirtyLights;
    return D3D_OK;
}

HRESULT Device::SetViewport(LPD3DVIEWPORT7 viewport) {
    if (viewport == nullptr)
        return DDERR_INVALIDPARAMS;
    LOCKSTEP_TRACE("SetViewport(%u, %u, %u, %u, %g, %g)", viewport->dwX, viewport->dwY,
                   viewport->dwWidth, viewport->dwHeight, static_cast<double>(viewport->dvMinZ),
                   static_cast<double>(viewport->dvMaxZ));
    // An empty rectangle or one reaching past the target is refused and the old viewport stays. On
    // a target 640 wide, x 320 with width 320 ends exactly at 640 and passes, while width 321 is
    // refused.
    if (viewport->dwWidth == 0 || viewport->dwHeight == 0 ||
        viewport->dwX + viewport->dwWidth > target_->width ||
        viewport->dwY + viewport->dwHeight > target_->height)
        return DDERR_INVALIDPARAMS;
    FlushIfDiffers(viewport_, *viewport);
    viewport_ = *viewport;
    dirty_ |= kDirtyViewport;
    return D3D_OK;
}

HRESULT Device::GetViewport(LPD3DVIEWPORT7 viewport) {
    if (viewport == nullptr)
        return DDERR_INVALIDPARAMS;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD index, D3DVALUE* plane) {
    LOCKSTEP_TRACE("SetClipPlane(%u)", index);
    if (index >= D3DMAXUSERCLIPPLANES || plane == nullptr)
        return DDERR_INVALIDPARAMS;
    // Planes are compared by bytes, so 0.0 and -0.0 count as different; that costs at most an
    // extra flush. The pointer must give as many values as a stored plane holds.
    if (std::memcmp(clipPlanes_[index], plane, sizeof(clipPlanes_[index])) != 0)
        FlushBatch();
    std::memcpy(clipPlanes_[index], plane, sizeof(clipPlanes_[index]));
    dirty_ |= kDirtyClipPlanes;
    return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD index, D3DVALUE* plane) {
    if (index >= D3DMAXUSERCLIPPLANES || plane == nullptr)
        return DDERR_INVALIDPARAMS;
    std::memcpy(plane, clipPlanes_[index], sizeof(clipPlanes_[index]));
    return D3D_OK;
}

// Formats are offered in a fixed order, the 32-bit ones first, so a caller that takes the first
// acceptable format gets the deepest.
HRESULT Device::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) {
    LOCKSTEP_TRACE("EnumTextureFormats");
    if (callback == nullptr)
        return DDERR_INVALIDPARAMS;
    for (Format f :
         {Format::ARGB8888, Format::XRGB8888, Format::RGB565, Format::ARGB1555, Format::XRGB1555}) {
        DDPIXELFORMAT pf = DescribeFormat(f);
        if (callback(&pf, context) == D3DENUMRET_CANCEL)
            break;
    }
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(LPDIRECTDRAWSURFACE7* target) {
    if (target == nullptr)
        return DDERR_INVALIDPARAMS;
    // The reference belongs to the caller, who must release it; the device keeps its own.
    target_->AddRef();
    *target = target_;
    return D3D_OK;
}

HRESULT Device::SetRenderTarget(LPDIRECTDRAWSURFACE7 target, DWORD flags) {
    LOCKSTEP_TRACE("SetRenderTarget(%p)", static_cast<void*>(target));
    auto* surface = static_cast<Surface*>(target);
    if (surface == nullptr || !surface->IsRenderTarget())
        return DDERR_INVALIDPARAMS;
    if (surface == target_) {
        // Its Z-buffer may have changed hands: the depth test is judged again.
        dirty_ |= kDirtyRenderStates;
        return D3D_OK;
    }
    // Waiting draws go to the old target first, so the sampled copy refreshed below includes them.
    // The old target is released only after that, since this may be its last reference.
    FlushBatch();
    surface->AddRef();
    target_->RefreshSampledCopy();
    target_->Release();
    target_ = surface;
    // The reset value stands for no known framebuffer, so the next comparison sees a change even
    // if GL gives the new target a name used before.
    lastFramebuffer_ = 0xFFFFFFFFu;
    dirty_ |= kDirtyRenderStates | kDirtyViewport;
    return D3D_OK;
}

}  // namespace platform
