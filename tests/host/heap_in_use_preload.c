// Preloaded into the host by the soak test. A script's io.open of the file
// name "strobe-heap-in-use" reads, instead of a file, how many bytes the heap
// has in use right then: the allocator's own count, which unlike the resident
// size does not step up when the heap's free pages are laid out differently.
// Under AddressSanitizer its allocator's count is taken.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <malloc.h>
#include <stdio.h>
#include <string.h>

static const char kName[] = "strobe-heap-in-use";

static FILE* HeapInUse(void) {
  static char text[32];
  size_t (*sanitizerCount)(void) = (size_t(*)(void))dlsym(RTLD_DEFAULT, "__sanitizer_get_current_allocated_bytes");
  const size_t bytes = sanitizerCount != NULL ? sanitizerCount() : mallinfo2().uordblks;
  snprintf(text, sizeof text, "%zu\n", bytes);
  return fmemopen(text, strlen(text), "r");
}

// Lua's io.open calls fopen; either name may be the one bound.
static FILE* OpenOrCount(const char* nextName, const char* path, const char* mode) {
  if (path != NULL && strcmp(path, kName) == 0) return HeapInUse();
  FILE* (*next)(const char*, const char*) = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, nextName);
  return next(path, mode);
}

FILE* fopen(const char* path, const char* mode) { return OpenOrCount("fopen", path, mode); }

FILE* fopen64(const char* path, const char* mode) { return OpenOrCount("fopen64", path, mode); }
