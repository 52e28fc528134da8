#pragma once
// Every record that crosses core.wasm's boundary as float64 values, and the
// codes the page names (binding/layout.hpp). A record's fields are declared
// here once: the exports fill or read the struct, and the facades look each
// field up by the member's name. To add one: write the struct, its field
// list and one line in kLayouts.

#include <array>

#include "binding/layout.hpp"
#include "overlays/geometry.hpp"
#include "track/insight.hpp"
#include "vibe/features.hpp"
#include "views/measure/bands.hpp"

namespace ondaleum::binding {

// One entry of an interleaved peak list.
struct PeakRec {
  double f, a;
};
inline constexpr Field kPeakRec[] = {ONDALEUM_FIELD(PeakRec, f), ONDALEUM_FIELD(PeakRec, a)};

// A just ratio near an interval: terms, Tenney height, cents off.
struct RatioRec {
  double p, q, th, c;
};
inline constexpr Field kRatioRec[] = {ONDALEUM_FIELD(RatioRec, p), ONDALEUM_FIELD(RatioRec, q),
                                      ONDALEUM_FIELD(RatioRec, th), ONDALEUM_FIELD(RatioRec, c)};

struct PitchClassRec {
  double pc, w;
};
inline constexpr Field kPitchClassRec[] = {ONDALEUM_FIELD(PitchClassRec, pc), ONDALEUM_FIELD(PitchClassRec, w)};

// An integrity check's numbers (its texts cross as JSON).
struct IntegrityRec {
  double peakDb, corr, clipped, longestRun;
};
inline constexpr Field kIntegrityRec[] = {ONDALEUM_FIELD(IntegrityRec, peakDb), ONDALEUM_FIELD(IntegrityRec, corr),
                                          ONDALEUM_FIELD(IntegrityRec, clipped),
                                          ONDALEUM_FIELD(IntegrityRec, longestRun)};

// A clipped run an integrity check found: the channel, its first sample and
// its length in samples (whole numbers, exact in float64).
struct ClipRunRec {
  double channel, start, length;
};
inline constexpr Field kClipRunRec[] = {ONDALEUM_FIELD(ClipRunRec, channel), ONDALEUM_FIELD(ClipRunRec, start),
                                        ONDALEUM_FIELD(ClipRunRec, length)};

// live_frame's result. flags: 1 sound, 2 bump (new version), 4 a ratio was
// found; pcs holds pcCount PitchClassRec, peaks peakCount PeakRec.
struct LiveFrameRec {
  double flags, R, her, thw, harmony, f1, f2;
  RatioRec ratio;
  double beatHz;
  double pcCount;
  std::array<PitchClassRec, 4> pcs;
  double peakCount;
  std::array<PeakRec, 24> peaks;
};
inline constexpr Field kLiveFrameRec[] = {
    ONDALEUM_FIELD(LiveFrameRec, flags),   ONDALEUM_FIELD(LiveFrameRec, R),       ONDALEUM_FIELD(LiveFrameRec, her),
    ONDALEUM_FIELD(LiveFrameRec, thw),     ONDALEUM_FIELD(LiveFrameRec, harmony), ONDALEUM_FIELD(LiveFrameRec, f1),
    ONDALEUM_FIELD(LiveFrameRec, f2),      ONDALEUM_FIELD(LiveFrameRec, ratio),   ONDALEUM_FIELD(LiveFrameRec, beatHz),
    ONDALEUM_FIELD(LiveFrameRec, pcCount), ONDALEUM_FIELD(LiveFrameRec, pcs),     ONDALEUM_FIELD(LiveFrameRec, peakCount),
    ONDALEUM_FIELD(LiveFrameRec, peaks)};

// An audio feature record without its power array. Optional values carry a
// has* flag; silenceBasis is a SilenceBasis code, source a FeatureSource code.
struct FeaturesRec {
  double rms, hasRms, rmsDb, hasRmsDb, centroid, bass, flux, silent, available, levelMeasured, silenceBasis, source,
      binHz, hasBinHz, hasPower, powerLength;
};
inline constexpr Field kFeaturesRec[] = {
    ONDALEUM_FIELD(FeaturesRec, rms),          ONDALEUM_FIELD(FeaturesRec, hasRms),
    ONDALEUM_FIELD(FeaturesRec, rmsDb),        ONDALEUM_FIELD(FeaturesRec, hasRmsDb),
    ONDALEUM_FIELD(FeaturesRec, centroid),     ONDALEUM_FIELD(FeaturesRec, bass),
    ONDALEUM_FIELD(FeaturesRec, flux),         ONDALEUM_FIELD(FeaturesRec, silent),
    ONDALEUM_FIELD(FeaturesRec, available),    ONDALEUM_FIELD(FeaturesRec, levelMeasured),
    ONDALEUM_FIELD(FeaturesRec, silenceBasis), ONDALEUM_FIELD(FeaturesRec, source),
    ONDALEUM_FIELD(FeaturesRec, binHz),        ONDALEUM_FIELD(FeaturesRec, hasBinHz),
    ONDALEUM_FIELD(FeaturesRec, hasPower),     ONDALEUM_FIELD(FeaturesRec, powerLength)};

// The whole-track energy accumulator.
struct AccumulatorRec {
  double analyzedSeconds, soundingSeconds, unavailableSeconds, level, brightness, change, square, centroid, bass, flux,
      low, balanced, high, silent;
};
inline constexpr Field kAccumulatorRec[] = {
    ONDALEUM_FIELD(AccumulatorRec, analyzedSeconds),    ONDALEUM_FIELD(AccumulatorRec, soundingSeconds),
    ONDALEUM_FIELD(AccumulatorRec, unavailableSeconds), ONDALEUM_FIELD(AccumulatorRec, level),
    ONDALEUM_FIELD(AccumulatorRec, brightness),         ONDALEUM_FIELD(AccumulatorRec, change),
    ONDALEUM_FIELD(AccumulatorRec, square),             ONDALEUM_FIELD(AccumulatorRec, centroid),
    ONDALEUM_FIELD(AccumulatorRec, bass),               ONDALEUM_FIELD(AccumulatorRec, flux),
    ONDALEUM_FIELD(AccumulatorRec, low),                ONDALEUM_FIELD(AccumulatorRec, balanced),
    ONDALEUM_FIELD(AccumulatorRec, high),               ONDALEUM_FIELD(AccumulatorRec, silent)};

// The scan's default request (N, rows, fmin, fmax, envBins), the longest
// file scanned (s) and the clipped runs kept individually.
struct ScanConstantsRec {
  double N, rows, fmin, fmax, envBins, cap, maxRun;
};
inline constexpr Field kScanConstantsRec[] = {
    ONDALEUM_FIELD(ScanConstantsRec, N),       ONDALEUM_FIELD(ScanConstantsRec, rows),
    ONDALEUM_FIELD(ScanConstantsRec, fmin),    ONDALEUM_FIELD(ScanConstantsRec, fmax),
    ONDALEUM_FIELD(ScanConstantsRec, envBins), ONDALEUM_FIELD(ScanConstantsRec, cap),
    ONDALEUM_FIELD(ScanConstantsRec, maxRun)};

// The scan result's arrays, by id (tg_scan_array).
enum class TrackArray : int {
  envLo, envHi, clipsAt, clipsLen, clipsCh, harmony, rough, rmsDb, pc, pf, pw, rLo, rHi, rShare, clip, run, spec
};
inline constexpr Field kTrackArray[] = {
    ONDALEUM_CODE(TrackArray, envLo),  ONDALEUM_CODE(TrackArray, envHi),   ONDALEUM_CODE(TrackArray, clipsAt),
    ONDALEUM_CODE(TrackArray, clipsLen), ONDALEUM_CODE(TrackArray, clipsCh), ONDALEUM_CODE(TrackArray, harmony),
    ONDALEUM_CODE(TrackArray, rough),  ONDALEUM_CODE(TrackArray, rmsDb),   ONDALEUM_CODE(TrackArray, pc),
    ONDALEUM_CODE(TrackArray, pf),     ONDALEUM_CODE(TrackArray, pw),      ONDALEUM_CODE(TrackArray, rLo),
    ONDALEUM_CODE(TrackArray, rHi),    ONDALEUM_CODE(TrackArray, rShare),  ONDALEUM_CODE(TrackArray, clip),
    ONDALEUM_CODE(TrackArray, run),    ONDALEUM_CODE(TrackArray, spec)};

// The stage a scan's point is in (tg_scan_stage).
enum class ScanStage : int { mix, frames, summary };
inline constexpr Field kScanStage[] = {ONDALEUM_CODE(ScanStage, mix), ONDALEUM_CODE(ScanStage, frames),
                                       ONDALEUM_CODE(ScanStage, summary)};

// Why a scan's clip check is not exact (tg_scan_words_json,
// tg_scan_record_json): it is, the file is lossy, or it was resampled.
enum class ClipWhy : int { none, lossy, resampled };
inline constexpr Field kClipWhy[] = {ONDALEUM_CODE(ClipWhy, none), ONDALEUM_CODE(ClipWhy, lossy),
                                     ONDALEUM_CODE(ClipWhy, resampled)};

// How a time is rounded to m:ss (tt_mmss).
inline constexpr Field kMmss[] = {ONDALEUM_CODE(track::Mmss, Floor), ONDALEUM_CODE(track::Mmss, Round),
                                  ONDALEUM_CODE(track::Mmss, Ceil)};

// Where a band snapshot's power came from.
inline constexpr Field kBandSource[] = {ONDALEUM_CODE(views::measure::bands::Source, unavailable),
                                        ONDALEUM_CODE(views::measure::bands::Source, measured),
                                        ONDALEUM_CODE(views::measure::bands::Source, analytic)};

// A feature record's source and what decided its silence.
inline constexpr Field kFeatureSource[] = {ONDALEUM_CODE(vibe::FeatureSource, Measured),
                                           ONDALEUM_CODE(vibe::FeatureSource, Analytic)};
inline constexpr Field kSilenceBasis[] = {ONDALEUM_CODE(vibe::SilenceBasis, None),
                                          ONDALEUM_CODE(vibe::SilenceBasis, Waveform),
                                          ONDALEUM_CODE(vibe::SilenceBasis, SpectralFloor)};

// Which partial model wv_model_prepare makes: Wave Interference's (with
// cut-off and taper) or Fourier Orbits'.
enum class ModelKind : int { interference, orbit };
inline constexpr Field kModelKind[] = {ONDALEUM_CODE(ModelKind, interference), ONDALEUM_CODE(ModelKind, orbit)};

// The figures of a geometry overlay (ov_plan).
inline constexpr Field kFigure[] = {
    ONDALEUM_CODE(overlays::Figure, None),      ONDALEUM_CODE(overlays::Figure, Seed),
    ONDALEUM_CODE(overlays::Figure, Flower),    ONDALEUM_CODE(overlays::Figure, Metatron),
    ONDALEUM_CODE(overlays::Figure, Pentagram), ONDALEUM_CODE(overlays::Figure, Octagram),
    ONDALEUM_CODE(overlays::Figure, Hexagram),  ONDALEUM_CODE(overlays::Figure, Vesica)};

// A band snapshot's scalars; source is a BandSource code.
struct BandsRec {
  double count, source, available, silent, gain, strongestHz, strongest;
};
inline constexpr Field kBandsRec[] = {ONDALEUM_FIELD(BandsRec, count),       ONDALEUM_FIELD(BandsRec, source),
                                      ONDALEUM_FIELD(BandsRec, available),   ONDALEUM_FIELD(BandsRec, silent),
                                      ONDALEUM_FIELD(BandsRec, gain),        ONDALEUM_FIELD(BandsRec, strongestHz),
                                      ONDALEUM_FIELD(BandsRec, strongest)};

struct HistoryRec {
  double count, capacity, seconds, size, start, lastSeenTime, lastSampleTime;
};
inline constexpr Field kHistoryRec[] = {
    ONDALEUM_FIELD(HistoryRec, count), ONDALEUM_FIELD(HistoryRec, capacity),     ONDALEUM_FIELD(HistoryRec, seconds),
    ONDALEUM_FIELD(HistoryRec, size),  ONDALEUM_FIELD(HistoryRec, start),        ONDALEUM_FIELD(HistoryRec, lastSeenTime),
    ONDALEUM_FIELD(HistoryRec, lastSampleTime)};

struct HarmonographRec {
  double builds, repeat, restPhase, roll, key, drawPhase, sEnd, quantStep, restCopy;
};
inline constexpr Field kHarmonographRec[] = {
    ONDALEUM_FIELD(HarmonographRec, builds),    ONDALEUM_FIELD(HarmonographRec, repeat),
    ONDALEUM_FIELD(HarmonographRec, restPhase), ONDALEUM_FIELD(HarmonographRec, roll),
    ONDALEUM_FIELD(HarmonographRec, key),       ONDALEUM_FIELD(HarmonographRec, drawPhase),
    ONDALEUM_FIELD(HarmonographRec, sEnd),      ONDALEUM_FIELD(HarmonographRec, quantStep),
    ONDALEUM_FIELD(HarmonographRec, restCopy)};

struct PhyllotaxisRec {
  double count, alpha, growth, rotation, layouts;
};
inline constexpr Field kPhyllotaxisRec[] = {ONDALEUM_FIELD(PhyllotaxisRec, count), ONDALEUM_FIELD(PhyllotaxisRec, alpha),
                                            ONDALEUM_FIELD(PhyllotaxisRec, growth),
                                            ONDALEUM_FIELD(PhyllotaxisRec, rotation),
                                            ONDALEUM_FIELD(PhyllotaxisRec, layouts)};

struct ConvergentRec {
  double h, k;
};
inline constexpr Field kConvergentRec[] = {ONDALEUM_FIELD(ConvergentRec, h), ONDALEUM_FIELD(ConvergentRec, k)};

struct RoseRec {
  double p, q, petals, odd, fallback, pointCount, builds, angle, turn, spin;
};
inline constexpr Field kRoseRec[] = {
    ONDALEUM_FIELD(RoseRec, p),          ONDALEUM_FIELD(RoseRec, q),      ONDALEUM_FIELD(RoseRec, petals),
    ONDALEUM_FIELD(RoseRec, odd),        ONDALEUM_FIELD(RoseRec, fallback), ONDALEUM_FIELD(RoseRec, pointCount),
    ONDALEUM_FIELD(RoseRec, builds),     ONDALEUM_FIELD(RoseRec, angle),  ONDALEUM_FIELD(RoseRec, turn),
    ONDALEUM_FIELD(RoseRec, spin)};

struct SymmetryRec {
  double n, dihedral, corr;
};
inline constexpr Field kSymmetryRec[] = {ONDALEUM_FIELD(SymmetryRec, n), ONDALEUM_FIELD(SymmetryRec, dihedral),
                                         ONDALEUM_FIELD(SymmetryRec, corr)};

// The head of an overlay plan; the shapes follow it, each list after the
// one before: circles [x, y, r], segments [x1, y1, x2, y2], glows [x1, y1,
// x2, y2, b], dots [x, y, w].
struct PlanRec {
  double rho, lw, circles, segments, glows, dots;
};
inline constexpr Field kPlanRec[] = {ONDALEUM_FIELD(PlanRec, rho),      ONDALEUM_FIELD(PlanRec, lw),
                                     ONDALEUM_FIELD(PlanRec, circles),  ONDALEUM_FIELD(PlanRec, segments),
                                     ONDALEUM_FIELD(PlanRec, glows),    ONDALEUM_FIELD(PlanRec, dots)};

// What the page measured for a self-test case (the texts cross apart).
struct MeasuredRec {
  double sound, pcCount;
  std::array<double, 4> pcs;
  double f1, f2, hasRatio, p, q, beatHz, harmony, peakDb;
};
inline constexpr Field kMeasuredRec[] = {
    ONDALEUM_FIELD(MeasuredRec, sound),    ONDALEUM_FIELD(MeasuredRec, pcCount), ONDALEUM_FIELD(MeasuredRec, pcs),
    ONDALEUM_FIELD(MeasuredRec, f1),       ONDALEUM_FIELD(MeasuredRec, f2),      ONDALEUM_FIELD(MeasuredRec, hasRatio),
    ONDALEUM_FIELD(MeasuredRec, p),        ONDALEUM_FIELD(MeasuredRec, q),       ONDALEUM_FIELD(MeasuredRec, beatHz),
    ONDALEUM_FIELD(MeasuredRec, harmony),  ONDALEUM_FIELD(MeasuredRec, peakDb)};

// Chladni sand's caption numbers: usable peaks, then up to two strong modes.
struct ModeRec {
  double m, n, f;
};
inline constexpr Field kModeRec[] = {ONDALEUM_FIELD(ModeRec, m), ONDALEUM_FIELD(ModeRec, n), ONDALEUM_FIELD(ModeRec, f)};
struct CaptionRec {
  double usable, modeCount;
  std::array<ModeRec, 2> modes;
  double hasBeat, df, depth;
};
inline constexpr Field kCaptionRec[] = {
    ONDALEUM_FIELD(CaptionRec, usable),  ONDALEUM_FIELD(CaptionRec, modeCount), ONDALEUM_FIELD(CaptionRec, modes),
    ONDALEUM_FIELD(CaptionRec, hasBeat), ONDALEUM_FIELD(CaptionRec, df),        ONDALEUM_FIELD(CaptionRec, depth)};

// The Resonance Garden: a ratio, a model's head and each of its waves, a
// field sample, and a wave's inputs to the GPU path.
struct GardenRatioRec {
  double p, q, cents;
};
inline constexpr Field kGardenRatioRec[] = {ONDALEUM_FIELD(GardenRatioRec, p), ONDALEUM_FIELD(GardenRatioRec, q),
                                            ONDALEUM_FIELD(GardenRatioRec, cents)};
struct GardenModelRec {
  double f0, power, rms, gain, coherence;
};
inline constexpr Field kGardenModelRec[] = {ONDALEUM_FIELD(GardenModelRec, f0), ONDALEUM_FIELD(GardenModelRec, power),
                                            ONDALEUM_FIELD(GardenModelRec, rms), ONDALEUM_FIELD(GardenModelRec, gain),
                                            ONDALEUM_FIELD(GardenModelRec, coherence)};
struct GardenWaveRec {
  double f, a, k, m, phi, p, q, cents;
};
inline constexpr Field kGardenWaveRec[] = {
    ONDALEUM_FIELD(GardenWaveRec, f),   ONDALEUM_FIELD(GardenWaveRec, a), ONDALEUM_FIELD(GardenWaveRec, k),
    ONDALEUM_FIELD(GardenWaveRec, m),   ONDALEUM_FIELD(GardenWaveRec, phi), ONDALEUM_FIELD(GardenWaveRec, p),
    ONDALEUM_FIELD(GardenWaveRec, q),   ONDALEUM_FIELD(GardenWaveRec, cents)};
struct GardenSampleRec {
  double re, im, energy, incoherent;
};
inline constexpr Field kGardenSampleRec[] = {ONDALEUM_FIELD(GardenSampleRec, re), ONDALEUM_FIELD(GardenSampleRec, im),
                                             ONDALEUM_FIELD(GardenSampleRec, energy),
                                             ONDALEUM_FIELD(GardenSampleRec, incoherent)};
// Per wave: weight, order, azimuth, wavenumber, then the last evaluation's
// time rotation (c, s).
struct GardenGpuWaveRec {
  double a, m, phi, k, c, s;
};
inline constexpr Field kGardenGpuWaveRec[] = {
    ONDALEUM_FIELD(GardenGpuWaveRec, a), ONDALEUM_FIELD(GardenGpuWaveRec, m), ONDALEUM_FIELD(GardenGpuWaveRec, phi),
    ONDALEUM_FIELD(GardenGpuWaveRec, k), ONDALEUM_FIELD(GardenGpuWaveRec, c), ONDALEUM_FIELD(GardenGpuWaveRec, s)};

// Wave Interference and the orbit: a model's head, each wave, a point.
struct WaveModelRec {
  double power, sum, rms, gain;
};
inline constexpr Field kWaveModelRec[] = {ONDALEUM_FIELD(WaveModelRec, power), ONDALEUM_FIELD(WaveModelRec, sum),
                                          ONDALEUM_FIELD(WaveModelRec, rms), ONDALEUM_FIELD(WaveModelRec, gain)};
struct WaveRec {
  double f, a, k, dx, dy, phase;
};
inline constexpr Field kWaveRec[] = {ONDALEUM_FIELD(WaveRec, f),  ONDALEUM_FIELD(WaveRec, a),  ONDALEUM_FIELD(WaveRec, k),
                                     ONDALEUM_FIELD(WaveRec, dx), ONDALEUM_FIELD(WaveRec, dy), ONDALEUM_FIELD(WaveRec, phase)};
struct PointRec {
  double x, y;
};
inline constexpr Field kPointRec[] = {ONDALEUM_FIELD(PointRec, x), ONDALEUM_FIELD(PointRec, y)};

// Turing growth: the reaction's parameters and the seeding state.
struct TuringParamsRec {
  double mix, F, k;
};
inline constexpr Field kTuringParamsRec[] = {ONDALEUM_FIELD(TuringParamsRec, mix), ONDALEUM_FIELD(TuringParamsRec, F),
                                             ONDALEUM_FIELD(TuringParamsRec, k)};
struct TuringStateRec {
  double seeded, version, seedTime, rescueTime, discs, alive;
};
inline constexpr Field kTuringStateRec[] = {
    ONDALEUM_FIELD(TuringStateRec, seeded),     ONDALEUM_FIELD(TuringStateRec, version),
    ONDALEUM_FIELD(TuringStateRec, seedTime),   ONDALEUM_FIELD(TuringStateRec, rescueTime),
    ONDALEUM_FIELD(TuringStateRec, discs),      ONDALEUM_FIELD(TuringStateRec, alive)};

// Water: the summary (crest spacing in m, crawl 0/1) and each active partial.
struct WaterRec {
  double active, dominantF, dominantK, crest, crawl;
};
inline constexpr Field kWaterRec[] = {ONDALEUM_FIELD(WaterRec, active), ONDALEUM_FIELD(WaterRec, dominantF),
                                      ONDALEUM_FIELD(WaterRec, dominantK), ONDALEUM_FIELD(WaterRec, crest),
                                      ONDALEUM_FIELD(WaterRec, crawl)};
struct WaterPartialRec {
  double nu, weight;
};
inline constexpr Field kWaterPartialRec[] = {ONDALEUM_FIELD(WaterPartialRec, nu),
                                             ONDALEUM_FIELD(WaterPartialRec, weight)};

inline constexpr Layout kLayouts[] = {
    layoutOf<PeakRec>("Peak", kPeakRec),
    layoutOf<RatioRec>("Ratio", kRatioRec),
    layoutOf<PitchClassRec>("PitchClass", kPitchClassRec),
    layoutOf<IntegrityRec>("Integrity", kIntegrityRec),
    layoutOf<ClipRunRec>("ClipRun", kClipRunRec),
    layoutOf<LiveFrameRec>("LiveFrame", kLiveFrameRec),
    layoutOf<FeaturesRec>("Features", kFeaturesRec),
    layoutOf<AccumulatorRec>("Accumulator", kAccumulatorRec),
    layoutOf<ScanConstantsRec>("ScanConstants", kScanConstantsRec),
    codesOf("TrackArray", kTrackArray),
    codesOf("ScanStage", kScanStage),
    codesOf("ClipWhy", kClipWhy),
    codesOf("Mmss", kMmss),
    codesOf("BandSource", kBandSource),
    codesOf("FeatureSource", kFeatureSource),
    codesOf("SilenceBasis", kSilenceBasis),
    codesOf("ModelKind", kModelKind),
    codesOf("Figure", kFigure),
    layoutOf<BandsRec>("Bands", kBandsRec),
    layoutOf<HistoryRec>("History", kHistoryRec),
    layoutOf<HarmonographRec>("Harmonograph", kHarmonographRec),
    layoutOf<PhyllotaxisRec>("Phyllotaxis", kPhyllotaxisRec),
    layoutOf<ConvergentRec>("Convergent", kConvergentRec),
    layoutOf<RoseRec>("Rose", kRoseRec),
    layoutOf<SymmetryRec>("Symmetry", kSymmetryRec),
    layoutOf<PlanRec>("Plan", kPlanRec),
    layoutOf<MeasuredRec>("Measured", kMeasuredRec),
    layoutOf<ModeRec>("Mode", kModeRec),
    layoutOf<CaptionRec>("Caption", kCaptionRec),
    layoutOf<GardenRatioRec>("GardenRatio", kGardenRatioRec),
    layoutOf<GardenModelRec>("GardenModel", kGardenModelRec),
    layoutOf<GardenWaveRec>("GardenWave", kGardenWaveRec),
    layoutOf<GardenSampleRec>("GardenSample", kGardenSampleRec),
    layoutOf<GardenGpuWaveRec>("GardenGpuWave", kGardenGpuWaveRec),
    layoutOf<WaveModelRec>("WaveModel", kWaveModelRec),
    layoutOf<WaveRec>("Wave", kWaveRec),
    layoutOf<PointRec>("Point", kPointRec),
    layoutOf<TuringParamsRec>("TuringParams", kTuringParamsRec),
    layoutOf<TuringStateRec>("TuringState", kTuringStateRec),
    layoutOf<WaterRec>("Water", kWaterRec),
    layoutOf<WaterPartialRec>("WaterPartial", kWaterPartialRec),
};

}  // namespace ondaleum::binding
