/*
 * Hands out one process-wide table of mixer function pointers. In the browser build the table
 * holds the linked functions' addresses; elsewhere the first LoadMixer call loads the library and
 * has Find fill the entries by name. That outcome, table or failure reason, stays in function
 * statics, so later calls repeat it without loading again.
 */
#include "SdlMixer.hpp"

#include <SDL_mixer.h>

#include <type_traits>

namespace engine::sdl {

#ifdef __EMSCRIPTEN__

const Mixer* LoadMixer(std::string*) {
  // Filled by position, so the order must be that of Mixer's fields: swapping two of one type,
  // such as Mix_Pause and Mix_Resume, would still compile.
  static const Mixer mixer{Mix_Init,
                           Mix_Quit,
                           Mix_OpenAudio,
                           Mix_CloseAudio,
                           Mix_AllocateChannels,
                           Mix_LoadWAV_RW,
                           Mix_FreeChunk,
                           Mix_LoadMUS_RW,
                           Mix_FreeMusic,
                           Mix_PlayMusic,
                           Mix_HaltMusic,
                           Mix_VolumeMusic,
                           Mix_PauseMusic,
                           Mix_ResumeMusic,
                           Mix_PlayingMusic,
                           Mix_PlayChannelTimed,
                           Mix_HaltChannel,
                           Mix_Playing,
                           Mix_GetChunk,
                           Mix_Volume,
                           Mix_Pause,
                           Mix_Resume};
  return &mixer;
}

#else

namespace {
template <class F>
bool Find(void* library, const char* name, F* out, std::string* error) {
  *out = reinterpret_cast<F>(SDL_LoadFunction(library, name));
  // Only the first missing name is kept: later misses find the text already set.
  if (!*out && error->empty()) *error = std::string("the mixer has no ") + name;
  return *out != nullptr;
}
}  // namespace

const Mixer* LoadMixer(std::string* error) {
  static Mixer mixer{};
  static bool tried = false, loaded = false;
  static std::string reason;
  // Set before the attempt, so a failed load is not tried again.
  if (!tried) {
    tried = true;
    void* library = SDL_LoadObject(PARVELO_MIXER_LIBRARY);
    if (!library) {
      reason = std::string("cannot load " PARVELO_MIXER_LIBRARY " (") + SDL_GetError() + ")";
    } else {
      // Holds only if no lookup below fails. Find stands left of the && so that it runs even after
      // a miss, and one miss keeps this false.
      loaded = true;
// Each function under its name in the library, of the type the header declares.
#define PARVELO_FIND(name)                                                    \
  static_assert(std::is_same_v<decltype(&Mix_##name), decltype(mixer.name)>); \
  loaded = Find(library, "Mix_" #name, &mixer.name, &reason) && loaded
      PARVELO_FIND(Init);
      PARVELO_FIND(Quit);
      PARVELO_FIND(OpenAudio);
      PARVELO_FIND(CloseAudio);
      PARVELO_FIND(AllocateChannels);
      PARVELO_FIND(LoadWAV_RW);
      PARVELO_FIND(FreeChunk);
      PARVELO_FIND(LoadMUS_RW);
      PARVELO_FIND(FreeMusic);
      PARVELO_FIND(PlayMusic);
      PARVELO_FIND(HaltMusic);
      PARVELO_FIND(VolumeMusic);
      PARVELO_FIND(PauseMusic);
      PARVELO_FIND(ResumeMusic);
      PARVELO_FIND(PlayingMusic);
      PARVELO_FIND(PlayChannelTimed);
      PARVELO_FIND(HaltChannel);
      PARVELO_FIND(Playing);
      PARVELO_FIND(GetChunk);
      PARVELO_FIND(Volume);
      PARVELO_FIND(Pause);
      PARVELO_FIND(Resume);
#undef PARVELO_FIND
      // The library stays loaded to the end: its threads and buffers may outlive any owner.
    }
  }
  if (!loaded && error) *error = reason;
  // A table with even one missing entry is withheld, so callers need not check single pointers.
  return loaded ? &mixer : nullptr;
}

#endif

}  // namespace engine::sdl
