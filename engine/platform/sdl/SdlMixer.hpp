// The mixer's functions, looked up when sound is first opened. On the desktop
// the mixer library is loaded then, not at start: it brings its decoders and
// their own libraries (a good third of what the game loads), and loading them
// before the first frame would keep the window empty for that long. The web
// build links the mixer in and points at its functions directly.
#pragma once

#include <SDL.h>

#include <string>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine::sdl {

struct Mixer {
  int (*Init)(int flags);
  void (*Quit)();
  int (*OpenAudio)(int frequency, Uint16 format, int channels, int chunkSize);
  void (*CloseAudio)();
  int (*AllocateChannels)(int channels);
  Mix_Chunk* (*LoadWAV_RW)(SDL_RWops* src, int freeSrc);
  void (*FreeChunk)(Mix_Chunk* chunk);
  Mix_Music* (*LoadMUS_RW)(SDL_RWops* src, int freeSrc);
  void (*FreeMusic)(Mix_Music* music);
  int (*PlayMusic)(Mix_Music* music, int loops);
  int (*HaltMusic)();
  int (*VolumeMusic)(int volume);
  void (*PauseMusic)();
  void (*ResumeMusic)();
  int (*PlayingMusic)();
  int (*PlayChannelTimed)(int channel, Mix_Chunk* chunk, int loops, int ticks);
  int (*HaltChannel)(int channel);
  int (*Playing)(int channel);
  Mix_Chunk* (*GetChunk)(int channel);
  int (*Volume)(int channel, int volume);
  void (*Pause)(int channel);
  void (*Resume)(int channel);
};

// The mixer, loaded on the first call (from any one thread at a time); null
// when it cannot be had, and `error` says why.
const Mixer* LoadMixer(std::string* error);

}  // namespace engine::sdl
