#include "tools/music/Synth.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace music {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kSecondsPerBeat = 60.0 / kBeatsPerMinute;
constexpr double kA3 = 220.0;

// A minor: Am, F, C, G, one chord a bar, as semitones above A3.
constexpr int kChords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {3, 7, 10}, {-2, 2, 5}};
constexpr int kBassRoots[4] = {-12, -16, -9, -14};

double Note(double semitones) { return kA3 * std::pow(2.0, semitones / 12.0); }

struct Mix {
  std::vector<float> left, right;
  explicit Mix(size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
  // Adds a sound that starts at `beat`, `seconds` long, panned from -1 to 1.
  template <typename Voice>
  void Add(double beat, double seconds, double gain, double pan, Voice voice) {
    size_t first = static_cast<size_t>(beat * kSecondsPerBeat * kSampleRate);
    size_t count = static_cast<size_t>(seconds * kSampleRate);
    double l = gain * std::sqrt(0.5 * (1 - pan)), r = gain * std::sqrt(0.5 * (1 + pan));
    for (size_t i = 0; i < count && first + i < left.size(); ++i) {
      double v = voice(static_cast<double>(i) / kSampleRate);
      left[first + i] += static_cast<float>(v * l);
      right[first + i] += static_cast<float>(v * r);
    }
  }
};

double Saw(double phase) { return 2.0 * (phase - std::floor(phase + 0.5)); }

std::mt19937 noiseSource(1234);
double Noise() { return std::uniform_real_distribution<double>(-1.0, 1.0)(noiseSource); }

auto Kick() {
  return [](double t) {
    double pitch = 45 + 110 * std::exp(-t * 30);
    double phase = 45 * t + 110 * (1 - std::exp(-t * 30)) / 30;
    (void)pitch;
    return std::sin(2 * kPi * phase) * std::exp(-t * 7) + 0.3 * std::exp(-t * 400);
  };
}

auto Snare() {
  return [](double t) { return Noise() * std::exp(-t * 16) * 0.7 + std::sin(2 * kPi * 185 * t) * std::exp(-t * 25); };
}

auto Hat(double decay) {
  double previous = 0;
  return [previous, decay](double t) mutable {
    double n = Noise();
    double high = n - previous;
    previous = n;
    return high * std::exp(-t * decay);
  };
}

// A saw through a one-pole low-pass whose cutoff falls after the attack.
auto Bass(double frequency, double length) {
  double state = 0;
  return [=](double t) mutable {
    double cutoff = 200 + 1600 * std::exp(-t * 9);
    double alpha = 1 - std::exp(-2 * kPi * cutoff / kSampleRate);
    state += alpha * (Saw(frequency * t) - state);
    double envelope = std::min(1.0, t * 200) * std::min(1.0, (length - t) * 40);
    return state * envelope;
  };
}

// Three detuned saws per chord tone, softened, swelling in and out.
auto Pad(const int* chord, double length) {
  double state = 0;
  return [=](double t) mutable {
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
      double f = Note(chord[i]);
      sum += Saw(f * t) + Saw(f * 1.004 * t + 0.3) + Saw(f * 0.996 * t + 0.6);
    }
    double alpha = 1 - std::exp(-2 * kPi * 900 / kSampleRate);
    state += alpha * (sum / 9 - state);
    double envelope = std::min(1.0, t * 1.5) * std::min(1.0, (length - t) * 2);
    return state * envelope;
  };
}

auto Pluck(double frequency) {
  return [=](double t) {
    double square = std::sin(2 * kPi * frequency * t) > 0 ? 1.0 : -1.0;
    return (0.6 * square + 0.4 * Saw(frequency * 2 * t)) * std::exp(-t * 7) * std::min(1.0, t * 400);
  };
}

// Fades everything out from the arrangement's fade to its end.
double Level(const Arrangement& a, double beat) {
  if (beat < a.fade) return 1.0;
  return std::max(0.0, 1.0 - (beat - a.fade) / (a.beats - a.fade));
}

bool InDrop(const Arrangement& a, double beat) {
  return (beat >= a.drop && beat < a.breakdown) || (beat >= a.drop2 && beat < a.drumsEnd);
}

void Drums(Mix& mix, const Arrangement& a) {
  for (int beat = 0; beat < a.beats; ++beat) {
    bool drop = InDrop(a, beat);
    bool build = (beat >= a.build && beat < a.drop) || (beat >= a.build2 && beat < a.drop2);
    if (drop || (build && beat % 2 == 0)) mix.Add(beat, 0.5, 0.9 * Level(a, beat), 0, Kick());
    if (drop && beat % 2 == 1) mix.Add(beat, 0.4, 0.45 * Level(a, beat), 0.1, Snare());
    if (drop || build) {
      mix.Add(beat + 0.5, 0.08, 0.25, 0.3, Hat(70));
      if (drop) mix.Add(beat + 0.25, 0.05, 0.12, -0.3, Hat(90));
      if (drop) mix.Add(beat + 0.75, 0.05, 0.12, -0.3, Hat(90));
    }
  }
  // A snare roll into each drop.
  for (double drop : {a.drop, a.drop2}) {
    for (int i = 0; i < 16; ++i) mix.Add(drop - 4 + i * 0.25, 0.2, 0.15 + 0.02 * i, 0, Snare());
  }
}

void Bassline(Mix& mix, const Arrangement& a) {
  for (int beat = static_cast<int>(a.build); beat < a.beats; ++beat) {
    if (beat >= a.breakdown && beat < a.build2) continue;
    int bar = beat / 4;
    double f = Note(kBassRoots[bar % 4]);
    for (double offset : {0.5, 0.75}) {
      double octave = offset == 0.75 ? 2.0 : 1.0;
      mix.Add(beat + offset, 0.2, 0.35 * Level(a, beat), 0, Bass(f * octave, 0.2));
    }
  }
}

void Pads(Mix& mix, const Arrangement& a) {
  for (int bar = 0; bar < a.beats / 4; ++bar) {
    double beat = bar * 4.0;
    double gain = beat < a.build ? 0.35 : (beat >= a.breakdown && beat < a.drop2 ? 0.4 : 0.22);
    mix.Add(beat, 4 * kSecondsPerBeat + 0.3, gain * Level(a, beat), bar % 2 ? 0.2 : -0.2,
            Pad(kChords[bar % 4], 4 * kSecondsPerBeat + 0.3));
  }
}

void Lead(Mix& mix, const Arrangement& a) {
  constexpr int kPattern[8] = {0, 1, 2, 1, 2, 0, 1, 2};
  for (int bar = 0; bar < a.beats / 4; ++bar) {
    double beat = bar * 4.0;
    if (beat < 8 || (beat >= a.build && beat < a.drop - 8)) continue;
    const int* chord = kChords[bar % 4];
    int lift = beat >= a.leadLift && beat < a.fade ? 12 : 0;
    for (int step = 0; step < 16; ++step) {
      int tone = chord[kPattern[step % 8]] + (step >= 8 ? 12 : 0) + 12 + lift;
      double start = beat + step * 0.25;
      double gain = (beat < a.build ? 0.06 : 0.11) * Level(a, start);
      mix.Add(start, 0.35, gain, step % 2 ? 0.4 : -0.4, Pluck(Note(tone)));
      // An echo three sixteenths later, quieter, on the other side.
      mix.Add(start + 0.75, 0.35, gain * 0.4, step % 2 ? -0.5 : 0.5, Pluck(Note(tone)));
    }
  }
}

// A noise sweep rising into each drop.
void Risers(Mix& mix, const Arrangement& a) {
  for (double drop : {a.drop, a.drop2}) {
    double length = 8 * kSecondsPerBeat;
    double state = 0;
    mix.Add(drop - 8, length, 0.25, 0, [=](double t) mutable {
      double cutoff = 300 + 6000 * (t / length) * (t / length);
      double alpha = 1 - std::exp(-2 * kPi * cutoff / kSampleRate);
      state += alpha * (Noise() - state);
      return state * (t / length);
    });
  }
}

// Ducks everything but the kick a little on each drop beat, then limits.
void Master(Mix& mix, const Arrangement& a) {
  double peak = 0;
  for (size_t i = 0; i < mix.left.size(); ++i) {
    double beat = i / (kSecondsPerBeat * kSampleRate);
    double since = (beat - std::floor(beat)) * kSecondsPerBeat;
    bool drop = (beat >= a.drop && beat < a.breakdown) || (beat >= a.drop2 && beat < a.finale);
    double duck = drop ? 1 - 0.35 * std::exp(-since * 10) : 1;
    mix.left[i] = static_cast<float>(std::tanh(mix.left[i] * duck * 1.2));
    mix.right[i] = static_cast<float>(std::tanh(mix.right[i] * duck * 1.2));
    peak = std::max({peak, std::fabs(double(mix.left[i])), std::fabs(double(mix.right[i]))});
  }
  float scale = static_cast<float>(a.peak / std::max(peak, 1e-6));
  for (size_t i = 0; i < mix.left.size(); ++i) {
    mix.left[i] *= scale;
    mix.right[i] *= scale;
  }
}

}  // namespace

const Arrangement kLattice{.build = 32,
                           .drop = 64,
                           .breakdown = 128,
                           .build2 = 160,
                           .drop2 = 160,
                           .finale = 224,
                           .drumsEnd = 224 + 16,
                           .leadLift = 256,  // never: the lead stays in its octave
                           .fade = 224,
                           .beats = 256,
                           .peak = 0.95};
// The showcase: a longer breakdown with its own build, a second drop twice
// as long whose lead climbs an octave halfway, a finale at full strength and
// an outro that fades with the pads.
// Peaks stay below 0.8, so the encoded file's true peak stays under -1 dBTP.
const Arrangement kShowcase{.build = 32,
                            .drop = 64,
                            .breakdown = 128,
                            .build2 = 176,
                            .drop2 = 192,
                            .finale = 288,
                            .drumsEnd = 352,
                            .leadLift = 240,
                            .fade = 352,
                            .beats = 384,
                            .peak = 0.8};

std::vector<float> Render(const Arrangement& a) {
  size_t frames = static_cast<size_t>(a.beats * kSecondsPerBeat * kSampleRate);
  Mix mix(frames);
  Pads(mix, a);
  Drums(mix, a);
  Bassline(mix, a);
  Lead(mix, a);
  Risers(mix, a);
  Master(mix, a);
  std::vector<float> interleaved(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    interleaved[2 * i] = mix.left[i];
    interleaved[2 * i + 1] = mix.right[i];
  }
  return interleaved;
}

bool EncodeMp3(const std::vector<float>& samples, const char* path) {
  lame_global_flags* lame = lame_init();
  if (!lame) return false;
  lame_set_in_samplerate(lame, kSampleRate);
  lame_set_num_channels(lame, 2);
  lame_set_brate(lame, 192);
  lame_set_quality(lame, 3);
  lame_set_bWriteVbrTag(lame, 1);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return false;
  }
  FILE* file = std::fopen(path, "wb");
  if (!file) {
    lame_close(lame);
    return false;
  }
  const int frames = static_cast<int>(samples.size() / 2);
  std::vector<short> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    pcm[i] = static_cast<short>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767));
  }
  std::vector<unsigned char> buffer(static_cast<size_t>(1.25 * frames + 7200));
  int bytes = lame_encode_buffer_interleaved(lame, pcm.data(), frames, buffer.data(), static_cast<int>(buffer.size()));
  bool ok = bytes >= 0 && std::fwrite(buffer.data(), 1, static_cast<size_t>(bytes), file) == static_cast<size_t>(bytes);
  bytes = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
  ok =
      ok && bytes >= 0 && std::fwrite(buffer.data(), 1, static_cast<size_t>(bytes), file) == static_cast<size_t>(bytes);
  // The first frame is room LAME kept for its information tag, which says
  // how many samples of delay and padding the encoder added: without it no
  // decoder can leave them out, and the music is heard 2,257 samples late.
  const size_t tagBytes = lame_get_lametag_frame(lame, buffer.data(), buffer.size());
  ok = ok && tagBytes > 0 && tagBytes <= buffer.size() && std::fseek(file, 0, SEEK_SET) == 0 &&
       std::fwrite(buffer.data(), 1, tagBytes, file) == tagBytes;
  lame_close(lame);
  return std::fclose(file) == 0 && ok;
}

}  // namespace music
