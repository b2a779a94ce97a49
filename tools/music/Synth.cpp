#include "tools/music/Synth.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace music {

namespace {

constexpr double kPi = 3.14159265358979;
// At 135 beats per minute a beat lasts 0.444 seconds, or 19600 frames at 44100 Hz.
constexpr double kSecondsPerBeat = 60.0 / kBeatsPerMinute;
constexpr double kA3 = 220.0;

// Chords of A minor as semitones above A3, with their bass roots: Am, F,
// C, G, Dm, Em.
constexpr int kChords[6][3] = {{0, 3, 7}, {-4, 0, 3}, {3, 7, 10}, {-2, 2, 5}, {-7, -4, 0}, {-5, -2, 2}};
constexpr int kBassRoots[6] = {-12, -16, -9, -14, -19, -17};
enum ChordName { kAm, kF, kC, kG, kDm, kEm };
constexpr ChordName kLoop[4] = {kAm, kF, kC, kG};

struct Progression {
  double from;  // the beat it starts on; it runs until the next one
  ChordName bars[4];
};

// The showcase's harmony changes with its parts: the loop for the intro,
// build and first drop's opening, an answer that turns to E minor, the
// breakdown's turn away from A minor, a build that climbs, and a second
// drop and finale that move on from the loop instead of repeating it.
constexpr Progression kShowcaseProgressions[] = {
    {0, {kAm, kF, kC, kG}},    {96, {kF, kG, kEm, kAm}}, {128, {kF, kG, kEm, kAm}}, {160, {kDm, kF, kC, kG}},
    {176, {kDm, kEm, kF, kG}}, {192, {kAm, kF, kC, kG}}, {224, {kF, kG, kEm, kAm}}, {256, {kDm, kF, kC, kG}},
    {288, {kC, kG, kAm, kF}},  {352, {kAm, kF, kC, kG}},
};

// The chord of a bar: Lattice loops Am F C G throughout.
ChordName ChordOf(const Arrangement& a, int bar) {
  if (!a.developed) return kLoop[bar % 4];
  const Progression* current = &kShowcaseProgressions[0];
  for (const Progression& progression : kShowcaseProgressions) {
    if (progression.from <= bar * 4.0) current = &progression;
  }
  return current->bars[bar % 4];
}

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
  // Adds a sound whose two sides are voices of their own.
  template <typename Left, typename Right>
  void AddWide(double beat, double seconds, double gain, Left voiceLeft, Right voiceRight) {
    size_t first = static_cast<size_t>(beat * kSecondsPerBeat * kSampleRate);
    size_t count = static_cast<size_t>(seconds * kSampleRate);
    for (size_t i = 0; i < count && first + i < left.size(); ++i) {
      double t = static_cast<double>(i) / kSampleRate;
      left[first + i] += static_cast<float>(voiceLeft(t) * gain);
      right[first + i] += static_cast<float>(voiceRight(t) * gain);
    }
  }
};

// Phase counts cycles, not radians: 0.25 gives 0.5, and 0.5 wraps to -1.
double Saw(double phase) { return 2.0 * (phase - std::floor(phase + 0.5)); }

// Never reseeded, so a second Render in the same process draws different noise from the first.
std::mt19937 noiseSource(1234);
double Noise() { return std::uniform_real_distribution<double>(-1.0, 1.0)(noiseSource); }

auto Kick() {
  return [](double t) {
    double pitch = 45 + 110 * std::exp(-t * 30);
    // The integral of a frequency that falls from 155 to 45 Hz; multiplying time by the current
    // frequency would give a different sweep.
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
    // The difference between neighbouring noise samples acts as a simple high-pass, which leaves
    // the hiss.
    double high = n - previous;
    previous = n;
    return high * std::exp(-t * decay);
  };
}

// Noise in the band a listener hears as sizzle, about 2 to 8 kHz.
auto Sizzle(double decay) {
  double low = 0, high = 0;
  return [=](double t) mutable {
    double n = Noise();
    low += (1 - std::exp(-2 * kPi * 2000.0 / kSampleRate)) * (n - low);
    high += (1 - std::exp(-2 * kPi * 8000.0 / kSampleRate)) * ((n - low) - high);
    return 2.5 * high * std::exp(-t * decay) * std::min(1.0, t * 2000);
  };
}

// A saw through a one-pole low-pass whose cutoff falls after the attack.
auto Bass(double frequency, double length) {
  double state = 0;
  return [=](double t) mutable {
    double cutoff = 200 + 1600 * std::exp(-t * 9);
    // Turns the cutoff into the filter's step per sample: 1800 Hz at the attack gives about 0.23,
    // 200 Hz about 0.03.
    double alpha = 1 - std::exp(-2 * kPi * cutoff / kSampleRate);
    state += alpha * (Saw(frequency * t) - state);
    // Rises over 5 ms and falls over the last 25 ms to avoid clicks. The length must match the
    // seconds given to Mix::Add, or the release is cut short or goes negative.
    double envelope = std::min(1.0, t * 200) * std::min(1.0, (length - t) * 40);
    return state * envelope;
  };
}

// Three detuned saws per chord tone, softened, swelling in and out.
auto Pad(const int* chord, double length) {
  double state = 0;
  // This copies the pointer, not the chord, so the array must outlive the voice, as kChords does.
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

// A pad for one side of a wide pad: each side detunes its saws and starts
// their phases its own way, so the two sides do not sum to the middle.
auto PadSide(const int* chord, double length, double detune, double phase) {
  double state = 0;
  return [=](double t) mutable {
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
      double f = Note(chord[i]);
      sum += Saw(f * t + phase) + Saw(f * (1 + detune) * t + 2 * phase) + Saw(f * (1 - detune) * t + 3 * phase);
    }
    double alpha = 1 - std::exp(-2 * kPi * 1400 / kSampleRate);
    state += alpha * (sum / 9 - state);
    double envelope = std::min(1.0, t * 1.5) * std::min(1.0, (length - t) * 2);
    return state * envelope;
  };
}

// The melody's voice: two saws a little apart with a slow vibrato, bright
// at the attack and mellowing as the note holds.
auto Singer(double frequency, double length, double detune) {
  double state = 0;
  return [=](double t) mutable {
    double vibrato = 1 + 0.004 * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, t * 3);
    double raw = 0.5 * (Saw(frequency * vibrato * t) + Saw(frequency * (1 + detune) * vibrato * t + 0.5));
    double cutoff = 2500 + 4500 * std::exp(-t * 6);
    double alpha = 1 - std::exp(-2 * kPi * cutoff / kSampleRate);
    state += alpha * (raw - state);
    double envelope = std::min(1.0, t * 60) * std::min(1.0, (length - t) * 12);
    return state * std::max(envelope, 0.0);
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
  // With a fade from 224 to 256, beat 240 gets 0.5. Most callers ask once per sound, so a sound
  // keeps the level of its start.
  return std::max(0.0, 1.0 - (beat - a.fade) / (a.beats - a.fade));
}

void Drums(Mix& mix, const Arrangement& a) {
  // The kicks and snares are the arrangement's, the beats the pictures
  // accent; they are played beat by beat with the hats, in one order.
  const std::vector<double> kicks = KickBeats(a), snares = SnareBeats(a);
  auto on = [](const std::vector<double>& beats, int beat) {
    return std::binary_search(beats.begin(), beats.end(), static_cast<double>(beat));
  };
  for (int beat = 0; beat < a.beats; ++beat) {
    bool drop = InDrop(a, beat);
    bool build = InBuild(a, beat);
    const bool snare = on(snares, beat);
    if (on(kicks, beat)) mix.Add(beat, 0.5, (a.developed ? 0.75 : 0.9) * Level(a, beat), 0, Kick());
    if (snare) mix.Add(beat, 0.4, 0.45 * Level(a, beat), 0.1, Snare());
    if (snare && a.developed) {
      // A clap over the snare, a little apart on each side: the backbeat's crack.
      mix.AddWide(beat, 0.3, 0.7 * Level(a, beat), Sizzle(20), Sizzle(24));
    }
    if (drop || build) {
      mix.Add(beat + 0.5, 0.08, 0.25, 0.3, Hat(70));
      if (drop) mix.Add(beat + 0.25, 0.05, 0.12, -0.3, Hat(90));
      if (drop) mix.Add(beat + 0.75, 0.05, 0.12, -0.3, Hat(90));
      if (drop && a.developed) mix.Add(beat + 0.5, 0.25, 0.3, beat % 2 ? 0.6 : -0.6, Sizzle(16));
      if (drop && a.developed) mix.Add(beat + 0.25, 0.06, 0.26, 0.5, Sizzle(70));
      if (drop && a.developed) mix.Add(beat + 0.75, 0.06, 0.26, -0.5, Sizzle(70));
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
    double f = Note(kBassRoots[ChordOf(a, bar)]);
    for (double offset : {0.5, 0.75}) {
      double octave = offset == 0.75 ? 2.0 : 1.0;
      mix.Add(beat + offset, 0.2, (a.developed ? 0.3 : 0.35) * Level(a, beat), 0, Bass(f * octave, 0.2));
    }
  }
}

void Pads(Mix& mix, const Arrangement& a) {
  for (int bar = 0; bar < a.beats / 4; ++bar) {
    double beat = bar * 4.0;
    double gain = beat < a.build ? 0.35 : (beat >= a.breakdown && beat < a.drop2 ? 0.4 : 0.22);
    if (a.developed) {
      // Quieter in the build-ups, so that the drops lift out of them.
      if (InBuild(a, beat)) gain *= 0.6;
      const int* chord = kChords[ChordOf(a, bar)];
      const double length = 4 * kSecondsPerBeat + 0.3;
      mix.AddWide(beat, length, gain * Level(a, beat), PadSide(chord, length, 0.006, 0.1),
                  PadSide(chord, length, 0.0045, 0.37));
      continue;
    }
    mix.Add(beat, 4 * kSecondsPerBeat + 0.3, gain * Level(a, beat), bar % 2 ? 0.2 : -0.2,
            Pad(kChords[ChordOf(a, bar)], 4 * kSecondsPerBeat + 0.3));
  }
}

// The arpeggio's order of the chord's tones: Lattice's throughout; the
// showcase turns it round in the second half of each drop and in the
// breakdown, so that no part plays the same figure as the one before.
const int* ArpeggioOf(const Arrangement& a, double beat) {
  static constexpr int kRising[8] = {0, 1, 2, 1, 2, 0, 1, 2};
  static constexpr int kFalling[8] = {2, 1, 0, 1, 0, 2, 1, 0};
  static constexpr int kLeaping[8] = {0, 2, 1, 2, 0, 2, 1, 0};
  if (!a.developed) return kRising;
  if (beat >= a.breakdown && beat < a.build2) return kLeaping;
  const bool secondHalf = (beat >= (a.drop + a.breakdown) / 2 && beat < a.breakdown) ||
                          (beat >= (a.drop2 + a.finale) / 2 && beat < a.finale);
  return secondHalf ? kFalling : kRising;
}

void Lead(Mix& mix, const Arrangement& a) {
  for (int bar = 0; bar < a.beats / 4; ++bar) {
    double beat = bar * 4.0;
    if (beat < 8 || (beat >= a.build && beat < a.drop - 8)) continue;
    const int* chord = kChords[ChordOf(a, bar)];
    const int* pattern = ArpeggioOf(a, beat);
    int lift = beat >= a.leadLift && beat < a.fade ? 12 : 0;
    for (int step = 0; step < 16; ++step) {
      int tone = chord[pattern[step % 8]] + (step >= 8 ? 12 : 0) + 12 + lift;
      double start = beat + step * 0.25;
      double gain = (beat < a.build ? 0.06 : 0.11) * Level(a, start);
      mix.Add(start, 0.35, gain, step % 2 ? 0.4 : -0.4, Pluck(Note(tone)));
      // An echo three sixteenths later, quieter, on the other side.
      mix.Add(start + 0.75, 0.35, gain * 0.4, step % 2 ? -0.5 : 0.5, Pluck(Note(tone)));
    }
  }
}

struct MelodyNote {
  double beat;  // from the phrase's start
  int degree;   // 0 to 2: the chord's tones, 3 to 5 the same an octave up
  double beats;
};

// Four bars of melody over whatever chords lie under them: it rises to its
// top on the third bar and comes home to the root on the fourth.
constexpr MelodyNote kPhrase[] = {
    {0, 2, 1},    {1, 1, 0.5},    {1.5, 2, 0.5}, {2, 3, 1.5}, {3.5, 2, 0.5},  // bar 1
    {4, 1, 1.5},  {5.5, 0, 0.5},  {6, 1, 1},     {7, 2, 1},                   // bar 2
    {8, 2, 1},    {9, 3, 0.5},    {9.5, 4, 0.5}, {10, 3, 1},  {11, 2, 1},     // bar 3
    {12, 1, 0.5}, {12.5, 2, 0.5}, {13, 0, 3},                                 // bar 4
};

// The showcase's melody: in the drops and the finale, and quietly over the
// end of the breakdown; it climbs an octave with the lead.
void Melody(Mix& mix, const Arrangement& a) {
  if (!a.developed) return;
  for (double phrase = 0; phrase < a.fade; phrase += 16) {
    const bool drop = InDrop(a, phrase);
    const bool lateBreakdown = phrase >= a.breakdown + 16 && phrase < a.build2;
    if (!drop && !lateBreakdown) continue;
    const int lift = phrase >= a.leadLift ? 12 : 0;
    const double gain = phrase >= a.finale ? 0.12 : (drop ? 0.2 : 0.09);
    for (const MelodyNote& note : kPhrase) {
      const double start = phrase + note.beat;
      const int* chord = kChords[ChordOf(a, static_cast<int>(start / 4))];
      const double frequency = Note(chord[note.degree % 3] + 12 * (note.degree / 3) + 12 + lift);
      const double seconds = note.beats * kSecondsPerBeat;
      mix.AddWide(start, seconds, gain * Level(a, start), Singer(frequency, seconds, 0.005),
                  Singer(frequency, seconds, -0.004));
      // A dotted-eighth echo on each side in turn.
      mix.Add(start + 0.75, seconds, gain * 0.35, -0.8, Singer(frequency, seconds, 0.003));
      mix.Add(start + 1.5, seconds, gain * 0.2, 0.8, Singer(frequency, seconds, -0.003));
    }
  }
}

// A bright chord on every off-beat of the drops, each side its own detune.
auto Stab(const int* chord, double detune) {
  return [=](double t) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) sum += Saw(Note(chord[i] + 12) * (1 + detune * (i - 1)) * t);
    return sum / 3 * std::exp(-t * 9) * std::min(1.0, t * 300);
  };
}

void Stabs(Mix& mix, const Arrangement& a) {
  if (!a.developed) return;
  for (int beat = 0; beat < a.beats; ++beat) {
    if (!InDrop(a, beat) || beat >= a.finale) continue;
    const int* chord = kChords[ChordOf(a, beat / 4)];
    mix.AddWide(beat + 0.5, 0.3, 0.16 * Level(a, beat), Stab(chord, 0.006), Stab(chord, -0.005));
  }
}

// A noise sweep rising into each drop.
void Risers(Mix& mix, const Arrangement& a) {
  for (double drop : {a.drop, a.drop2}) {
    double length = 8 * kSecondsPerBeat;
    double state = 0;
    mix.Add(drop - 8, length, 0.25, 0, [=](double t) mutable {
      // Cutoff grows with the square of time, so most of the opening comes late: 300 Hz at first,
      // 1800 halfway, 6300 at the drop.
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
    bool drop = (beat >= a.drop && beat < a.breakdown) || (beat >= a.drop2 && beat < a.finale) ||
                (a.developed && InDrop(a, beat));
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

std::vector<float> Render(const Arrangement& a) {
  size_t frames = static_cast<size_t>(a.beats * kSecondsPerBeat * kSampleRate);
  Mix mix(frames);
  Pads(mix, a);
  Drums(mix, a);
  Bassline(mix, a);
  Lead(mix, a);
  Melody(mix, a);
  Stabs(mix, a);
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
