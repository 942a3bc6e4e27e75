// Helpers of the scene tests: streams over bytes, .3ds files assembled with the
// project's chunk writers, and a device that records the calls the scene makes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d7.h"
#include "scene/scene.h"
#include "tools/writers/le_bytes.h"
#include "tools/writers/tds_chunk.h"
#include "tools/writers/tds_ids.h"
#include "tools/writers/tds_keyframer.h"
#include "tools/writers/tds_writer.h"

namespace scenetest {

namespace tds = writers::tds;
using Bytes = writers::le::Bytes;

// A read-only stream over a copy of bytes; closed with the object.
class MemoryFile {
  public:
    explicit MemoryFile(Bytes bytes) : bytes_(std::move(bytes)) {
        // fmemopen may refuse a zero-length buffer; an empty temporary file is the
        // same stream.
        file_ = bytes_.empty() ? std::tmpfile() : fmemopen(bytes_.data(), bytes_.size(), "rb");
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile() {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    std::FILE* get() const { return file_; }

  private:
    Bytes bytes_;
    std::FILE* file_ = nullptr;
};

// MAIN3DS { M3D_VERSION 3, MDATA { mdata... }, KFDATA { kfdata... } } as bytes;
// KFDATA is left out when kfdata is empty.
inline Bytes SceneFile(std::vector<tds::Chunk> mdata, std::vector<tds::Chunk> kfdata = {}) {
    tds::Chunk main(tds::id::MAIN3DS);
    main.Add(tds::Version(3));
    tds::Chunk model(tds::id::MDATA);
    for (tds::Chunk& chunk : mdata)
        model.Add(std::move(chunk));
    main.Add(std::move(model));
    if (!kfdata.empty()) {
        tds::Chunk keyframer(tds::id::KFDATA);
        for (tds::Chunk& chunk : kfdata)
            keyframer.Add(std::move(chunk));
        main.Add(std::move(keyframer));
    }
    return main.Serialize();
}

inline tds::Chunk MeshChunk(const std::string& name, const tds::TriMesh& mesh) {
    return tds::NamedObject(name, tds::TriObject(mesh));
}

// One triangle (0, 1, 2) on the given file points.
inline tds::TriMesh Triangle(tds::Vec3 a, tds::Vec3 b, tds::Vec3 c) {
    tds::TriMesh mesh;
    mesh.points = {a, b, c};
    mesh.faces = {tds::Face{0, 1, 2}};
    return mesh;
}

inline int LoadBytes(Scene* scene, const Bytes& bytes) {
    MemoryFile file(bytes);
    return scene->Load(file.get());
}

// A node chunk: tag, NODE_ID, NODE_HDR, then the given sub-chunks.
inline tds::Chunk Node(tds::Chunk tag, std::uint16_t id, const std::string& name,
                       std::uint16_t parent, std::vector<tds::Chunk> children) {
    tag.Add(tds::NodeId(id));
    tag.Add(tds::NodeHdr(name, 0, 0, parent));
    for (tds::Chunk& child : children)
        tag.Add(std::move(child));
    return tag;
}

// The pieces of a file of hand-made bytes: little-endian values appended.
inline void Put16(Bytes& out, std::uint16_t v) {
    writers::le::PutU16(out, v);
}
inline void Put32(Bytes& out, std::uint32_t v) {
    writers::le::PutU32(out, v);
}
inline void PutF(Bytes& out, float v) {
    writers::le::PutFloat(out, v);
}

// Every device call of interest, in order, with its arguments.
struct DeviceCall {
    std::string name;
    DWORD a = 0, b = 0;             // state and value, transform kind, primitive type and FVF ...
    DWORD count = 0;                // vertex count of a draw
    DWORD indexCount = 0;           // index count of an indexed draw
    const void* pointer = nullptr;  // texture, vertices
    const WORD* indices = nullptr;
    D3DMATRIX matrix{};
    std::vector<D3DVERTEX> vertices;  // copied for DrawPrimitive
};

class RecordingDevice : public IDirect3DDevice7 {
  public:
    std::vector<DeviceCall> calls;
    DWORD lighting = TRUE;  // what GetRenderState(LIGHTING) reports

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const DeviceCall& c : calls)
            names.push_back(c.name);
        return names;
    }

    HRESULT QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT BeginScene() override { return Record("BeginScene"); }
    HRESULT EndScene() override { return Record("EndScene"); }
    HRESULT Clear(DWORD, LPD3DRECT, DWORD, D3DCOLOR, D3DVALUE, DWORD) override {
        return Record("Clear");
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        return Record("SetRenderState", state, value);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) override {
        *value = state == D3DRENDERSTATE_LIGHTING ? lighting : 0;
        return Record("GetRenderState", state);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD) override {
        return Record("SetTextureStageState", stage, state);
    }
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, LPDWORD value) override {
        *value = 0;
        return Record("GetTextureStageState");
    }
    HRESULT SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture) override {
        DeviceCall c{"SetTexture", stage};
        c.pointer = texture;
        calls.push_back(c);
        return D3D_OK;
    }
    HRESULT GetTexture(DWORD, LPDIRECTDRAWSURFACE7* texture) override {
        *texture = nullptr;
        return Record("GetTexture");
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override {
        DeviceCall c{"SetTransform", state};
        c.matrix = *matrix;
        calls.push_back(c);
        return D3D_OK;
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, LPD3DMATRIX) override {
        return Record("GetTransform");
    }
    HRESULT SetMaterial(LPD3DMATERIAL7) override { return Record("SetMaterial"); }
    HRESULT GetMaterial(LPD3DMATERIAL7) override { return Record("GetMaterial"); }
    HRESULT SetLight(DWORD index, LPD3DLIGHT7) override { return Record("SetLight", index); }
    HRESULT GetLight(DWORD, LPD3DLIGHT7) override { return Record("GetLight"); }
    HRESULT LightEnable(DWORD index, BOOL enable) override {
        return Record("LightEnable", index, static_cast<DWORD>(enable));
    }
    HRESULT SetViewport(LPD3DVIEWPORT7) override { return Record("SetViewport"); }
    HRESULT GetViewport(LPD3DVIEWPORT7) override { return Record("GetViewport"); }
    HRESULT SetClipPlane(DWORD, D3DVALUE*) override { return Record("SetClipPlane"); }
    HRESULT GetClipPlane(DWORD, D3DVALUE*) override { return Record("GetClipPlane"); }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count,
                          DWORD) override {
        DeviceCall c{"DrawPrimitive", type, fvf};
        c.count = count;
        c.pointer = vertices;
        if (fvf == D3DFVF_VERTEX) {
            const auto* v = static_cast<const D3DVERTEX*>(vertices);
            c.vertices.assign(v, v + count);
        }
        calls.push_back(c);
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count,
                                 LPWORD indices, DWORD indexCount, DWORD) override {
        DeviceCall c{"DrawIndexedPrimitive", type, fvf};
        c.count = count;
        c.pointer = vertices;
        c.indices = indices;
        c.indexCount = indexCount;
        calls.push_back(c);
        return D3D_OK;
    }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK, LPVOID) override {
        return Record("EnumTextureFormats");
    }
    HRESULT GetCaps(LPD3DDEVICEDESC7 desc) override {
        *desc = D3DDEVICEDESC7{1, 1, 4096, 4096};
        return Record("GetCaps");
    }
    HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE7* target) override {
        *target = nullptr;
        return Record("GetRenderTarget");
    }
    HRESULT SetRenderTarget(LPDIRECTDRAWSURFACE7, DWORD) override {
        return Record("SetRenderTarget");
    }

  private:
    HRESULT Record(const char* name, DWORD a = 0, DWORD b = 0) {
        DeviceCall c{name, a, b};
        calls.push_back(c);
        return D3D_OK;
    }
};

}  // namespace scenetest
