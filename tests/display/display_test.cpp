// The display set-up and release, told by the calls they make to a recording
// DirectDraw, by the set-up log and by the show parts' load and release calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "display/display.h"
#include "tests/support/fake_direct_draw.h"
#include "tests/support/recording_parts.h"

namespace {

// The log file is compared with this text whole, so the spelling, the arrow and the newline of
// each line all count, and an extra line fails the match just as a missing one does.
const char* const kTenLines =
    "-> Coopreative level set\n"
    "-> Primary surface created\n"
    "-> Back buffer created\n"
    "-> Cliper created\n"
    "-> Direct3D created\n"
    "-> Z-buffer found\n"
    "-> Z-buffer created\n"
    "-> Z-buffer attached\n"
    "-> Device created\n"
    "-> Viewport created\n";

// A file that cannot be opened gives an empty string instead of an error, so LogLineCount() then
// answers 0.
std::string ReadLog() {
    std::ifstream in(kDisplayLogPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts newline characters, so a last line written without its newline would not be counted.
int LogLineCount() {
    std::string log = ReadLog();
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
}

// The parts do not release in the reverse of this order: finale loads first and is released
// second, metaballs loads last and is released fourth. The two lists therefore have to be kept
// separately.
const std::vector<std::string> kLoadOrder = {"load finale",  "load tentacles", "load tunnel",
                                             "load letters", "load psycho",    "load title",
                                             "load lattice", "load metaballs"};
const std::vector<std::string> kReleaseOrder = {
    "release tunnel",  "release finale", "release lattice",   "release metaballs",
    "release letters", "release psycho", "release tentacles", "release title"};

class Display : public ::testing::Test {
  protected:
    // The hooks go in before any test body runs, so SetupDisplay reaches the fake DirectDraw and
    // the recording parts.
    void SetUp() override {
        ResetFakeWorld();
        SetDirectDrawCreate(FakeDirectDrawCreate);
        SetShowParts(LoadShowParts, ReleaseShowParts);
    }
    // ReleaseDisplay comes first because it still calls the part hooks and gives back the fake's
    // objects; only then are the hooks removed. Tests that have released already simply release a
    // second time. The live count is read last, so whatever a test leaves held shows up as a leak.
    void TearDown() override {
        ReleaseDisplay();
        SetShowParts(nullptr, nullptr);
        SetDirectDrawCreate(nullptr);
        EXPECT_EQ(World().live, 0) << "display objects leaked";
    }
    // Members are built before SetUp and destroyed after TearDown, so both still exist while the
    // final release runs the parts.
    TemporaryFolder folder_;
    RecordingParts parts_;
};

TEST_F(Display, SuccessfulSetupWritesExactlyTheTenLines) {
    ASSERT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), D3D_OK);
    EXPECT_EQ(ReadLog(), kTenLines);
    EXPECT_NE(DisplayDevice(), nullptr);
    EXPECT_NE(DisplayBackBuffer(), nullptr);
}

TEST_F(Display, SetupMakesTheCallsInOrderWithTheirArguments) {
    ASSERT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), D3D_OK);
    // Comparing whole vectors checks the order and the arguments, and also that no further call
    // was recorded. The back buffer's description is read twice, once before the depth buffer is
    // created and again before the viewport is set.
    const std::vector<std::string> expected = {
        "DirectDrawCreateEx null IID_IDirectDraw7 null",
        "DirectDraw.SetCooperativeLevel 0x11",
        "DirectDraw.SetDisplayMode 640 480 32 0 0",
        "DirectDraw.CreateSurface flags=0x21 caps=0x2218 backBuffers=2",
        "Primary.GetAttachedSurface 0x4",
        "DirectDraw.CreateClipper 0x0",
        "Clipper.SetHWnd 0x0",
        "Primary.SetClipper",
        "Clipper.Release",
        "DirectDraw.QueryInterface IID_IDirect3D7",
        "Direct3D.EnumZBufferFormats HAL",
        "BackBuffer.GetSurfaceDesc",
        // The first offered format with stencil is taken: 24-bit depth, 8 stencil.
        "DirectDraw.CreateSurface flags=0x1007 caps=0x24000 size=640x480 depth=32 stencil=0xFF",
        "BackBuffer.AddAttachedSurface",
        "DirectDraw.GetDisplayMode 124",
        "Direct3D.CreateDevice HAL",
        "BackBuffer.GetSurfaceDesc",
        "Device.SetViewport 0 0 640 480 0 1",
    };
    EXPECT_EQ(World().calls, expected);
}

TEST_F(Display, SetupShowsTheLoadingScreenThenLoadsEveryPartInOrder) {
    ASSERT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), D3D_OK);
    std::vector<std::string> expected = {"loading screen"};
    expected.insert(expected.end(), kLoadOrder.begin(), kLoadOrder.end());
    EXPECT_EQ(RecordingParts::Sequence(), expected);
    // A part may use the device while loading, so the device must already be held at the time of
    // each of these calls.
    for (const PartCall& c : PartCalls())
        EXPECT_TRUE(c.hadDevice) << c.what << " " << c.part;
}

TEST_F(Display, SoftwareDeviceTakesItsZBufferFromSystemMemory) {
    ASSERT_EQ(SetupDisplay(nullptr, IID_IDirect3DRGBDevice), D3D_OK);
    // The flags in the prefix single out the depth buffer, since the primary surface is created
    // with flags=0x21. The size check also guards the creates[0] below.
    auto creates = CallsStartingWith("DirectDraw.CreateSurface flags=0x1007");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_NE(creates[0].find("caps=0x20800"), std::string::npos) << creates[0];
}

TEST_F(Display, NoStencilFormatFailsAfterLineFive) {
    // Three depths are offered, none with stencil bits, so every format is turned down. The line
    // for the found depth buffer is never written, which leaves the log at five lines.
    World().zFormats = {DepthFormat(16, 0), DepthFormat(24, 0), DepthFormat(32, 0)};
    EXPECT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), E_FAIL);
    EXPECT_EQ(ReadLog(),
              "-> Coopreative level set\n"
              "-> Primary surface created\n"
              "-> Back buffer created\n"
              "-> Cliper created\n"
              "-> Direct3D created\n");
    EXPECT_TRUE(CallsStartingWith("DirectDraw.CreateSurface flags=0x1007").empty());
    EXPECT_TRUE(PartCalls().empty()) << "no loading screen and no part loads after a failure";
}

TEST_F(Display, NoZFormatsAtAllFailsAfterLineFive) {
    // An empty list ends the same way as a list with nothing suitable: the set-up has no format to
    // create a surface from.
    World().zFormats.clear();
    EXPECT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), E_FAIL);
    EXPECT_EQ(LogLineCount(), 5);
}

TEST_F(Display, PalettisedDisplayFailsAfterTheZBufferIsAttached) {
    // The display depth is checked only after the depth buffer is attached, so eight lines are
    // already written, and the refusal comes before a device is asked for.
    World().displayBits = 8;
    EXPECT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), DDERR_INVALIDMODE);
    EXPECT_EQ(LogLineCount(), 8);
    EXPECT_TRUE(CallsStartingWith("Direct3D.CreateDevice").empty());
}

TEST_F(Display, SixteenBitDisplayIsAccepted) {
    World().displayBits = 16;
    EXPECT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), D3D_OK);
}

struct FailCase {
    const char* call;
    int linesBefore;  // log lines written before the failing step
};

// No row expects 5 lines: a stop at that point comes from finding no depth format, which the two
// format tests above cover. The first two rows both expect 0 because creating DirectDraw writes no
// line of its own.
TEST_F(Display, EachTestedCallStopsSetupWithItsCode) {
    const FailCase cases[] = {
        {"DirectDrawCreateEx", 0},
        {"DirectDraw.SetCooperativeLevel", 0},
        {"DirectDraw.CreateSurface primary", 1},
        {"Primary.GetAttachedSurface", 2},
        {"DirectDraw.CreateClipper", 3},
        {"DirectDraw.QueryInterface", 4},
        {"DirectDraw.CreateSurface z", 6},
        {"BackBuffer.AddAttachedSurface", 7},
        {"Direct3D.CreateDevice", 8},
        {"Device.SetViewport", 9},
    };
    for (const FailCase& c : cases) {
        // All cases share one fixture, so the fake and the recorded part calls start afresh on
        // each pass before the next failure is planted.
        ResetFakeWorld();
        PartCalls().clear();
        World().failCall = c.call;
        World().failWith = DDERR_INVALIDOBJECT;
        EXPECT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), DDERR_INVALIDOBJECT) << c.call;
        EXPECT_EQ(LogLineCount(), c.linesBefore) << c.call;
        EXPECT_TRUE(RecordingParts::Sequence({"loading screen", "load"}).empty()) << c.call;
        // What was made stays held until the release, which frees all of it.
        EXPECT_EQ(ReleaseDisplay(), D3D_OK) << c.call;
        // Checked within the loop so that a leak is reported with the call that caused it, not
        // just once in TearDown.
        EXPECT_EQ(World().live, 0) << c.call;
    }
}

TEST_F(Display, SecondSetupRewritesTheLog) {
    ASSERT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), D3D_OK);
    ASSERT_EQ(ReleaseDisplay(), D3D_OK);
    ASSERT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), D3D_OK);
    // If the second set-up appended to the log instead of rewriting it, there would be twenty
    // lines here.
    EXPECT_EQ(ReadLog(), kTenLines);
    EXPECT_EQ(RecordingParts::Sequence({"loading screen"}).size(), 2u);
}

TEST_F(Display, ReleaseRunsThePartsThenTheObjectsInOrder) {
    ASSERT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), D3D_OK);
    // Drops what the set-up recorded, so that both lists hold the release alone.
    PartCalls().clear();
    World().calls.clear();
    ASSERT_EQ(ReleaseDisplay(), D3D_OK);
    EXPECT_EQ(RecordingParts::Sequence(), kReleaseOrder);
    for (const PartCall& c : PartCalls())
        EXPECT_TRUE(c.hadDevice) << "parts release with the device";
    // Each holder's first release, in this order; the releases in between are
    // the fake's own (a primary giving back its chain).
    const char* const order[] = {"ZBuffer.Release", "Direct3D.Release",   "BackBuffer.Release",
                                 "Primary.Release", "DirectDraw.Release", "Device.Release"};
    const auto& calls = World().calls;
    auto last = calls.begin();
    for (const char* name : order) {
        // The search starts from the beginning each time and finds the first entry of that name,
        // so later repeats do not matter. Comparing its position with the last one found proves
        // the order.
        auto found = std::find(calls.begin(), calls.end(), name);
        ASSERT_NE(found, calls.end()) << name;
        EXPECT_GE(found, last) << name << " out of order";
        last = found;
    }
    EXPECT_EQ(DisplayDevice(), nullptr);
    EXPECT_EQ(DisplayBackBuffer(), nullptr);
    EXPECT_EQ(World().live, 0);
}

TEST_F(Display, ReleaseBeforeSetupOnlyRunsTheParts) {
    EXPECT_EQ(ReleaseDisplay(), D3D_OK);
    EXPECT_EQ(RecordingParts::Sequence(), kReleaseOrder);
    // The parts run even with nothing set up, so their release code must cope with having no
    // device.
    for (const PartCall& c : PartCalls())
        EXPECT_FALSE(c.hadDevice);
    EXPECT_TRUE(World().calls.empty());
}

TEST_F(Display, DeviceStillReferencedFailsTheRelease) {
    // With one reference too many, the release cannot bring the device's count to zero, and
    // ReleaseDisplay reports that as a failure.
    World().deviceExtraRefs = 1;
    ASSERT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), D3D_OK);
    // Kept for comparison only; no reference is taken on it.
    IDirect3DDevice7* device = DisplayDevice();
    EXPECT_EQ(ReleaseDisplay(), E_FAIL);
    EXPECT_EQ(DisplayDevice(), device) << "the device stays held";
    // The next release gives the device its last release and nothing twice.
    EXPECT_EQ(ReleaseDisplay(), D3D_OK);
    EXPECT_EQ(DisplayDevice(), nullptr);
    EXPECT_EQ(World().live, 0);
}

TEST_F(Display, FlipWithoutPrimaryFailsAndDoesNothing) {
    EXPECT_EQ(FlipFrame(), E_FAIL);
    EXPECT_TRUE(World().calls.empty());
}

TEST_F(Display, FlipFlipsThePrimaryWithoutWaiting) {
    ASSERT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), D3D_OK);
    World().calls.clear();
    // Planted after the set-up so that only the flip fails. The list below holds a single flip,
    // which shows that the error goes straight back to the caller without a retry.
    World().failCall = "Primary.Flip";
    World().failWith = DDERR_WASSTILLDRAWING;
    EXPECT_EQ(FlipFrame(), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(World().calls, std::vector<std::string>{"Primary.Flip null 0x0"});
}

TEST_F(Display, RestoreSurfacesRestoresOnlyLostOnesInOrder) {
    ASSERT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), D3D_OK);
    World().calls.clear();
    EXPECT_EQ(RestoreSurfaces(), D3D_OK);
    EXPECT_TRUE(CallsStartingWith("").empty()) << "nothing lost, nothing restored";
    // The same call now finds the surfaces lost and restores three of them, with the primary ahead
    // of the back buffer and the depth buffer.
    World().lost = true;
    EXPECT_EQ(RestoreSurfaces(), D3D_OK);
    EXPECT_EQ(World().calls, (std::vector<std::string>{"Primary.Restore", "BackBuffer.Restore",
                                                       "ZBuffer.Restore"}));
}

TEST_F(Display, RestoreSurfacesWithNothingHeldDoesNothing) {
    // Even with the fake reporting losses there is no surface to ask, so the result is still
    // success.
    World().lost = true;
    EXPECT_EQ(RestoreSurfaces(), D3D_OK);
    EXPECT_TRUE(World().calls.empty());
}

struct DepthCase {
    DWORD flags;
    DWORD stencilMask;
    HRESULT expected;
};

TEST(ChooseDepthFormat, TakesOnlyDepthFormatsWithStencil) {
    // The choice rests on the depth flag together with a non-zero stencil mask. The first row has
    // no stencil flag and is still taken; the fourth has a full mask but no depth flag and is
    // passed over. D3DENUMRET_CANCEL ends the enumeration, D3DENUMRET_OK asks for the next format.
    const DepthCase cases[] = {
        {DDPF_ZBUFFER, 0xFF, D3DENUMRET_CANCEL},
        {DDPF_ZBUFFER | DDPF_STENCILBUFFER, 0x1, D3DENUMRET_CANCEL},
        {DDPF_ZBUFFER, 0, D3DENUMRET_OK},
        {DDPF_STENCILBUFFER, 0xFF, D3DENUMRET_OK},
        {0, 0xFF, D3DENUMRET_OK},
    };
    for (const DepthCase& c : cases) {
        DDPIXELFORMAT offered{};
        offered.dwSize = sizeof offered;
        offered.dwFlags = c.flags;
        offered.dwZBufferBitDepth = 32;
        offered.dwStencilBitMask = c.stencilMask;
        // Starts as zeros while offered.dwSize is not zero, so a dwSize of 0 afterwards proves
        // that nothing was copied.
        DDPIXELFORMAT taken{};
        EXPECT_EQ(ChooseDepthFormat(&offered, &taken), c.expected) << std::hex << c.flags;
        if (c.expected == D3DENUMRET_CANCEL)
            EXPECT_EQ(std::memcmp(&taken, &offered, sizeof taken), 0) << "all 32 bytes copied";
        else
            EXPECT_EQ(taken.dwSize, 0u) << "nothing copied";
    }
}

}  // namespace
