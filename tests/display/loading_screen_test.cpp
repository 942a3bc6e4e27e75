// The loading screen on the real device: the picture fills the target in each of
// the three presentations, stage 0 is left with anisotropic filters and no
// texture, and the picture's texture is released. A forwarding device records the
// calls, since the order of the presentations is the behaviour.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/loading_screen.h"
#include "parts/show_parts.h"
#include "platform/files.h"
#include "platform/options.h"
#include "platform/win32.h"
#include "tests/support/pictures.h"
#include "tests/support/real_device.h"
#include "tools/writers/file_io.h"
#include "tools/writers/jpeg_writer.h"
#include "tools/writers/picture.h"

namespace {

using test_support::ChannelDistance;
using test_support::kBlue;
using test_support::kGreen;
using test_support::kGrey;
using test_support::kRed;
using test_support::Quadrants;

using test_support::RealDevice;

// Forwards every call to the real device and notes the ones the loading screen
// makes, one line each.
class RecordingDevice final : public IDirect3DDevice7 {
  public:
    // Keeps the pointer without adding a reference, so the real device has to outlive the
    // recorder. In the fixture it does: d_ is a member and the recorders are locals of the test
    // bodies.
    explicit RecordingDevice(IDirect3DDevice7* real) : real_(real) {}
    // Gives back the references SetTexture took. A test that releases one itself must empty the
    // list first, or the texture would be released twice.
    ~RecordingDevice() override {
        for (IDirectDrawSurface7* t : textures)
            t->Release();
    }

    // In the order they were made. The calls that only read state are forwarded but not noted, so
    // they can come and go without upsetting a test.
    std::vector<std::string> calls;
    // Every texture bound, with a reference of ours added.
    std::vector<IDirectDrawSurface7*> textures;

    // Hands out the real device's interfaces: calls made through one of them go past the recorder
    // and are not noted.
    HRESULT QueryInterface(REFIID riid, LPVOID* object) override {
        return real_->QueryInterface(riid, object);
    }
    // The recorder lives on the stack of a test, so counting does nothing: Release neither
    // destroys it nor reaches the real device.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT BeginScene() override {
        // Noted before it is forwarded, as in the other calls, so the log holds a call even when
        // the real device refuses it.
        Note("BeginScene");
        return real_->BeginScene();
    }
    HRESULT EndScene() override {
        Note("EndScene");
        return real_->EndScene();
    }
    HRESULT Clear(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR colour, D3DVALUE z,
                  DWORD stencil) override {
        // %g prints a depth of 1.0 as a bare 1, which is the form the expected lines use.
        Note("Clear %u %s %u %08X %g %u", count, rects ? "rects" : "null", flags, colour, z,
             stencil);
        return real_->Clear(count, rects, flags, colour, z, stencil);
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
        Note("SetRenderState %u %u", s, v);
        return real_->SetRenderState(s, v);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE s, LPDWORD v) override {
        return real_->GetRenderState(s, v);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE s, DWORD v) override {
        Note("SetTextureStageState %u %u %u", stage, s, v);
        return real_->SetTextureStageState(stage, s, v);
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE s, LPDWORD v) override {
        return real_->GetTextureStageState(stage, s, v);
    }
    HRESULT SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture) override {
        // The log says only whether there was a texture, since the pointer's value changes from
        // run to run.
        Note("SetTexture %u %s", stage, texture ? "picture" : "null");
        if (texture != nullptr) {
            // The extra reference keeps the surface alive after ShowLoadingScreen has let go of
            // it, so a test can still ask for its reference count.
            texture->AddRef();
            textures.push_back(texture);
        }
        return real_->SetTexture(stage, texture);
    }
    HRESULT GetTexture(DWORD stage, LPDIRECTDRAWSURFACE7* texture) override {
        return real_->GetTexture(stage, texture);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE s, LPD3DMATRIX m) override {
        return real_->SetTransform(s, m);
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE s, LPD3DMATRIX m) override {
        return real_->GetTransform(s, m);
    }
    HRESULT SetMaterial(LPD3DMATERIAL7 m) override { return real_->SetMaterial(m); }
    HRESULT GetMaterial(LPD3DMATERIAL7 m) override { return real_->GetMaterial(m); }
    HRESULT SetLight(DWORD i, LPD3DLIGHT7 l) override { return real_->SetLight(i, l); }
    HRESULT GetLight(DWORD i, LPD3DLIGHT7 l) override { return real_->GetLight(i, l); }
    HRESULT LightEnable(DWORD i, BOOL e) override { return real_->LightEnable(i, e); }
    HRESULT SetViewport(LPD3DVIEWPORT7 v) override { return real_->SetViewport(v); }
    HRESULT GetViewport(LPD3DVIEWPORT7 v) override { return real_->GetViewport(v); }
    HRESULT SetClipPlane(DWORD i, D3DVALUE* p) override { return real_->SetClipPlane(i, p); }
    HRESULT GetClipPlane(DWORD i, D3DVALUE* p) override { return real_->GetClipPlane(i, p); }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count,
                          DWORD flags) override {
        Note("DrawPrimitive %u %03X %u %u", type, fvf, count, flags);
        // The vertices are copied during the call, because the caller's array may be gone by the
        // time a test looks. Each four-vertex draw replaces the one before; the cast holds for
        // D3DTLVERTEX data only.
        if (count == 4)
            lastQuad_.assign(static_cast<D3DTLVERTEX*>(vertices),
                             static_cast<D3DTLVERTEX*>(vertices) + 4);
        return real_->DrawPrimitive(type, fvf, vertices, count, flags);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count,
                                 LPWORD indices, DWORD indexCount, DWORD flags) override {
        Note("DrawIndexedPrimitive");
        return real_->DrawIndexedPrimitive(type, fvf, vertices, count, indices, indexCount, flags);
    }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override {
        return real_->EnumTextureFormats(callback, context);
    }
    HRESULT GetCaps(LPD3DDEVICEDESC7 desc) override { return real_->GetCaps(desc); }
    HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE7* target) override {
        return real_->GetRenderTarget(target);
    }
    HRESULT SetRenderTarget(LPDIRECTDRAWSURFACE7 target, DWORD flags) override {
        Note("SetRenderTarget");
        return real_->SetRenderTarget(target, flags);
    }

    const std::vector<D3DTLVERTEX>& lastQuad() const { return lastQuad_; }

  private:
    // Formats into a fixed buffer: snprintf cuts a line at 159 characters instead of writing past
    // the end.
    template <typename... Args>
    void Note(const char* format, Args... args) {
        char line[160];
        std::snprintf(line, sizeof line, format, args...);
        calls.emplace_back(line);
    }
    // For a lone string the compiler prefers this overload to the template, so the text is stored
    // as it is and not read as a format.
    void Note(const char* text) { calls.emplace_back(text); }

    IDirect3DDevice7* real_;
    std::vector<D3DTLVERTEX> lastQuad_;
};

class LoadingScreen : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(d_.ok()) << d_.failure();
        folder_ = std::filesystem::temp_directory_path() /
                  ("lockstep-loading-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_ / "gfx");
        // Has to come before ShowLoadingScreen, which looks for its picture under this folder. The
        // picture is there only when a test calls WritePicture; leaving that out makes the
        // missing-picture case.
        platform::SetDataFolder(folder_.string());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    void WritePicture() {
        // JPEG loses a little even at quality 95, so the tests compare these colours within a
        // margin and not exactly.
        writers::WriteFileBytes(folder_ / "gfx" / "loading.jpg",
                                writers::EncodeJpeg(Quadrants(640, 480), 95));
    }
    // Lines of the log that start with prefix.
    static std::vector<std::string> Only(const std::vector<std::string>& calls,
                                         const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }

    RealDevice d_;
    std::filesystem::path folder_;
};

TEST_F(LoadingScreen, PictureFillsTheTargetInEachOfThreePresentations) {
    WritePicture();
    d_.ClearAll(0x00FF00FF);  // magenta must not survive anywhere
    RecordingDevice recorder(d_.device);
    ShowLoadingScreen(&recorder, nullptr);

    std::vector<std::string> frames;
    // State changes are left out, so this test fixes the order of the frames and leaves the order
    // of the settings around them free. The prefix Draw catches indexed drawing too.
    for (const std::string& c : recorder.calls)
        if (c.rfind("Clear", 0) == 0 || c == "BeginScene" || c == "EndScene" ||
            c.rfind("Draw", 0) == 0)
            frames.push_back(c);
    // One frame. Clear's flags 6 are depth and stencil without the colour target, so the magenta
    // stays wherever the quad does not draw. The draw is a triangle strip (5) of four D3DTLVERTEX
    // (1C4).
    const std::vector<std::string> one = {"Clear 1 null 6 00000000 1 0", "BeginScene",
                                          "DrawPrimitive 5 1C4 4 1", "EndScene"};
    std::vector<std::string> three;
    for (int i = 0; i < 3; ++i)
        three.insert(three.end(), one.begin(), one.end());
    // Equality of the whole lists, so a fourth frame or a draw outside its scene fails as much as
    // a missing one.
    EXPECT_EQ(frames, three);

    const std::vector<uint32_t> pixels = d_.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 640u * 480u);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_NE(pixels[i] & 0x00FFFFFFu, 0x00FF00FFu) << i % 640 << "," << i / 640;
    // For each quarter one point four pixels from the edges and one in its middle. The points stay
    // away from the borders between the quarters, where JPEG mixes the colours.
    const struct {
        int x, y;
        uint32_t colour;
    } probes[] = {{4, 4, kRed},    {160, 120, kRed},  {635, 4, kGreen},  {480, 120, kGreen},
                  {4, 475, kBlue}, {160, 360, kBlue}, {635, 475, kGrey}, {480, 360, kGrey}};
    for (const auto& p : probes) {
        const uint32_t got = pixels[p.y * 640 + p.x];
        // The margin of 12 is for the JPEG loss and is far smaller than the distance between the
        // quarters' colours.
        EXPECT_LE(ChannelDistance(got, p.colour), 12)
            << p.x << "," << p.y << " " << std::hex << got;
    }
}

TEST_F(LoadingScreen, QuadSpansTheViewportWithTheTableCorners) {
    WritePicture();
    RecordingDevice recorder(d_.device);
    ShowLoadingScreen(&recorder, nullptr);
    // Holds the quad of the last presentation only; it would be empty, and the size check would
    // fail, if nothing had been drawn with four vertices.
    const std::vector<D3DTLVERTEX>& q = recorder.lastQuad();
    ASSERT_EQ(q.size(), 4u);
    // Columns are x, y, u and v. The order is bottom left, top left, bottom right, top right,
    // which a strip needs to cover the rectangle with two triangles. The corners lie on whole
    // numbers, with no half-pixel shift.
    const float expected[4][4] = {{0, 480, 0, 1}, {0, 0, 0, 0}, {640, 480, 1, 1}, {640, 0, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q[i].sx, expected[i][0]) << i;
        EXPECT_EQ(q[i].sy, expected[i][1]) << i;
        EXPECT_EQ(q[i].tu, expected[i][2]) << i;
        EXPECT_EQ(q[i].tv, expected[i][3]) << i;
        EXPECT_EQ(q[i].sz, 0.5f);
        // What matters is that the four values are equal: the texture is then stretched evenly,
        // without perspective.
        EXPECT_EQ(q[i].rhw, 0.5f);
        EXPECT_EQ(q[i].color, 0xFFFFFFFFu);
        EXPECT_EQ(q[i].specular, 0u);
    }
}

TEST_F(LoadingScreen, LeavesAnisotropicFiltersAndNoTextureAndReleasesThePicture) {
    WritePicture();
    RecordingDevice recorder(d_.device);
    ShowLoadingScreen(&recorder, nullptr);
    // By the header's numbers 17 is the minifying filter, 16 the magnifying one and 21 the
    // anisotropy limit. The first two lines select linear for the drawing, the other three leave
    // anisotropic filters with a limit of 2. One more stage state set anywhere in
    // ShowLoadingScreen would fail this.
    EXPECT_EQ(
        Only(recorder.calls, "SetTextureStageState"),
        (std::vector<std::string>{"SetTextureStageState 0 17 2", "SetTextureStageState 0 16 2",
                                  "SetTextureStageState 0 17 3", "SetTextureStageState 0 16 5",
                                  "SetTextureStageState 0 21 2"}));
    // The space after SetTexture matters: without it the prefix would also match the
    // SetTextureStageState lines.
    EXPECT_EQ(Only(recorder.calls, "SetTexture "),
              (std::vector<std::string>{"SetTexture 0 picture", "SetTexture 0 null"}));
    DWORD value = 0;
    // Asked of the real device, not read from the log, so this shows that the values arrived and
    // were kept.
    d_.device->GetTextureStageState(0, D3DTSS_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTFN_ANISOTROPIC));
    d_.device->GetTextureStageState(0, D3DTSS_MAGFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTFG_ANISOTROPIC));
    d_.device->GetTextureStageState(0, D3DTSS_MAXANISOTROPY, &value);
    EXPECT_EQ(value, 2u);
    // Starts as a pointer that is not null and is never followed, so the null found below must
    // have been written by GetTexture.
    IDirectDrawSurface7* bound = reinterpret_cast<IDirectDrawSurface7*>(1);
    d_.device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    // Only the recorder's reference is left on the picture's texture.
    ASSERT_EQ(recorder.textures.size(), 1u);
    // Release returns the count that remains. Zero means that ShowLoadingScreen and the device
    // have both let go, so the picture does not leak.
    EXPECT_EQ(recorder.textures[0]->Release(), 0u);
    // The reference was just released by hand; left in the list, the destructor would release it
    // again.
    recorder.textures.clear();
}

TEST_F(LoadingScreen, WithoutThePictureTheQuadIsDrawnUntexturedThreeTimes) {
    d_.ClearAll(0x00FF00FF);
    RecordingDevice recorder(d_.device);
    // Whatever is printed about the missing picture is caught and dropped, to keep it out of the
    // test's output. Its wording is not checked.
    testing::internal::CaptureStderr();
    ShowLoadingScreen(&recorder, nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Only(recorder.calls, "DrawPrimitive").size(), 3u);
    // The first null is the texture that did not load, bound all the same; the second is the usual
    // unbinding at the end.
    EXPECT_EQ(Only(recorder.calls, "SetTexture "),
              (std::vector<std::string>{"SetTexture 0 null", "SetTexture 0 null"}));
    // No texture: the stage passes the vertices' opaque white.
    const std::vector<uint32_t> pixels = d_.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 640u * 480u);
    // A sample of 3168 pixels. 97 shares no factor with 640, so the columns shift from row to row,
    // and the last index is 307199, the bottom right corner.
    for (size_t i = 0; i < pixels.size(); i += 97)
        ASSERT_EQ(pixels[i] & 0x00FFFFFFu, 0x00FFFFFFu) << i % 640 << "," << i / 640;
}

// What the back buffer held when the loading screen returned, inside SetupDisplay.
std::vector<uint32_t>& Snapshot() {
    // The hook has a fixed signature with no room for a result, so it leaves the pixels here for
    // the test to fetch.
    static std::vector<uint32_t> pixels;
    return pixels;
}

void ShowAndSnapshot(IDirect3DDevice7* device, IDirectDrawSurface7* primary) {
    ShowLoadingScreen(device, primary);
    // Copied as soon as the loading screen returns, so nothing SetupDisplay does to the back
    // buffer afterwards can change what the test sees.
    Snapshot() = RealDevice::ReadSurface(DisplayBackBuffer());
}

LRESULT PlainWindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(w, message, wParam, lParam);
}

TEST(LoadingScreenInSetup, ThePictureIsPresentedBeforeThePartsLoad) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lockstep-setup-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "gfx");
    writers::WriteFileBytes(folder / "gfx" / "loading.jpg",
                            writers::EncodeJpeg(Quadrants(640, 480), 95));
    platform::SetDataFolder(folder.string());
    platform::DisplayOptions options;
    options.hidden = true;
    platform::SetDisplayOptions(options);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.lpszClassName = "lockstep-loading-test";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "lockstep-loading-test", "test", WS_POPUP, 0, 0, 640, 480,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The hooks have to be in place before SetupDisplay, which runs them during the set-up.
    SetLoadingScreen(ShowAndSnapshot);
    SetShowParts(LoadShowParts, ReleaseShowParts);
    // If the hook never ran, the snapshot stays empty and the size check below fails, instead of
    // old pixels being judged.
    Snapshot().clear();
    ASSERT_EQ(SetupDisplay(window, IID_IDirect3DHALDevice), S_OK);
    const std::vector<uint32_t> pixels = Snapshot();
    // The pixels are already copied, so everything is taken down before they are judged: a failing
    // ASSERT below leaves the function and would skip clean-up placed after it. The hooks are
    // reset because they would outlive the test.
    ReleaseDisplay();
    SetShowParts(nullptr, nullptr);
    SetLoadingScreen(nullptr);
    DestroyWindow(window);
    std::filesystem::remove_all(folder);

    ASSERT_EQ(pixels.size(), 640u * 480u);
    const struct {
        int x, y;
        uint32_t colour;
    } probes[] = {{4, 4, kRed}, {635, 4, kGreen}, {4, 475, kBlue}, {635, 475, kGrey}};
    for (const auto& p : probes) {
        const uint32_t got = pixels[p.y * 640 + p.x];
        EXPECT_LE(ChannelDistance(got, p.colour), 12)
            << p.x << "," << p.y << " " << std::hex << got;
    }
}

}  // namespace
