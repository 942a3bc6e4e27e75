// SDL2 built outside emscripten's own port calls these runtime helpers from its
// audio code without declaring them; naming them as this entry's dependencies
// brings them into every program that links SDL2.
mergeInto(LibraryManager.library, {
  lockstep_sdl_runtime__deps: ['$autoResumeAudioContext', '$dynCall'],
  lockstep_sdl_runtime: function() {},
});
