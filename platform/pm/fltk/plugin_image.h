// The bytes of the window back end's shared object, carried in the program.
#pragma once

extern "C" const unsigned char vorbex_fltk_plugin_start[];
extern "C" const unsigned char vorbex_fltk_plugin_end[];
