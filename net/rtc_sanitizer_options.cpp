// Sanitizer settings of the WebRTC test programs; without a sanitizer these hooks are never called.

// Leak check: GLib's library constructor allocates a buffer at load time that it keeps for the life of
// the process. GLib is built without frame pointers, so the stack of that allocation ends at g_malloc:
// the suppression can name it only there. What this system allocates itself stays checked, and the
// tests check that every webrtcbin pipeline is released (livePeerConnections).
extern "C" const char* __lsan_default_suppressions() { return "leak:g_malloc\n"; }

// Thread check: GLib, GStreamer and the libraries under webrtcbin are not instrumented and synchronise
// through their own futexes and atomics, which the checker cannot see; what they do among themselves
// is theirs. The checker still sees every access and lock of this system's own code.
extern "C" const char* __tsan_default_suppressions() {
    // GStreamer, its libraries and the plugins that webrtcbin loads, and the libraries under them.
    return "called_from_lib:libglib-2.0.so\n"
           "called_from_lib:libgobject-2.0.so\n"
           "called_from_lib:libgio-2.0.so\n"
           "called_from_lib:libgstreamer-1.0.so\n"
           "called_from_lib:libgstbase-1.0.so\n"
           "called_from_lib:libgstapp-1.0.so\n"
           "called_from_lib:libgstaudio-1.0.so\n"
           "called_from_lib:libgstnet-1.0.so\n"
           "called_from_lib:libgstpbutils-1.0.so\n"
           "called_from_lib:libgstrtp-1.0.so\n"
           "called_from_lib:libgstsctp-1.0.so\n"
           "called_from_lib:libgstsdp-1.0.so\n"
           "called_from_lib:libgsttag-1.0.so\n"
           "called_from_lib:libgstvideo-1.0.so\n"
           "called_from_lib:libgstwebrtc-1.0.so\n"
           "called_from_lib:libgstwebrtcnice-1.0.so\n"
           "called_from_lib:libgstapp.so\n"
           "called_from_lib:libgstcoreelements.so\n"
           "called_from_lib:libgstdtls.so\n"
           "called_from_lib:libgstnice.so\n"
           "called_from_lib:libgstrtp.so\n"
           "called_from_lib:libgstrtpmanager.so\n"
           "called_from_lib:libgstsctp.so\n"
           "called_from_lib:libgstsrtp.so\n"
           "called_from_lib:libgstwebrtc.so\n"
           "called_from_lib:libnice.so\n"
           "called_from_lib:libsrtp2.so\n"
           "called_from_lib:liborc-0.4.so\n"
           "called_from_lib:libgnutls.so\n"
           "called_from_lib:libssl.so\n"
           "called_from_lib:libcrypto.so\n"
           "race:libglib-2.0.so\n"
           "race:libgobject-2.0.so\n"
           "race:libgstreamer-1.0.so\n"
           "race:libgstbase-1.0.so\n"
           "race:libgstsdp-1.0.so\n"
           "race:libgstwebrtc.so\n"
           "race:libgstsctp.so\n"
           "race:libgstdtls.so\n"
           "race:libgstnice.so\n"
           "race:libnice.so\n"
           "race:libgstcoreelements.so\n"
           "race:libgstapp-1.0.so\n"
           // The thread-local blocks of GLib's pool threads, freed by the loader as a thread ends.
           "race:_dl_deallocate_tls\n";
}
