#include "driver/bench.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "display/display.h"
#include "driver/interrupt.h"
#include "driver/timeline.h"
#include "platform/frame_measure.h"
#include "platform/options.h"
#include "platform/program_stats.h"
#include "platform/report.h"
#include "textures/texture_registry.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time of this thread alone: our side of a frame, without the
// rasteriser's threads and without the time spent asleep waiting for them.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double PeakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// ---------------------------------------------------------------- calibration

// The states the calibration sets, given back afterwards.
constexpr D3DRENDERSTATETYPE kSavedRenderStates[] = {
    D3DRENDERSTATE_ALPHABLENDENABLE, D3DRENDERSTATE_SRCBLEND,        D3DRENDERSTATE_DESTBLEND,
    D3DRENDERSTATE_ZENABLE,          D3DRENDERSTATE_ZWRITEENABLE,    D3DRENDERSTATE_CULLMODE,
    D3DRENDERSTATE_STENCILENABLE,    D3DRENDERSTATE_ALPHATESTENABLE, D3DRENDERSTATE_WRAP0,
    D3DRENDERSTATE_FILLMODE,         D3DRENDERSTATE_SHADEMODE,       D3DRENDERSTATE_COLORKEYENABLE,
    D3DRENDERSTATE_SPECULARENABLE,
};
constexpr D3DTEXTURESTAGESTATETYPE kSavedStageStates[] = {
    D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP,  D3DTSS_ALPHAARG1,
    D3DTSS_ALPHAARG2, D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_ADDRESSU, D3DTSS_ADDRESSV,
};

struct SavedStates {
    DWORD render[std::size(kSavedRenderStates)] = {};
    DWORD stage[std::size(kSavedStageStates)] = {};
    IDirectDrawSurface7* texture = nullptr;
    D3DVIEWPORT7 viewport{};

    void Save(IDirect3DDevice7* device) {
        for (size_t i = 0; i < std::size(kSavedRenderStates); ++i)
            device->GetRenderState(kSavedRenderStates[i], &render[i]);
        for (size_t i = 0; i < std::size(kSavedStageStates); ++i)
            device->GetTextureStageState(0, kSavedStageStates[i], &stage[i]);
        device->GetTexture(0, &texture);
        device->GetViewport(&viewport);
    }
    void Restore(IDirect3DDevice7* device) {
        for (size_t i = 0; i < std::size(kSavedRenderStates); ++i)
            device->SetRenderState(kSavedRenderStates[i], render[i]);
        for (size_t i = 0; i < std::size(kSavedStageStates); ++i)
            device->SetTextureStageState(0, kSavedStageStates[i], stage[i]);
        device->SetTexture(0, texture);
        if (texture != nullptr)
            texture->Release();
        device->SetViewport(&viewport);
    }
};

// A 256 x 256 texture with some detail in it, so that sampling it costs what
// sampling the show's textures does.
IDirectDrawSurface7* MakeCalibrationTexture(IDirect3DDevice7* device) {
    IDirectDraw7* directDraw = GetDirectDraw(device);
    if (directDraw == nullptr)
        return nullptr;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = 256;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    desc.ddpfPixelFormat.dwRGBBitCount = 32;
    desc.ddpfPixelFormat.dwRBitMask = 0x00FF0000u;
    desc.ddpfPixelFormat.dwGBitMask = 0x0000FF00u;
    desc.ddpfPixelFormat.dwBBitMask = 0x000000FFu;
    desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000u;
    IDirectDrawSurface7* texture = nullptr;
    HRESULT hr = directDraw->CreateSurface(&desc, &texture, nullptr);
    directDraw->Release();
    if (FAILED(hr) || texture == nullptr)
        return nullptr;
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof locked;
    if (SUCCEEDED(texture->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr))) {
        auto* base = static_cast<uint8_t*>(locked.lpSurface);
        for (DWORD y = 0; y < 256; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * locked.lPitch);
            for (DWORD x = 0; x < 256; ++x)
                row[x] = 0x80000000u | ((x ^ y) & 0xFF) << 16 | (x & 0xFF) << 8 | (y & 0xFF);
        }
        texture->Unlock(nullptr);
    }
    return texture;
}

void SetCalibrationStates(IDirect3DDevice7* device, IDirectDrawSurface7* texture) {
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
    device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetTexture(0, texture);
}

void Quad(D3DTLVERTEX quad[4], float x, float y, float w, float h) {
    const D3DCOLOR colour = 0x20404040u;
    quad[0] = D3DTLVERTEX(D3DVECTOR{x, y + h, 0.5f}, 0.5f, colour, 0, 0.0f, 1.0f);
    quad[1] = D3DTLVERTEX(D3DVECTOR{x, y, 0.5f}, 0.5f, colour, 0, 0.0f, 0.0f);
    quad[2] = D3DTLVERTEX(D3DVECTOR{x + w, y + h, 0.5f}, 0.5f, colour, 0, 1.0f, 1.0f);
    quad[3] = D3DTLVERTEX(D3DVECTOR{x + w, y, 0.5f}, 0.5f, colour, 0, 1.0f, 0.0f);
}

constexpr int kCalibrationQuads = 8;
constexpr int kCalibrationDraws = 400;

enum class CalibrationFrame { kEmpty, kQuads, kDraws };

// One finished frame of the given kind; its time in ms, its count in *fragments
// and the rasteriser's processor time in *rasterMs.
double TimeCalibrationFrame(IDirect3DDevice7* device, BenchRun* bench, CalibrationFrame kind,
                            uint64_t* fragments, double* rasterMs) {
    platform::FragmentCounter* counter = bench->counter.get();
    const ThreadCpuReading before = ReadThreadCpu(bench->threads);
    D3DVIEWPORT7 viewport{};
    device->GetViewport(&viewport);
    const auto width = static_cast<float>(viewport.dwWidth);
    const auto height = static_cast<float>(viewport.dwHeight);
    D3DTLVERTEX quad[4];
    Clock::time_point start = Clock::now();
    counter->Begin();
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    if (kind == CalibrationFrame::kQuads) {
        Quad(quad, 0, 0, width, height);
        for (int i = 0; i < kCalibrationQuads; ++i)
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
    } else if (kind == CalibrationFrame::kDraws) {
        for (int i = 0; i < kCalibrationDraws; ++i) {
            Quad(quad, static_cast<float>(i % 40) * 16.0f, static_cast<float>(i / 40) * 16.0f, 4,
                 4);
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
        }
    }
    device->EndScene();
    counter->End();
    FlipFrame();
    platform::FinishRendering();
    double ms = MsSince(start);
    *rasterMs = ReadThreadCpu(bench->threads).rasterMs - before.rasterMs;
    *fragments = counter->Result();
    return ms;
}

double Median(std::vector<double> values) {
    return Quantile(std::move(values), 0.5);
}

// Runs the calibration's rounds between frames and adds what they measured to
// the bench's calibrations. Leaves the device's states as it found them.
bool Calibrate(BenchRun* bench, IDirect3DDevice7* device, int warmUp, int rounds, uint32_t atMs) {
    // The rasteriser's threads may be new since the last time (a display reset).
    WatchThreads(&bench->threads);
    bench->rasterThreads = bench->threads.rasterCount;
    SavedStates saved;
    saved.Save(device);
    IDirectDrawSurface7* texture = MakeCalibrationTexture(device);
    if (texture == nullptr) {
        saved.Restore(device);
        return false;
    }
    SetCalibrationStates(device, texture);
    // The calibration times draw calls one by one, as the show makes them,
    // and the rasteriser's own cost without the device's hand-overs.
    platform::SetDrawMerging(false);
    platform::SetRasterPacing(false);
    // Interleaved, so that whatever else the machine does falls on all three
    // alike.
    std::vector<double> empty, quads, draws, rasterPerQuad;
    uint64_t quadFragments = 0, drawFragments = 0, unused = 0;
    for (int round = 0; round < warmUp + rounds; ++round) {
        double emptyRaster = 0, quadRaster = 0, drawRaster = 0;
        double e =
            TimeCalibrationFrame(device, bench, CalibrationFrame::kEmpty, &unused, &emptyRaster);
        double q = TimeCalibrationFrame(device, bench, CalibrationFrame::kQuads, &quadFragments,
                                        &quadRaster);
        double d = TimeCalibrationFrame(device, bench, CalibrationFrame::kDraws, &drawFragments,
                                        &drawRaster);
        if (round < warmUp)
            continue;
        empty.push_back(e);
        quads.push_back(q);
        draws.push_back(d);
        rasterPerQuad.push_back((quadRaster - emptyRaster) / kCalibrationQuads);
    }
    platform::SetDrawMerging(true);
    platform::SetRasterPacing(true);
    saved.Restore(device);
    texture->Release();
    BenchCalibration cal;
    cal.atMs = atMs;
    cal.emptyMs = Median(empty);
    cal.screenFragments = std::max(1.0, static_cast<double>(quadFragments) / kCalibrationQuads);
    cal.quadMs = std::max(0.0, (Median(quads) - cal.emptyMs) / kCalibrationQuads);
    const double drawFse = static_cast<double>(drawFragments) / cal.screenFragments;
    cal.drawUs = std::max(
        0.0, (Median(draws) - cal.emptyMs - drawFse * cal.quadMs) / kCalibrationDraws * 1e3);
    cal.rasterMsPerFse = std::max(0.0, Median(rasterPerQuad));
    bench->counterName = bench->counter->What();
    bench->calibrations.push_back(cal);
    return true;
}

// ---------------------------------------------------------------- report

const char* ThreadsText() {
    const char* threads = std::getenv("LP_NUM_THREADS");
    return threads != nullptr && *threads != '\0' ? threads : nullptr;
}

int ThreadCount() {
    const char* text = ThreadsText();
    if (text != nullptr)
        return std::atoi(text);
    return static_cast<int>(std::thread::hardware_concurrency());
}

// Where r's part shades at least a twentieth of a screen, the rasteriser's time
// per screen of it.
constexpr float kLeastFseForCost = 0.05f;

std::vector<BenchPartFigures> PartFigures(const BenchRun& bench) {
    std::vector<BenchPartFigures> parts;
    const int threads = bench.rasterThreads;
    for (int id = 0; id < kShowPartCount; ++id) {
        std::vector<double> ms, our, wait, asleep, mainCpu, rasterCpu, draws, fragments, fse,
            perFse;
        std::vector<double> floor, ratio, model, modelRatio;
        BenchPartFigures f;
        f.name = gShowParts[id].name;
        for (const BenchFrame& r : bench.frames) {
            if (r.part != id)
                continue;
            const BenchCalibration& cal = bench.calibrations[r.calibration];
            ms.push_back(r.ms);
            our.push_back(r.ourMs);
            wait.push_back(r.waitMs);
            asleep.push_back(r.asleepMs);
            mainCpu.push_back(r.mainCpuMs);
            rasterCpu.push_back(r.rasterCpuMs);
            draws.push_back(r.draws);
            fragments.push_back(r.fragments);
            fse.push_back(r.fse);
            if (r.fse >= kLeastFseForCost)
                perFse.push_back(r.rasterCpuMs / r.fse);
            const double busy = BusyFloorMs(r.mainCpuMs, r.rasterCpuMs, threads);
            floor.push_back(busy);
            ratio.push_back(busy > 0 ? r.ms / busy : 0);
            const double priced = cal.emptyMs + r.fse * cal.quadMs + r.draws * cal.drawUs * 1e-3;
            model.push_back(priced);
            modelRatio.push_back(priced > 0 ? r.ms / priced : 0);
            if (r.ms > f.worstMs) {
                f.worstMs = r.ms;
                f.worstAtS = r.elapsedMs * 1e-3;
            }
        }
        f.frames = ms.size();
        if (f.frames == 0)
            continue;
        f.medianMs = Median(ms);
        f.p95Ms = Quantile(ms, 0.95);
        f.p99Ms = Quantile(ms, 0.99);
        f.ourMs = Median(our);
        f.waitMs = Median(wait);
        f.asleepMs = Median(asleep);
        f.mainCpuMs = Median(mainCpu);
        f.rasterCpuMs = Median(rasterCpu);
        f.draws = Median(draws);
        f.fragments = Median(fragments);
        f.fse = Median(fse);
        f.rasterMsPerFse = Median(perFse);
        f.floorMs = Median(floor);
        f.ratio = Median(ratio);
        f.ratioP95 = Quantile(ratio, 0.95);
        f.modelMs = Median(model);
        f.modelRatio = Median(modelRatio);
        parts.push_back(f);
    }
    return parts;
}

// The spread of the calibrations: the least and most of one cost.
template <typename Cost>
void CostRange(const BenchRun& bench, Cost cost, double* least, double* most) {
    *least = *most = bench.calibrations.empty() ? 0 : cost(bench.calibrations.front());
    for (const BenchCalibration& c : bench.calibrations) {
        *least = std::min(*least, cost(c));
        *most = std::max(*most, cost(c));
    }
}

void PrintTable(const BenchRun& bench, const RunOptions& options,
                const std::vector<BenchPartFigures>& parts) {
    const platform::DrawingSize size = platform::CurrentDrawingSize();
    std::printf(
        "lockstep bench: %d rasteriser threads, scale %g x %g, %d samples per pixel, show %.1f to "
        "%.1f s, %u ms a frame\n",
        bench.rasterThreads, size.scaleX, size.scaleY, size.samples, options.fromMs * 1e-3,
        options.toMs * 1e-3, options.stepMs);
    std::printf(
        "start-up %.0f ms, resident %.0f MB after loading, %.0f MB at peak, %zu shader variants\n",
        bench.loadMs, bench.loadRssMb, PeakResidentMb(), platform::ProgramCount());
    std::printf(
        "busy floor: the longer of the main thread's processor time and the rasteriser's over "
        "its threads, in the same frame\n");
    double e0, e1, q0, q1, d0, d1, r0, r1;
    CostRange(
        bench, [](const BenchCalibration& c) { return c.emptyMs; }, &e0, &e1);
    CostRange(
        bench, [](const BenchCalibration& c) { return c.quadMs; }, &q0, &q1);
    CostRange(
        bench, [](const BenchCalibration& c) { return c.drawUs; }, &d0, &d1);
    CostRange(
        bench, [](const BenchCalibration& c) { return c.rasterMsPerFse; }, &r0, &r1);
    std::printf(
        "fill-rate model (%zu calibrations, least to most): empty frame %.3f-%.3f ms + "
        "%.3f-%.3f ms per full screen of fragments + %.2f-%.2f us per draw (%s); rasteriser "
        "%.3f-%.3f ms per full screen\n\n",
        bench.calibrations.size(), e0, e1, q0, q1, d0, d1, bench.counterName, r0, r1);
    std::printf(
        "%-10s %6s %7s %7s %7s %7s %7s %5s %6s %6s %6s %6s %6s %6s %5s %6s %6s %6s %6s %6s %6s\n",
        "part", "frames", "median", "p95", "p99", "worst", "at s", "fps", "ours", "asleep", "wait",
        "main", "raster", "draws", "fse", "r/fse", "busy", "ratio", "r p95", "model", "m rat");
    for (const BenchPartFigures& f : parts)
        std::printf(
            "%-10s %6zu %7.2f %7.2f %7.2f %7.2f %7.1f %5.0f %6.2f %6.2f %6.2f %6.2f %6.2f %6.0f "
            "%5.2f "
            "%6.3f %6.2f %6.2f %6.2f %6.2f %6.2f\n",
            f.name, f.frames, f.medianMs, f.p95Ms, f.p99Ms, f.worstMs, f.worstAtS,
            f.medianMs > 0 ? 1000.0 / f.medianMs : 0.0, f.ourMs, f.asleepMs, f.waitMs, f.mainCpuMs,
            f.rasterCpuMs, f.draws, f.fse, f.rasterMsPerFse, f.floorMs, f.ratio, f.ratioP95,
            f.modelMs, f.modelRatio);
}

// printf onto the end of text.
__attribute__((format(printf, 2, 3))) void Append(std::string* text, const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        const size_t at = text->size();
        text->resize(at + static_cast<size_t>(length) + 1);
        std::vsnprintf(text->data() + at, static_cast<size_t>(length) + 1, format, again);
        text->resize(at + static_cast<size_t>(length));
    }
    va_end(again);
}

// The figures as --json writes them.
std::string JsonText(const BenchRun& bench, const RunOptions& options,
                     const std::vector<BenchPartFigures>& parts) {
    std::string text;
    std::string* file = &text;
    const platform::DrawingSize size = platform::CurrentDrawingSize();
    Append(
        file,
        "{\"threads\": %d, \"raster_threads\": %d, \"scale_x\": %g, \"scale_y\": %g, \"msaa\": %d, "
        "\"load_ms\": %.1f, \"load_rss_mb\": %.1f, \"peak_rss_mb\": %.1f, \"variants\": %zu, "
        "\"from_s\": %.3f, \"to_s\": %.3f, \"step_ms\": %u,\n",
        ThreadCount(), bench.rasterThreads, size.scaleX, size.scaleY, size.samples, bench.loadMs,
        bench.loadRssMb, PeakResidentMb(), platform::ProgramCount(), options.fromMs * 1e-3,
        options.toMs * 1e-3, options.stepMs);
    Append(file, " \"calibration\": {\"counter\": \"%s\", \"rounds\": [", bench.counterName);
    for (size_t i = 0; i < bench.calibrations.size(); ++i) {
        const BenchCalibration& cal = bench.calibrations[i];
        Append(file,
               "%s\n  {\"at_s\": %.3f, \"empty_ms\": %.4f, \"quad_ms\": %.4f, \"draw_us\": "
               "%.3f, \"screen_fragments\": %.0f, \"raster_ms_per_fse\": %.4f}",
               i == 0 ? "" : ",", cal.atMs * 1e-3, cal.emptyMs, cal.quadMs, cal.drawUs,
               cal.screenFragments, cal.rasterMsPerFse);
    }
    Append(file, "\n ]},\n \"parts\": [");
    for (size_t i = 0; i < parts.size(); ++i) {
        const BenchPartFigures& f = parts[i];
        Append(file,
               "%s\n  {\"name\": \"%s\", \"frames\": %zu, \"median_ms\": %.3f, \"p95_ms\": "
               "%.3f, \"p99_ms\": %.3f, \"worst_ms\": %.3f, \"worst_at_s\": %.2f, "
               "\"our_ms\": %.3f, \"asleep_ms\": %.3f, \"wait_ms\": %.3f, \"main_cpu_ms\": %.3f, "
               "\"raster_cpu_ms\": %.3f, \"draws\": %.0f, \"fragments\": %.0f, \"fse\": %.3f, "
               "\"raster_ms_per_fse\": %.4f, \"floor_ms\": %.3f, \"ratio\": %.3f, "
               "\"ratio_p95\": %.3f, \"model_floor_ms\": %.3f, \"model_ratio\": %.3f}",
               i == 0 ? "" : ",", f.name, f.frames, f.medianMs, f.p95Ms, f.p99Ms, f.worstMs,
               f.worstAtS, f.ourMs, f.asleepMs, f.waitMs, f.mainCpuMs, f.rasterCpuMs, f.draws,
               f.fragments, f.fse, f.rasterMsPerFse, f.floorMs, f.ratio, f.ratioP95, f.modelMs,
               f.modelRatio);
    }
    Append(file, "\n ]}\n");
    return text;
}

}  // namespace

double BusyFloorMs(double mainCpuMs, double rasterCpuMs, int rasterThreads) {
    if (rasterThreads <= 0)
        return mainCpuMs;
    return std::max(mainCpuMs, rasterCpuMs / rasterThreads);
}

double Quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(q * static_cast<double>(values.size()));
    const size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}

bool StartBench(BenchRun* bench, const RunOptions& options, std::string* error) {
    *bench = BenchRun{};
    if (!options.jsonPath.empty() && !bench->json.Create(options.jsonPath, "bench", error))
        return false;
    bench->startedAt = Clock::now();
    bench->counter = std::make_unique<platform::FragmentCounter>();
    // One record per frame, made before the show starts.
    bench->frames.reserve((options.toMs - options.fromMs) / options.stepMs + 2);
    bench->calibrations.reserve(options.toMs / kRecalibrateEveryMs + 2);
    return true;
}

bool CalibrateBench(BenchRun* bench, IDirect3DDevice7* device) {
    bench->loadMs = MsSince(bench->startedAt);
    bench->loadRssMb = PeakResidentMb();
    if (device == nullptr)
        return false;
    std::fprintf(stderr, "lockstep: %s: calibrating\n", platform::kSubjectBench);
    // The first rounds build the shaders and are not counted.
    constexpr int kWarmUp = 5, kRounds = 40;
    if (!Calibrate(bench, device, kWarmUp, kRounds, 0))
        return false;
    bench->nextCalibrationMs = kRecalibrateEveryMs;
    return true;
}

void RecalibrateBenchWhenDue(BenchRun* bench, IDirect3DDevice7* device, uint32_t elapsedMs) {
    if (elapsedMs < bench->nextCalibrationMs || device == nullptr)
        return;
    while (bench->nextCalibrationMs <= elapsedMs)
        bench->nextCalibrationMs += kRecalibrateEveryMs;
    if (bench->calibrations.size() < bench->calibrations.capacity())
        Calibrate(bench, device, 0, kRecalibrationRounds, elapsedMs);
}

void BeginBenchFrame(BenchRun* bench) {
    bench->frameStart = Clock::now();
    bench->frameCpuStart = ThreadCpuMs();
    bench->frameDrawsStart = platform::DrawCount();
    bench->frameThreadsStart = ReadThreadCpu(bench->threads);
    bench->counter->Begin();
}

void EndBenchFrame(BenchRun* bench, uint32_t elapsedMs) {
    bench->counter->End();
    const double ourMs = ThreadCpuMs() - bench->frameCpuStart;
    const Clock::time_point waitStart = Clock::now();
    const ThreadCpuReading beforeFinish = ReadThreadCpu(bench->threads);
    platform::FinishRendering();
    const double waitMs = MsSince(waitStart);
    const double ms = MsSince(bench->frameStart);
    // The kernel brings a running thread's own count up to date only at its
    // next tick; the clock of this thread is exact.
    const double mainCpuMs = ThreadCpuMs() - bench->frameCpuStart;
    const uint64_t fragments = bench->counter->Result();
    const ThreadCpuReading threads = ReadThreadCpu(bench->threads);
    // Asleep on the way to the finish: in a wait of GL's own (a copy waiting
    // for the rasteriser), not at work and not queued for a processor.
    const double submitMs =
        std::chrono::duration<double, std::milli>(waitStart - bench->frameStart).count();
    const double queuedMs = beforeFinish.mainQueuedMs - bench->frameThreadsStart.mainQueuedMs;
    BenchFrame r{};
    r.elapsedMs = elapsedMs;
    r.part = NewestPartAt(elapsedMs);
    r.ms = static_cast<float>(ms);
    r.ourMs = static_cast<float>(ourMs);
    r.waitMs = static_cast<float>(waitMs);
    r.draws = static_cast<uint32_t>(platform::DrawCount() - bench->frameDrawsStart);
    r.mainCpuMs = static_cast<float>(mainCpuMs);
    r.asleepMs = static_cast<float>(std::max(0.0, submitMs - ourMs - queuedMs));
    r.rasterCpuMs = static_cast<float>(threads.rasterMs - bench->frameThreadsStart.rasterMs);
    r.calibration = static_cast<uint16_t>(bench->calibrations.size() - 1);
    r.fragments = static_cast<float>(fragments);
    r.fse = static_cast<float>(static_cast<double>(fragments) /
                               bench->calibrations.back().screenFragments);
    if (bench->frames.size() < bench->frames.capacity())
        bench->frames.push_back(r);
}

int FinishBench(BenchRun* bench, const RunOptions& options, int signal) {
    bench->counter.reset();
    UnwatchThreads(&bench->threads);
    if (signal != 0) {
        bench->json.Discard();
        platform::Report(platform::kSubjectBench, "interrupted by %s after %zu frames; no figures",
                         SignalName(signal), bench->frames.size());
        return 128 + signal;
    }
    if (bench->frames.empty()) {
        bench->json.Discard();
        platform::Report(platform::kSubjectBench, "no frame was timed");
        return 1;
    }
    std::vector<BenchPartFigures> parts = PartFigures(*bench);
    PrintTable(*bench, options, parts);
    if (!bench->json.IsOpen())
        return 0;
    const std::string text = JsonText(*bench, options, parts);
    std::string error;
    // A failed write is kept and given as Commit's reason.
    bench->json.Write(text.data(), text.size());
    if (!bench->json.Commit(&error)) {
        platform::Report(platform::FileSubject(options.jsonPath.c_str()),
                         "the bench figures are not written: %s", error.c_str());
        return 1;
    }
    return 0;
}

void AbandonBench(BenchRun* bench) {
    UnwatchThreads(&bench->threads);
    bench->json.Discard();
}
