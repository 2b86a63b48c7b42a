// The installer's version, carried in an ELF section of its own,
// ".vorbex.version" (the number as text, NUL-terminated), which rc --list
// shows. The section is not allocated, like the resources' .os2res, so
// strip keeps it; "R" (retain) keeps the linker's garbage collection from
// dropping it, since nothing refers to it.
#ifndef VORBEX_VERSION
#error "VORBEX_VERSION is defined by the build (tools/CMakeLists.txt)"
#endif

asm(".pushsection .vorbex.version,\"R\",%progbits\n"
    ".asciz \"" VORBEX_VERSION "\"\n"
    ".popsection\n");
