// Emscripten's C library has no mount(2): under Node nothing can be mounted, as for a user
// without the right to. Only the full-disk case calls it, and it is not run under Node.
#include <sys/mount.h>

#include <cerrno>

extern "C" int mount(const char*, const char*, const char*, unsigned long, const void*) {
  errno = EPERM;
  return -1;
}

extern "C" int umount(const char*) {
  errno = EPERM;
  return -1;
}
