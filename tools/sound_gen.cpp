// Synthesises the game's sounds: the stage music and the effects.
//
//   sound_gen OUT_DIR        (usually assets/Audio)
//
// writes OUT_DIR/BGM/BGM_block.ogg (a 32-second loop) and the effects as
// 16-bit mono WAV files under OUT_DIR/SE/. Everything is made from sine waves,
// simple wave shapes and seeded noise, so the output is the same on every run.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kTau = 2 * std::numbers::pi;
using Samples = std::vector<float>;

// ---- small building blocks ----

double MidiHz(double note) {
  return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Seeded noise, the same on every run.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  std::uint32_t state_;
};

// Attack, then exponential decay; released over `release` seconds after `length`.
double Envelope(double t, double attack, double decay, double length, double release) {
  if (t < 0) return 0;
  double e = (1 - std::exp(-t / attack)) * std::exp(-t / decay);
  if (t > length) e *= std::exp(-(t - length) / release);
  return e;
}

// Renders `voice(t)` for `seconds` starting at `start` into `out`. With `wrap`
// the tail that runs past the end continues at the beginning (seamless loops).
void Add(Samples& out, int rate, double start, double seconds, float gain,
         const std::function<double(double)>& voice, bool wrap = false) {
  auto first = static_cast<std::int64_t>(std::llround(start * rate));
  auto count = static_cast<std::int64_t>(seconds * rate);
  auto n = static_cast<std::int64_t>(out.size());
  for (std::int64_t i = 0; i < count; ++i) {
    std::int64_t at = first + i;
    if (at >= n) {
      if (!wrap) break;
      at %= n;
    }
    out[static_cast<std::size_t>(at)] +=
        gain * static_cast<float>(voice(static_cast<double>(i) / rate));
  }
}

// Brings the loudest sample to `peak`, with a gentle soft clip on the way.
void Master(Samples& s, float peak) {
  float most = 0;
  for (float v : s) most = std::max(most, std::abs(v));
  if (most <= 0) return;
  for (float& v : s) v = std::tanh(1.2f * v / most) / std::tanh(1.2f) * peak;
}

// Short fades at both ends, so an effect never starts or stops with a click.
void FadeEnds(Samples& s, int rate) {
  std::size_t in = static_cast<std::size_t>(rate * 0.002),
              out = static_cast<std::size_t>(rate * 0.015);
  for (std::size_t i = 0; i < in && i < s.size(); ++i) s[i] *= static_cast<float>(i) / in;
  for (std::size_t i = 0; i < out && i < s.size(); ++i)
    s[s.size() - 1 - i] *= static_cast<float>(i) / out;
}

// ---- instruments ----

// A soft mallet tone: the fundamental with quickly fading overtones.
double Mallet(double hz, double t, double length) {
  double e = Envelope(t, 0.004, 0.42, length, 0.06);
  return e * (std::sin(kTau * hz * t) + 0.28 * std::exp(-t / 0.12) * std::sin(kTau * 2 * hz * t) +
              0.07 * std::exp(-t / 0.05) * std::sin(kTau * 3.01 * hz * t));
}

// A light plucked tone for the chord arpeggio.
double Pluck(double hz, double t) {
  double e = Envelope(t, 0.003, 0.16, 10, 1);
  return e * (std::sin(kTau * hz * t) + 0.12 * std::sin(kTau * 3 * hz * t));
}

double Bass(double hz, double t, double length) {
  double e = Envelope(t, 0.006, 0.55, length, 0.05);
  return e * (std::sin(kTau * hz * t) + 0.3 * std::sin(kTau * 2 * hz * t));
}

double Kick(double t) {
  // Pitch falls from 140 Hz to 50 Hz; the phase is the integral of the frequency.
  double phase = 50 * t + 90 * 0.03 * (1 - std::exp(-t / 0.03));
  return Envelope(t, 0.001, 0.14, 1, 1) * std::sin(kTau * phase);
}

// ---- the music ----

struct Note {
  int midi;  // -1: rest
  int eighths;
};

// Chord of each bar: root (MIDI, octave 3) and the other two tones above it.
struct Chord {
  int root, third, fifth;
};

Samples MakeMusic(int rate) {
  constexpr double kBeat = 0.5;  // 120 beats a minute
  constexpr double kEighth = kBeat / 2;
  constexpr int kBars = 16;
  constexpr double kBar = 4 * kBeat;
  Samples out(static_cast<std::size_t>(kBars * kBar * rate), 0.0f);
  Samples lead(out.size(), 0.0f);

  const int C3 = 48, D3 = 50, E3 = 52, F3 = 53, G3 = 55, A3 = 57;
  const Chord C{C3, 4, 7}, Am{A3, 3, 7}, F{F3, 4, 7}, G{G3, 4, 7}, Dm{D3, 3, 7}, Em{E3, 3, 7};
  const Chord chords[kBars] = {C, Am, F, G, C, Am, Dm, G, F, G, Em, Am, F, G, C, G};

  const int C5 = 72, D5 = 74, E5 = 76, F5 = 77, G5 = 79, A5 = 81, B5 = 83, C6 = 84, D6 = 86, R = -1;
  const std::vector<std::vector<Note>> melody = {
      {{E5, 2}, {G5, 1}, {E5, 1}, {C5, 2}, {D5, 2}}, {{E5, 2}, {A5, 2}, {G5, 1}, {E5, 1}, {C5, 2}},
      {{F5, 1}, {A5, 1}, {C6, 2}, {A5, 2}, {F5, 2}}, {{G5, 3}, {F5, 1}, {E5, 2}, {D5, 2}},
      {{E5, 2}, {G5, 1}, {C6, 1}, {B5, 2}, {G5, 2}}, {{A5, 2}, {C6, 1}, {A5, 1}, {E5, 2}, {G5, 2}},
      {{F5, 2}, {A5, 1}, {F5, 1}, {D5, 2}, {F5, 2}}, {{G5, 4}, {R, 2}, {D5, 1}, {E5, 1}},
      {{F5, 2}, {A5, 2}, {C6, 2}, {A5, 1}, {G5, 1}}, {{G5, 2}, {B5, 2}, {D6, 2}, {B5, 1}, {A5, 1}},
      {{G5, 2}, {E5, 1}, {G5, 1}, {B5, 2}, {G5, 2}}, {{A5, 4}, {R, 2}, {C6, 1}, {B5, 1}},
      {{A5, 2}, {F5, 1}, {A5, 1}, {C6, 2}, {A5, 2}}, {{B5, 2}, {G5, 1}, {B5, 1}, {D6, 2}, {B5, 2}},
      {{C6, 3}, {G5, 1}, {E5, 2}, {G5, 2}},          {{D5, 2}, {E5, 1}, {F5, 1}, {G5, 2}, {R, 2}},
  };

  for (int bar = 0; bar < kBars; ++bar) {
    double t0 = bar * kBar;
    const Chord& ch = chords[bar];

    // Melody, one octave down from where it is written for a rounder sound.
    double at = t0;
    for (const Note& n : melody[static_cast<std::size_t>(bar)]) {
      double length = n.eighths * kEighth;
      if (n.midi >= 0) {
        double hz = MidiHz(n.midi - 12);
        Add(
            lead, rate, at, length + 0.8, 0.32f,
            [=](double t) { return Mallet(hz, t, length * 0.9); }, true);
      }
      at += length;
    }

    // Arpeggio on the eighths: root, fifth, the third an octave up, fifth.
    const int pattern[8] = {0,  ch.fifth, 12 + ch.third, ch.fifth,
                            12, ch.fifth, 12 + ch.third, ch.fifth};
    for (int e = 0; e < 8; ++e) {
      double hz = MidiHz(ch.root + 12 + pattern[e]);
      float gain = e % 2 == 0 ? 0.085f : 0.065f;
      Add(
          out, rate, t0 + e * kEighth, 0.7, gain, [=](double t) { return Pluck(hz, t); }, true);
    }

    // Bass: root on beat 1, root again on 3, the fifth leading on to the next bar.
    double rootHz = MidiHz(ch.root - 12);
    double fifthHz = MidiHz(ch.root - 12 + 7);
    Add(
        out, rate, t0, 1.4, 0.30f, [=](double t) { return Bass(rootHz, t, 1.3 * kBeat); }, true);
    Add(
        out, rate, t0 + 2 * kBeat, 1.0, 0.26f,
        [=](double t) { return Bass(rootHz, t, 0.9 * kBeat); }, true);
    Add(
        out, rate, t0 + 3.5 * kBeat, 0.6, 0.20f,
        [=](double t) { return Bass(fifthHz, t, 0.4 * kBeat); }, true);

    // Soft drums: kick on 1 and 3, a brushed snare on 2 and 4, hats on the off-beats.
    for (int beat : {0, 2}) Add(out, rate, t0 + beat * kBeat, 0.35, 0.34f, Kick, true);
    for (int beat : {1, 3}) {
      Noise n(0x1234u + static_cast<std::uint32_t>(bar * 4 + beat));
      float last = 0;
      Add(
          out, rate, t0 + beat * kBeat, 0.25, 0.10f,
          [&n, &last](double t) {
            float v = n.Next();
            float high = v - last;  // first difference: a bright, thin noise
            last = v;
            return Envelope(t, 0.001, 0.055, 1, 1) * (0.6 * high + 0.35 * std::sin(kTau * 190 * t));
          },
          true);
    }
    for (int e = 1; e < 8; e += 2) {
      Noise n(0x9000u + static_cast<std::uint32_t>(bar * 8 + e));
      float last = 0;
      Add(
          out, rate, t0 + e * kEighth, 0.08, 0.045f,
          [&n, &last](double t) {
            float v = n.Next();
            float high = v - last;
            last = v;
            return Envelope(t, 0.0005, 0.018, 1, 1) * high;
          },
          true);
    }
  }

  // A soft echo on the melody (three eighths later), folded around the loop.
  const auto delay = static_cast<std::size_t>(3 * kEighth * rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    float v = lead[i];
    float echo = 0.28f * lead[(i + out.size() - delay) % out.size()] +
                 0.08f * lead[(i + 2 * out.size() - 2 * delay) % out.size()];
    out[i] += v + echo;
  }
  Master(out, 0.55f);
  return out;
}

// ---- the effects ----

Samples Effect(int rate, double seconds) {
  return Samples(static_cast<std::size_t>(seconds * rate), 0.0f);
}

// A soft click: a short tone whose pitch drops quickly.
Samples MakeButton(int rate) {
  Samples s = Effect(rate, 0.12);
  Add(s, rate, 0, 0.12, 1.0f, [](double t) {
    double phase = 700 * t + 700 * 0.03 * (1 - std::exp(-t / 0.03));
    return Envelope(t, 0.0008, 0.02, 1, 1) * std::sin(kTau * phase);
  });
  Noise n(7);
  Add(s, rate, 0, 0.004, 0.15f, [&n](double) { return n.Next(); });
  Master(s, 0.55f);
  FadeEnds(s, rate);
  return s;
}

// A parcel set down: a rising two-note blip over a soft wooden knock.
Samples MakeUpDown(int rate) {
  Samples s = Effect(rate, 0.24);
  Add(s, rate, 0, 0.24, 0.7f, [](double t) {
    double phase = 60 * t + 110 * 0.025 * (1 - std::exp(-t / 0.025));
    return Envelope(t, 0.001, 0.045, 1, 1) * std::sin(kTau * phase);
  });
  Add(s, rate, 0.0, 0.2, 0.35f, [](double t) { return Mallet(MidiHz(79), t, 0.04); });
  Add(s, rate, 0.05, 0.19, 0.4f, [](double t) { return Mallet(MidiHz(86), t, 0.06); });
  Master(s, 0.6f);
  FadeEnds(s, rate);
  return s;
}

// A forbidden parcel: a dull pop with a short, rough buzz.
Samples MakeHit(int rate) {
  Samples s = Effect(rate, 0.45);
  Add(s, rate, 0, 0.45, 0.9f, [](double t) {
    double phase = 55 * t + 95 * 0.05 * (1 - std::exp(-t / 0.05));
    return Envelope(t, 0.001, 0.09, 1, 1) * std::sin(kTau * phase);
  });
  Noise n(31);
  float low = 0, lower = 0;
  Add(s, rate, 0, 0.45, 0.9f, [&n, &low, &lower](double t) {
    // Two one-pole low-passes: a muffled burst rather than a hiss.
    low += 0.1f * (n.Next() - low);
    lower += 0.1f * (low - lower);
    return Envelope(t, 0.0005, 0.035, 1, 1) * lower * 4;
  });
  Add(s, rate, 0.015, 0.43, 0.22f, [](double t) {
    // A rough, low buzz: two close square-like tones made of a few odd harmonics.
    auto square = [](double hz, double x) {
      double v = 0;
      for (int k = 1; k <= 7; k += 2) v += std::sin(kTau * k * hz * x) / k;
      return v;
    };
    return Envelope(t, 0.004, 0.08, 1, 1) * (square(98, t) + square(104, t)) * 0.5;
  });
  for (float& v : s) v = std::tanh(1.5f * v);
  Master(s, 0.7f);
  FadeEnds(s, rate);
  return s;
}

// The win: a quick rising arpeggio that opens into a ringing chord.
Samples MakeSuccess(int rate) {
  Samples s = Effect(rate, 1.7);
  const int notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) {
    double hz = MidiHz(notes[i]);
    double length = i < 3 ? 0.1 : 0.9;
    Add(s, rate, i * 0.09, 1.6, i < 3 ? 0.45f : 0.55f,
        [=](double t) { return Mallet(hz, t, length); });
  }
  for (int note : {64, 67, 72}) {
    double hz = MidiHz(note);
    Add(s, rate, 0.27, 1.4, 0.22f, [=](double t) { return Mallet(hz, t, 0.9); });
  }
  Add(s, rate, 0.36, 1.0, 0.12f, [](double t) { return Mallet(MidiHz(91), t, 0.05); });
  Add(s, rate, 0.45, 1.0, 0.10f, [](double t) { return Mallet(MidiHz(96), t, 0.05); });
  Master(s, 0.7f);
  FadeEnds(s, rate);
  return s;
}

// The loss: three falling notes and a longer, wavering last one.
Samples MakeFail(int rate) {
  Samples s = Effect(rate, 1.7);
  auto horn = [](double hz, double length, double vibrato) {
    return [=](double t) {
      double wobble = vibrato * std::sin(kTau * 5.5 * t) * std::min(1.0, t / 0.2);
      double phase = hz * t + wobble * hz / (kTau * 5.5);
      double e = Envelope(t, 0.012, 0.7, length, 0.08);
      return e * (std::sin(kTau * phase) + 0.25 * std::sin(kTau * 3 * phase) +
                  0.08 * std::sin(kTau * 5 * phase));
    };
  };
  const int notes[] = {67, 66, 65};
  for (int i = 0; i < 3; ++i) Add(s, rate, i * 0.28, 0.9, 0.45f, horn(MidiHz(notes[i]), 0.22, 0));
  Add(s, rate, 0.84, 0.86, 0.5f, horn(MidiHz(64), 0.7, 0.012));
  Master(s, 0.36f);
  FadeEnds(s, rate);
  return s;
}

// ---- writing ----

std::vector<std::int16_t> ToPcm(const Samples& s) {
  std::vector<std::int16_t> pcm(s.size());
  for (std::size_t i = 0; i < s.size(); ++i)
    pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(s[i], -1.0f, 1.0f) * 32767.0f));
  return pcm;
}

bool WriteWav(const std::filesystem::path& file, const Samples& s, int rate) {
  auto pcm = ToPcm(s);
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&](std::uint16_t v) {
    out.put(static_cast<char>(v & 0xff));
    out.put(static_cast<char>(v >> 8));
  };
  auto bytes = static_cast<std::uint32_t>(pcm.size() * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * 2));
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  for (std::int16_t v : pcm) u16(static_cast<std::uint16_t>(v));
  return static_cast<bool>(out);
}

bool WriteOgg(const std::filesystem::path& file, const Samples& s, int rate, float quality) {
  std::ofstream out(file, std::ios::binary);
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, rate, quality) != 0) return false;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", file.stem().string().c_str());
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x50617276);  // a fixed serial number keeps the file the same on every run
  auto writePage = [&](const ogg_page& og) {
    out.write(reinterpret_cast<const char*>(og.header), og.header_len);
    out.write(reinterpret_cast<const char*>(og.body), og.body_len);
  };

  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page og;
  while (ogg_stream_flush(&os, &og)) writePage(og);

  bool eos = false;
  auto drain = [&] {
    ogg_packet op;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (!eos && ogg_stream_pageout(&os, &og)) {
          writePage(og);
          eos = ogg_page_eos(&og) != 0;
        }
      }
    }
  };
  constexpr std::size_t kChunk = 4096;
  for (std::size_t at = 0; at < s.size(); at += kChunk) {
    std::size_t n = std::min(kChunk, s.size() - at);
    float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
    std::copy(s.begin() + static_cast<std::ptrdiff_t>(at),
              s.begin() + static_cast<std::ptrdiff_t>(at + n), buffer[0]);
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    drain();
  }
  vorbis_analysis_wrote(&vd, 0);
  drain();
  while (ogg_stream_flush(&os, &og)) writePage(og);

  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: sound_gen OUT_DIR   (writes OUT_DIR/BGM/*.ogg and OUT_DIR/SE/*.wav)\n";
    return 2;
  }
  std::filesystem::path root = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(root / "BGM", ec);
  std::filesystem::create_directories(root / "SE", ec);
  if (ec) {
    std::cerr << "sound_gen: cannot create " << root.string() << ": " << ec.message() << "\n";
    return 1;
  }

  constexpr int kMusicRate = 44100, kEffectRate = 44100;
  bool ok = WriteOgg(root / "BGM" / "BGM_block.ogg", MakeMusic(kMusicRate), kMusicRate, 0.2f);
  struct Named {
    const char* name;
    Samples (*make)(int);
  };
  const Named effects[] = {{"SE_UI_Button", MakeButton},
                           {"SE_updown", MakeUpDown},
                           {"baopiHit03", MakeHit},
                           {"StageSuccess", MakeSuccess},
                           {"StageFail", MakeFail}};
  for (const auto& e : effects)
    ok = WriteWav(root / "SE" / (std::string(e.name) + ".wav"), e.make(kEffectRate), kEffectRate) &&
         ok;
  if (!ok) {
    std::cerr << "sound_gen: could not write every file under " << root.string() << "\n";
    return 1;
  }
  std::cout << "sound_gen: wrote the music and 5 effects under " << root.string() << "\n";
  return 0;
}
