// The window back end's shared object, stripped, as bytes of the program
// (read-only data, so strip leaves it alone and it costs nothing until the
// window is chosen).
#include "platform/pm/fltk/plugin_image.h"

__asm__(
    ".section .rodata.vorbex_fltk_plugin,\"a\",@progbits\n"
    ".balign 64\n"
    ".globl vorbex_fltk_plugin_start\n"
    ".hidden vorbex_fltk_plugin_start\n"
    "vorbex_fltk_plugin_start:\n"
    ".incbin \"" VORBEX_PLUGIN_FILE
    "\"\n"
    ".globl vorbex_fltk_plugin_end\n"
    ".hidden vorbex_fltk_plugin_end\n"
    "vorbex_fltk_plugin_end:\n"
    ".previous\n");
