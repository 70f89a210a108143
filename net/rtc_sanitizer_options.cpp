// Leak-check settings of the WebRTC test programs; without a sanitizer this hook is never called.
// GLib's library constructor allocates a buffer at load time that it keeps for the life of the process.
// GLib is built without frame pointers, so the stack of that allocation ends at g_malloc: the
// suppression can name it only there. What this system allocates itself stays checked, and the tests
// check that every webrtcbin pipeline is released (livePeerConnections).
extern "C" const char* __lsan_default_suppressions() { return "leak:g_malloc\n"; }
