// The one symbol the window back end's shared object offers the program
// that carries it (see plugin_loader.cpp). Everything else in the object,
// FLTK included, stays local to it.
#include <string>

#include "platform/pm/fltk/fltk_backend.h"

extern "C" pm::Backend* vorbex_fltk_backend_create(std::string& whyNot) {
  return pm::CreateFltkBackend(whyNot);
}
