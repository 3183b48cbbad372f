// Preloaded into a program under test, this takes XInput2 away from it: every version query
// fails as on a server without the extension, so no raw-event tap can be set up and the
// program falls back on the screen saver's idle time.

// Declared by hand with opaque pointers, so that no window-system header is needed: the
// dynamic linker matches by name only, and the C calling convention is the same.
extern "C" int XIQueryVersion(void* /*display*/, int* /*major*/, int* /*minor*/) {
  return 1;  // BadRequest: the server does not know the request
}
