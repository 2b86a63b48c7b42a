// A shared object linked as the window back end is (cmake/plugin.cmake),
// with the things that must work across the seam between a program and the
// object it carries: exceptions both ways, strings that one side allocates
// and the other frees.
#include <stdexcept>
#include <string>

extern "C" {

void seam_throw(const char* text) { throw std::runtime_error(text); }

void seam_fill(std::string& out, int count) {
  out.assign(static_cast<size_t>(count), 'x');
  out += '!';
}

std::string* seam_make(const char* text) { return new std::string(text); }

// Runs callback with an object on this side's stack whose destructor has to
// run when an exception from the callback passes through.
void seam_call_through(void (*callback)(), int* destroyed) {
  struct Guard {
    int* count;
    ~Guard() { ++*count; }
  } guard{destroyed};
  callback();
}

}  // extern "C"
